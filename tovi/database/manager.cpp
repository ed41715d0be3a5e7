#include "database/manager.h"

#include "database/recent_items_store.h"
#include "database/search_index.h"
#include "utils/console.h"
#include "utils/json.h"
#include "utils/resource_utils.h"
#include "utils/text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <array>
#include <initializer_list>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

DatabaseManager* db_manager = nullptr;

namespace {

constexpr std::array fallback_languages{
    "Python", "Javascript", "Typescript", "SQL",    "HTML",  "Rust", "Julia", "C",
    "Bash",   "Git",        "Go",         "Kotlin", "Swift", "PHP",  "Ruby",  "Scala"};
constexpr std::array fallback_topics{"Basics", "Variables",    "Functions",
                                     "Loops",  "Conditionals", "Data Structures"};

QString message_of(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

const JsonArray& seed_elements(const JsonValue& document)
{
    const auto* elements = std::get_if<JsonArray>(&document.data);
    if (!elements)
        throw JsonError("the top-level value is not an array");
    return *elements;
}

template <size_t N> using SeedRow = std::array<std::optional<std::string_view>, N>;

// The values of `keys` in one seed element: null for a missing key or a JSON null. Anything
// but a string or null is refused, so no number or array is ever stored as made-up text.
template <size_t N>
SeedRow<N> seed_row(const JsonValue& element, size_t position,
                    const std::array<std::string_view, N>& keys)
{
    const auto* object = std::get_if<JsonObject>(&element.data);
    if (!object)
        throw JsonError("element " + std::to_string(position) + " is not an object");
    SeedRow<N> row;
    for (const auto& [name, value] : *object) {
        for (size_t k = 0; k < N; ++k) {
            if (name != keys[k])
                continue;
            if (const auto* text = std::get_if<std::string>(&value.data)) {
                // The reader keeps an escaped lone surrogate, which no stored text can hold.
                if (!is_valid_utf8(*text))
                    throw JsonError("element " + std::to_string(position) + ": the value of \"" +
                                    name + "\" holds a lone surrogate");
                row[k] = *text;
            } else if (!std::holds_alternative<std::nullptr_t>(value.data))
                throw JsonError("element " + std::to_string(position) + ": the value of \"" + name +
                                "\" is not a string");
        }
    }
    return row;
}

// Stages every element of a seed document for one commit; the document must outlive it.
template <typename Record, size_t N>
void stage_rows(Session& session, const JsonValue& document,
                const std::array<std::string_view, N>& keys)
{
    const JsonArray& elements = seed_elements(document);
    for (size_t i = 0; i < elements.size(); ++i)
        session.add_utf8<Record>(seed_row(elements[i], i, keys));
}

// Runs one seeding block in one write transaction: the count that finds the table empty and the
// commit that fills it belong together, so two first starts at once seed each table once (the
// later one waits, then finds rows). `fill` stages and commits; a failure leaving it rolls back.
template <typename Record, typename Fill> void seed_block(Session& session, Fill fill)
{
    session.begin_write();
    try {
        if (session.count<Record>() == 0)
            fill();
        session.commit(); // ends the transaction when there was nothing to do
    } catch (...) {
        session.rollback();
        throw;
    }
}

constexpr std::array<std::string_view, 3> tutorial_keys{"language", "topic", "content"};
constexpr std::array<std::string_view, 4> query_keys{"description", "code_example", "category",
                                                     "function_type"};
constexpr std::array<std::string_view, 3> glossary_keys{"term", "definition", "example"};

} // namespace

QString data_root_for(bool windows, const std::optional<QString>& appdata, const QString& home)
{
    if (windows)
        return appdata ? *appdata : home;
    return home + QStringLiteral("/.local/share");
}

QString home_directory_for(const QString& home_variable, const std::optional<QString>& account_home)
{
    if (!home_variable.isEmpty())
        return home_variable;
    if (account_home && !account_home->isEmpty())
        return *account_home;
    throw std::runtime_error("cannot find the home directory: HOME is unset or empty and the "
                             "account has no home directory");
}

namespace {

QString home_directory()
{
#ifdef Q_OS_WIN
    return QDir::homePath();
#else
    std::optional<QString> account_home;
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
        account_home = QFile::decodeName(account->pw_dir);
    return home_directory_for(qEnvironmentVariable("HOME"), account_home);
#endif
}

} // namespace

QString default_data_root()
{
#ifdef Q_OS_WIN
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    std::optional<QString> appdata;
    if (qEnvironmentVariableIsSet("APPDATA"))
        appdata = qEnvironmentVariable("APPDATA");
    return data_root_for(windows, appdata, home_directory());
}

QString data_directory_for(const QString& data_root)
{
    return data_root.isEmpty() ? QStringLiteral("tovi") : data_root + QStringLiteral("/tovi");
}

SessionFactory::SessionFactory(Connection& connection) : connection(&connection)
{
}

::Session SessionFactory::operator()() const
{
    return ::Session(*connection);
}

namespace {

QString prepare_database_path(const QString& db_name)
{
    const QString directory = data_directory_for(default_data_root());
    if (!QDir().mkpath(directory))
        throw std::runtime_error(
            QStringLiteral("cannot create the data directory %1").arg(directory).toStdString());
    return directory + '/' + db_name;
}

std::unique_ptr<Connection> open_database(const QString& path)
{
    try {
        auto connection = std::make_unique<Connection>(path);
        for (const char* sql :
             {RecordTable<LanguageTutorial>::create_sql, RecordTable<Snippet>::create_sql,
              RecordTable<QuerySnippet>::create_sql, RecordTable<GlossaryTerm>::create_sql,
              RecordTable<UserSnippet>::create_sql})
            connection->execute(sql);
        // The draft is a safety net: a file that cannot take a new table (a read-only copy made
        // before the draft existed) still opens, and the page simply keeps no draft in it.
        try {
            connection->execute(RecordTable<SnippetDraftRow>::create_sql);
        } catch (const DatabaseError&) {
        }
        // Finding things is a convenience too: without the index the rest still works. An index
        // that must be built from many rows is built later, off the GUI thread.
        try {
            prepare_search_index(*connection);
            create_recent_items(*connection);
        } catch (const DatabaseError& error) {
            print_error("Search index unavailable: " + QString::fromUtf8(error.what()));
        }
        return connection;
    } catch (const DatabaseError& error) {
        throw DatabaseError(QStringLiteral("cannot use the database %1: %2")
                                .arg(path, QString::fromUtf8(error.what()))
                                .toStdString());
    }
}

} // namespace

DatabaseManager::DatabaseManager(const QString& db_name)
    : path(prepare_database_path(db_name)), connection(open_database(path)), Session(*connection)
{
}

::Session DatabaseManager::get_session()
{
    return Session();
}

const QString& DatabaseManager::database_path() const
{
    return path;
}

QString fallback_tutorial_content(const QString& language, const QString& topic)
{
    QString content = "# " + language + " " + topic + "\n\nThis is a comprehensive guide to " +
                      topic + " in " + language + ".\n\n";
    if (topic == QLatin1String("Basics"))
        content += "## Getting Started\n`print('Hello from " + language + "')`";
    else if (topic == QLatin1String("Variables"))
        content += "## Declaration\n`val x = 10`";
    else if (topic == QLatin1String("Functions"))
        content += "## Definition\n`func add(a, b) { return a + b }`";
    return content;
}

void DatabaseManager::seed_initial_data()
{
    ::Session session = get_session();

    seed_block<LanguageTutorial>(session, [&session] {
        // The file and its document hold the staged values until the commit.
        std::optional<TextFile> file;
        JsonValue document;
        QSet<QString> covered;
        const QString path = get_resource_path(QStringLiteral("language_cheatsheet.json"));
        if (QFileInfo::exists(path)) {
            try {
                file.emplace(path);
                document = parse_json(file->text(TextEncoding::Utf8));
                const JsonArray& elements = seed_elements(document);
                // One by one, so the tutorials before a bad element are kept.
                for (size_t i = 0; i < elements.size(); ++i) {
                    const SeedRow<3> row = seed_row(elements[i], i, tutorial_keys);
                    session.add_utf8<LanguageTutorial>(row);
                    if (row[0])
                        covered.insert(QString::fromUtf8(row[0]->data(),
                                                         static_cast<qsizetype>(row[0]->size())));
                }
            } catch (const std::exception& error) {
                print_line("Error loading language_cheatsheet.json: " + message_of(error));
            }
        }
        for (const char* language : fallback_languages) {
            if (covered.contains(QLatin1String(language)))
                continue;
            for (const char* topic : fallback_topics)
                session.add(LanguageTutorial{
                    std::nullopt, QString::fromLatin1(language), QString::fromLatin1(topic),
                    fallback_tutorial_content(QLatin1String(language), QLatin1String(topic))});
        }
        session.commit();
    });

    seed_block<QuerySnippet>(session, [&session] {
        const QString path = get_resource_path(QStringLiteral("queries_snippets.json"));
        if (!QFileInfo::exists(path))
            return;
        TextFile file(path);
        const JsonValue document = parse_json(file.text(TextEncoding::System));
        stage_rows<QuerySnippet>(session, document, query_keys);
        session.commit();
    });

    seed_block<GlossaryTerm>(session, [&session] {
        const QString path = get_resource_path(QStringLiteral("glossary.json"));
        if (!QFileInfo::exists(path))
            return;
        TextFile file(path); // a file that cannot be opened is not caught here
        try {
            const JsonValue document = parse_json(file.text(TextEncoding::System));
            stage_rows<GlossaryTerm>(session, document, glossary_keys);
            session.commit();
        } catch (const std::exception& error) {
            session.rollback();
            print_line("Error seeding glossary: " + message_of(error));
        }
    });
}

void DatabaseManager::reseed_database()
{
    {
        ::Session session = get_session();
        try {
            session.remove_all<LanguageTutorial>();
            session.remove_all<QuerySnippet>();
            session.remove_all<GlossaryTerm>();
            session.commit();
        } catch (const std::exception& error) {
            session.rollback();
            print_line("Error clearing tables: " + message_of(error));
            throw;
        }
        print_line(QStringLiteral(
            "Successfully cleared language_tutorials, query_snippets and glossary_terms tables."));
    }
    seed_initial_data();
    print_line(QStringLiteral("Successfully re-seeded database from JSON files."));
}

void seed_reporting_failure(DatabaseManager& manager)
{
    try {
        manager.seed_initial_data();
    } catch (const std::exception& error) {
        print_line("Database error: " + message_of(error));
    }
}
