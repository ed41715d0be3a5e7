/*
 * Tests the database layer: where the data directory lies, the exact schema, seeding and reseeding
 * from JSON files, a session's transactions, and searching and sorting rows. A test that needs a
 * database makes a Sandbox first, writes the seed files it wants, and then makes a
 * DatabaseManager, which is given no path and so depends on the sandbox being in place. Seeding is
 * judged by the row counts of the three reference tables and by the lines captured from standard
 * output. The test of simultaneous starts runs a separate program twice under a shared temporary
 * HOME and reads the resulting file directly.
 */
#include "database/manager.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// The three values are pasted between JSON quotes without escaping, so a caller can pass a JSON
// escape through as it stands, and a plain quote or backslash in a value would change the JSON.
QByteArray tutorial(const QByteArray& language, const QByteArray& topic,
                    const QByteArray& content = "text")
{
    return QByteArray("{\"language\": \"") + language + "\", \"topic\": \"" + topic +
           "\", \"content\": \"" + content + "\"}";
}

// The elements are joined without being looked at, so a test can slip in a malformed one: passing
// "7" as the fourth element puts a bare number in the array. An empty list gives "[]".
QByteArray array_of(const QList<QByteArray>& elements)
{
    return "[" + elements.join(", ") + "]";
}

// The second element lacks three of the known keys and has an unknown one with a number as its
// value. Tests that use this text expect two stored rows, so missing keys and unknown keys must
// both be accepted for queries.
const QByteArray two_queries = R"([{"description": "Count users", "code_example": "SELECT 1",
  "category": "SQL", "function_type": "Aggregate"}, {"category": "Redis", "extra": 5}])";
// Only the second term has an example, which the schema allows to be NULL, so both elements are
// valid.
const QByteArray two_terms = R"([{"term": "API", "definition": "An interface."},
  {"term": "Closure", "definition": "A function with its scope.", "example": "x => y"}])";

// The defaulted comparison lets one QCOMPARE check the three reference tables together.
struct Counts {
    qint64 tutorials, queries, terms;
    bool operator==(const Counts&) const = default;
};

// A new session is opened for each call, so rows that a test has only staged in its own session
// are not part of the result.
Counts counts(DatabaseManager& manager)
{
    Session session = manager.get_session();
    return {session.count<LanguageTutorial>(), session.count<QuerySnippet>(),
            session.count<GlossaryTerm>()};
}

// Column name, declared type, NOT NULL and primary-key position, as SQLite reports them.
QStringList table_info(DatabaseManager& manager, const char* table)
{
    // The table is read over a connection of its own, which must stay alive while the statement is
    // stepped, since the statement is handed out by reference.
    Connection connection(manager.database_path());
    Statement& statement = connection.statement(std::string("PRAGMA table_info(") + table + ")");
    QStringList columns;
    // Result columns 1, 2, 3 and 5 are the name, type, NOT NULL flag and key position; column 4,
    // the default value, is left out. An id column therefore reads "id INTEGER 1 1". The name and
    // type are filled in by one two-argument call, so a percent sign in one is not taken for a
    // placeholder.
    while (statement.step())
        columns << QStringLiteral("%1 %2 %3 %4")
                       .arg(*statement.column_text(1), *statement.column_text(2))
                       .arg(statement.column_int(3))
                       .arg(statement.column_int(5));
    return columns;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and calls a slot whose name ends in
// _data to supply the rows for the test it is named after. A new test runs only once it is
// declared in this section.
class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void data_root_rule_data();
    void data_root_rule();
    void home_directory_rule_data();
    void home_directory_rule();
    void unset_or_empty_home_uses_the_account_home();
    void creates_directory_and_exact_schema();
    void fresh_start_stores_the_fallbacks_silently();
    void fallback_texts_are_exact();
    void seed_files_and_their_failures_data();
    void seed_files_and_their_failures();
    void filled_tables_are_never_seeded_again();
    void two_first_starts_at_once_seed_each_table_once();
    void empty_glossary_is_seeded_at_a_later_start();
    void reseed_refills_reference_tables_only();
    void reseed_rolls_back_when_clearing_fails();
    void commit_is_all_or_nothing();
    void close_discards_uncommitted_work();
    void written_steps_stay_in_the_transaction();
    void long_texts_are_stored_whole();
    void substring_filter_data();
    void substring_filter();
    void ordered_reads();
    void refuses_a_file_that_is_not_a_database();
    void refuses_an_uncreatable_data_directory();
};

void TestDatabase::data_root_rule_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<bool>("appdata_set");
    QTest::addColumn<QString>("appdata");
    QTest::addColumn<QString>("expected_directory");

    QTest::newRow("linux") << false << false << QString() << "/home/ada/.local/share/tovi";
    // The same directory is expected as in the row above, although APPDATA has a value: off
    // Windows the variable must have no effect.
    QTest::newRow("linux ignores APPDATA") << false << true << "C:/x"
                                           << "/home/ada/.local/share/tovi";
    QTest::newRow("windows APPDATA") << true << true << "C:/Users/ada/AppData/Roaming"
                                     << "C:/Users/ada/AppData/Roaming/tovi";
    // Without the variable the home directory itself is the root, with no .local/share below it.
    QTest::newRow("windows without APPDATA") << true << false << QString() << "/home/ada/tovi";
    // A variable that is set but empty still counts as set: it gives an empty root and so the
    // relative path "tovi", not the home directory of the row above.
    QTest::newRow("windows empty APPDATA") << true << true << ""
                                           << "tovi";
}

void TestDatabase::data_root_rule()
{
    QFETCH(bool, windows);
    QFETCH(bool, appdata_set);
    QFETCH(QString, appdata);
    QFETCH(QString, expected_directory);
    // An optional keeps "unset" apart from "set to nothing", which a plain QString would make easy
    // to confuse; the last two Windows rows differ only in this.
    const std::optional<QString> variable = appdata_set ? std::optional(appdata) : std::nullopt;
    QCOMPARE(data_directory_for(data_root_for(windows, variable, "/home/ada")), expected_directory);
}

void TestDatabase::home_directory_rule_data()
{
    QTest::addColumn<QString>("variable"); // HOME, empty when unset or empty
    QTest::addColumn<bool>("has_account_home");
    QTest::addColumn<QString>("account_home");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("HOME wins") << "/home/ada" << true << "/home/other"
                               << "/home/ada";
    QTest::newRow("no HOME, account home") << "" << true << "/home/acct"
                                           << "/home/acct";
    QTest::newRow("no HOME, no account") << "" << false << ""
                                         << "";
    QTest::newRow("no HOME, empty account home") << "" << true << ""
                                                 << "";
}

void TestDatabase::home_directory_rule()
{
    QFETCH(QString, variable);
    QFETCH(bool, has_account_home);
    QFETCH(QString, account_home);
    QFETCH(QString, expected);
    // An account without a home entry and one whose entry is empty reach the rule as different
    // values, yet both must be refused when HOME gives nothing.
    const std::optional<QString> account =
        has_account_home ? std::optional(account_home) : std::nullopt;
    // No row expects an empty home directory as a result, so an empty expected value is free to
    // mean that the call must throw.
    if (expected.isEmpty())
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, home_directory_for(variable, account));
    else
        QCOMPARE(home_directory_for(variable, account), expected);
}

void TestDatabase::unset_or_empty_home_uses_the_account_home()
{
    const passwd* account = getpwuid(getuid());
    if (!account || !account->pw_dir || !*account->pw_dir)
        QSKIP("this account has no home directory");
    // The path is copied out at once, because getpwuid returns storage that a later account lookup
    // may overwrite. The expected value stops at the data root, before the program's own directory
    // is added.
    const QString expected = QFile::decodeName(account->pw_dir) + "/.local/share";
    // Both roots are read before the first comparison. A failing QCOMPARE returns from the
    // function at once, and the saved HOME would then not be put back for the tests that follow.
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "");
    const QString empty_home_root = default_data_root();
    qunsetenv("HOME");
    const QString unset_home_root = default_data_root();
    qputenv("HOME", saved);
    QCOMPARE(empty_home_root, expected);
    QCOMPARE(unset_home_root, expected);
}

void TestDatabase::creates_directory_and_exact_schema()
{
    Sandbox sandbox;
    DatabaseManager manager;
    QCOMPARE(manager.database_path(), sandbox.data_directory() + "/tovi.db");
    QVERIFY(QFile::exists(manager.database_path()));

    // The declared types are compared as text. SQLite does not enforce the length in VARCHAR(50),
    // so no insert would reveal a changed length; only this comparison does.
    QCOMPARE(table_info(manager, "language_tutorials"),
             QStringList({"id INTEGER 1 1", "language VARCHAR(50) 1 0", "topic VARCHAR(100) 1 0",
                          "content TEXT 1 0"}));
    QCOMPARE(table_info(manager, "snippets"),
             QStringList({"id INTEGER 1 1", "title VARCHAR(100) 1 0", "code TEXT 1 0",
                          "language VARCHAR(50) 0 0", "tags VARCHAR(100) 0 0"}));
    // Unlike the other tables, this one allows NULL in each column but the id, which is why a
    // query element with missing keys can be stored.
    QCOMPARE(table_info(manager, "query_snippets"),
             QStringList({"id INTEGER 1 1", "description VARCHAR 0 0", "code_example VARCHAR 0 0",
                          "category VARCHAR 0 0", "function_type VARCHAR 0 0"}));
    QCOMPARE(table_info(manager, "glossary_terms"),
             QStringList({"id INTEGER 1 1", "term VARCHAR(100) 1 0", "definition TEXT 1 0",
                          "example TEXT 0 0"}));
    QCOMPARE(table_info(manager, "user_snippets"),
             QStringList({"id INTEGER 1 1", "title VARCHAR(200) 1 0", "language VARCHAR(50) 0 0",
                          "code TEXT 1 0", "description TEXT 0 0", "created_at VARCHAR(50) 0 0"}));

    // The table-level UNIQUE constraint on term, and nothing else indexed anywhere.
    Connection connection(manager.database_path());
    // SQLite keeps no SQL text for an index that it creates itself for a constraint, so a NULL
    // there marks an automatic index. An INTEGER PRIMARY KEY is the rowid itself and needs no
    // index, which leaves the one for the unique term.
    Statement& indexes = connection.statement(
        "SELECT tbl_name, sql IS NULL FROM sqlite_master WHERE type = 'index' ORDER BY name");
    QStringList found;
    while (indexes.step())
        found << *indexes.column_text(0) + (indexes.column_int(1) ? " auto" : " explicit");
    QCOMPARE(found, QStringList{"glossary_terms auto"});

    Session session = manager.get_session();
    // Staging two equal terms raises nothing; the UNIQUE constraint is first met when the commit
    // writes them.
    session.add(GlossaryTerm{std::nullopt, "API", "one", std::nullopt});
    session.add(GlossaryTerm{std::nullopt, "API", "two", std::nullopt});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, session.commit());
}

void TestDatabase::fresh_start_stores_the_fallbacks_silently()
{
    Sandbox sandbox;
    DatabaseManager manager;
    StdoutCapture output;
    // No seed files were written to the sandbox. A missing file is a normal case: it prints
    // nothing, leaves queries and terms empty and fills the tutorials from built-in texts.
    seed_reporting_failure(manager);
    QCOMPARE(output.lines(), QStringList());

    Session session = manager.get_session();
    const std::vector<LanguageTutorial> tutorials = session.all<LanguageTutorial>();
    // There are 16 languages with six topics each, so 16 * 6 = 96 rows. They are stored language
    // by language: indexes 0 to 5 are Python, and index 6 is the first Javascript row.
    QCOMPARE(tutorials.size(), size_t(96));
    QCOMPARE(*tutorials.front().id, 1);
    QCOMPARE(*tutorials.front().language, "Python");
    QCOMPARE(*tutorials.front().topic, "Basics");
    QCOMPARE(*tutorials.back().id, 96);
    QCOMPARE(*tutorials.back().language, "Scala");
    QCOMPARE(*tutorials.back().topic, "Data Structures");
    QCOMPARE(*tutorials[6].language, "Javascript");
    QCOMPARE((counts(manager)), (Counts{96, 0, 0}));
    QCOMPARE(session.count<Snippet>(), 0);
    QCOMPARE(session.count<UserSnippet>(), 0);
}

void TestDatabase::fallback_texts_are_exact()
{
    // The text is a heading, one sentence and, for Basics, Variables and Functions, a short
    // section with a sample. Loops and Data Structures have no section, so their text ends with
    // the blank line after the sentence. Only the Basics sample contains the language name; C gets
    // the same kind of `val x = 10` line as any other caller would see here.
    QCOMPARE(fallback_tutorial_content("Go", "Basics"),
             "# Go Basics\n\nThis is a comprehensive guide to Basics in Go.\n\n"
             "## Getting Started\n`print('Hello from Go')`");
    QCOMPARE(fallback_tutorial_content("Go", "Loops"),
             "# Go Loops\n\nThis is a comprehensive guide to Loops in Go.\n\n");
    QCOMPARE(fallback_tutorial_content("C", "Variables"),
             "# C Variables\n\nThis is a comprehensive guide to Variables in C.\n\n"
             "## Declaration\n`val x = 10`");
    QCOMPARE(fallback_tutorial_content("Rust", "Functions"),
             "# Rust Functions\n\nThis is a comprehensive guide to Functions in Rust.\n\n"
             "## Definition\n`func add(a, b) { return a + b }`");
    QCOMPARE(
        fallback_tutorial_content("SQL", "Data Structures"),
        "# SQL Data Structures\n\nThis is a comprehensive guide to Data Structures in SQL.\n\n");
}

void TestDatabase::seed_files_and_their_failures_data()
{
    QTest::addColumn<QByteArray>("tutorials"); // an empty value: no file
    QTest::addColumn<QByteArray>("queries");
    QTest::addColumn<QByteArray>("glossary");
    QTest::addColumn<QStringList>("line_prefixes");
    QTest::addColumn<qint64>("tutorial_count");
    QTest::addColumn<qint64>("query_count");
    QTest::addColumn<qint64>("term_count");

    // A default-constructed QByteArray is null, and the test checks isNull() to decide whether to
    // write a file. A value that is empty but not null would write an empty file instead.
    const QByteArray none;
    const QStringList silent;
    // Each prefix names the part of seeding that reported the failure. The tutorials can fail in
    // two ways, with the loading message or with the database message, and the two have different
    // consequences for the later parts.
    const QString loading = "Error loading language_cheatsheet.json: ";
    const QString database = "Database error: ";
    const QString glossary = "Error seeding glossary: ";
    QList<QByteArray> all_sixteen;
    for (const char* language :
         {"Python", "Javascript", "Typescript", "SQL", "HTML", "Rust", "Julia", "C", "Bash", "Git",
          "Go", "Kotlin", "Swift", "PHP", "Ruby", "Scala"})
        all_sixteen << tutorial(language, "Intro");

    // Python has a tutorial of its own, so the other 15 languages get six fallbacks each: 1 + 15 *
    // 6 = 91. Qt Test requires the streamed type to match the column's qint64, hence the ll
    // suffixes.
    QTest::newRow("all files valid") << array_of({tutorial("Python", "Intro")}) << two_queries
                                     << two_terms << silent << 1 + 90ll << 2ll << 2ll;
    QTest::newRow("empty tutorials array")
        << QByteArray("[]") << none << none << silent << 96ll << 0ll << 0ll;
    // One tutorial is enough to make a language count as covered, so with all sixteen present no
    // fallback is added and 16 rows remain.
    QTest::newRow("all sixteen covered")
        << array_of(all_sixteen) << none << none << silent << 16ll << 0ll << 0ll;
    // "JavaScript" does not cover the built-in "Javascript", so the file's row is kept and all the
    // fallbacks are added: 1 + 96 = 97.
    QTest::newRow("language match is case-sensitive")
        << array_of({tutorial("JavaScript", "Intro")}) << none << none << silent << 97ll << 0ll
        << 0ll;
    // A byte-order mark makes the tutorials file fail to load, but this kind of failure does not
    // stop the other two parts: the fallbacks, queries and terms are all stored.
    QTest::newRow("tutorials with byte-order mark")
        << QByteArray("\xEF\xBB\xBF[]") << two_queries << two_terms << QStringList{loading} << 96ll
        << 2ll << 2ll;
    // The three elements before the bad one are kept. They cover Python and Rust, so 14 languages
    // are filled in: 3 + 14 * 6 = 87.
    QTest::newRow("fourth tutorial is a number")
        << array_of({tutorial("Python", "A"), tutorial("Rust", "B"), tutorial("Python", "C"), "7"})
        << none << none << QStringList{loading} << 3 + 14 * 6ll << 0ll << 0ll;
    // Go is kept, and C still counts as uncovered because its only element was refused: 1 + 15 * 6
    // = 91.
    QTest::newRow("tutorial value is not a string")
        << array_of({tutorial("Go", "A"), R"({"language": "C", "topic": 5, "content": ""})"})
        << none << none << QStringList{loading} << 1 + 15 * 6ll << 0ll << 0ll;
    QTest::newRow("tutorials not JSON")
        << QByteArray("[{,}]") << none << none << QStringList{loading} << 96ll << 0ll << 0ll;
    QTest::newRow("tutorials top level not an array")
        << QByteArray("{}") << none << none << QStringList{loading} << 96ll << 0ll << 0ll;
    // The byte C3 opens a two-byte UTF-8 sequence, but a quote follows it, so the text is not
    // valid UTF-8.
    QTest::newRow("tutorials not UTF-8")
        << QByteArray("[\"\xC3\"]") << none << none << QStringList{loading} << 96ll << 0ll << 0ll;
    // A missing key is treated differently from a value of the wrong type: it is reported as a
    // database error, no tutorials remain, not even fallbacks, and the queries and the glossary
    // are not seeded.
    QTest::newRow("tutorial lacks content skips every block")
        << array_of({R"({"language": "Go", "topic": "A"})"}) << two_queries << two_terms
        << QStringList{database} << 0ll << 0ll << 0ll;
    // Seeding goes through tutorials, queries and glossary in that order. A failure in the queries
    // leaves the 96 tutorials stored but ends the run before the valid glossary is reached.
    QTest::newRow("queries not JSON skip the glossary")
        << none << QByteArray("[1,]") << two_terms << QStringList{database} << 96ll << 0ll << 0ll;
    // Queries are stored all together or not at all: the first element is valid, yet the count
    // stays 0. Tutorials differ, as they keep the elements before a bad one.
    QTest::newRow("query element not an object")
        << none << QByteArray(R"([{"category": "SQL"}, "SQL"])") << two_terms
        << QStringList{database} << 96ll << 0ll << 0ll;
    QTest::newRow("query value is not a string")
        << none << QByteArray(R"([{"category": ["SQL"]}])") << two_terms << QStringList{database}
        << 96ll << 0ll << 0ll;
    // The unique term refuses the second element, and the first is dropped with it. The queries,
    // seeded earlier, keep their two rows.
    QTest::newRow("duplicate glossary term")
        << none << two_queries
        << QByteArray(R"([{"term": "A", "definition": "x"}, {"term": "A", "definition": "y"}])")
        << QStringList{glossary} << 96ll << 2ll << 0ll;
    QTest::newRow("glossary term lacks definition")
        << none << none << QByteArray(R"([{"term": "A", "definition": "x"}, {"term": "B"}])")
        << QStringList{glossary} << 96ll << 0ll << 0ll;
    QTest::newRow("glossary not JSON")
        << none << none << QByteArray("[") << QStringList{glossary} << 96ll << 0ll << 0ll;
    // A lone surrogate escape cannot be stored as text: the element is refused like any
    // malformed one, by each block's own rule.
    QTest::newRow("tutorial with a lone surrogate")
        << array_of({tutorial("Go", "A"), tutorial("C", "B", "x\\ud800y")}) << none << none
        << QStringList{loading} << 1 + 15 * 6ll << 0ll << 0ll;
    // In a raw string the backslash is kept, so the JSON parser sees the escape itself.
    QTest::newRow("query with a lone surrogate")
        << none << QByteArray(R"([{"category": "SQL"}, {"category": "\udfff"}])") << two_terms
        << QStringList{database} << 96ll << 0ll << 0ll;
    QTest::newRow("glossary terms with lone surrogates")
        << none << none << QByteArray(R"([{"term": "A\ud800B", "definition": "x"},
                         {"term": "A\udfffB", "definition": "y"}])")
        << QStringList{glossary} << 96ll << 0ll << 0ll;
    QTest::newRow("glossary with byte-order mark") << none << none << "\xEF\xBB\xBF" + two_terms
                                                   << QStringList{glossary} << 96ll << 0ll << 0ll;
}

void TestDatabase::seed_files_and_their_failures()
{
    QFETCH(QByteArray, tutorials);
    QFETCH(QByteArray, queries);
    QFETCH(QByteArray, glossary);
    QFETCH(QStringList, line_prefixes);
    QFETCH(qint64, tutorial_count);
    QFETCH(qint64, query_count);
    QFETCH(qint64, term_count);

    Sandbox sandbox;
    if (!tutorials.isNull())
        sandbox.write_resource("language_cheatsheet.json", tutorials);
    if (!queries.isNull())
        sandbox.write_resource("queries_snippets.json", queries);
    if (!glossary.isNull())
        sandbox.write_resource("glossary.json", glossary);

    DatabaseManager manager;
    StdoutCapture output;
    seed_reporting_failure(manager);
    const QStringList lines = output.lines();
    // The sizes are compared first because the loop uses one index for both lists. For a silent
    // row both are empty and the loop does nothing.
    QCOMPARE(lines.size(), line_prefixes.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].startsWith(line_prefixes[i]), qPrintable(lines[i]));
        QVERIFY2(lines[i].size() > line_prefixes[i].size(), "the failure's own message follows");
    }
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    QCOMPARE((counts(manager)), (Counts{tutorial_count, query_count, term_count}));
}

void TestDatabase::filled_tables_are_never_seeded_again()
{
    Sandbox sandbox;
    sandbox.write_resource("queries_snippets.json", two_queries);
    sandbox.write_resource("glossary.json", two_terms);
    {
        // The block ends this manager before the next one is made, so the second counts as a new
        // start on the same file. No tutorials file exists yet; the 96 rows come from the
        // fallbacks.
        DatabaseManager manager;
        manager.seed_initial_data();
    }
    // Broken files would be reported if they were opened at all.
    for (const char* name : {"language_cheatsheet.json", "queries_snippets.json", "glossary.json"})
        sandbox.write_resource(name, "not json");
    DatabaseManager manager;
    StdoutCapture output;
    seed_reporting_failure(manager);
    QCOMPARE(output.lines(), QStringList());
    QCOMPARE((counts(manager)), (Counts{96, 2, 2}));
}

void TestDatabase::two_first_starts_at_once_seed_each_table_once()
{
    // Seed files large enough that reading and storing them takes far longer than starting a
    // process, so both processes find the tables empty unless seeding takes turns.
    constexpr int rows = 8000;
    // Each of the three files holds 8000 elements with 1000 bytes of filler, about 8 MB.
    const QByteArray filler(1000, 'x');
    QList<QByteArray> tutorials, queries, terms;
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        tutorials << tutorial("Python", "Topic " + n, filler);
        queries << R"({"description": "Query )" + n + R"(", "code_example": ")" + filler + R"("})";
        terms << R"({"term": "Term )" + n + R"(", "definition": ")" + filler + R"("})";
    }
    Sandbox sandbox;
    sandbox.write_resource("language_cheatsheet.json", array_of(tutorials));
    sandbox.write_resource("queries_snippets.json", array_of(queries));
    sandbox.write_resource("glossary.json", array_of(terms));

    for (int round = 0; round < 3; ++round) {
        // A new home in each round means that both processes start without a database. It is
        // declared before the processes, so on an early return they are destroyed, and thereby
        // killed, before the directory is removed.
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        QProcess first, second;
        // Both processes are started before either is waited for; waiting inside this loop would
        // run them one after the other and test nothing.
        for (QProcess* process : {&first, &second}) {
            process->setProcessEnvironment(environment);
            process->start(TOVI_SEED_PROCESS, {sandbox.resources()});
        }
        for (QProcess* process : {&first, &second}) {
            QVERIFY(process->waitForFinished(60000));
            // Even the process that gives up on a locked database exits with 0, since the seeding
            // call reports that failure itself instead of throwing it to main.
            QCOMPARE(process->exitCode(), 0);
            // On a busy machine the waiting start may give up after SQLite's busy timeout; it
            // then says so and stores nothing, which leaves the counts below as they are. The
            // word index it could not build then is built at a later start or search.
            const QByteArray errors = process->readAllStandardError();
            QVERIFY2(errors.isEmpty() ||
                         errors == "tovi: Search index unavailable: database is locked\n",
                     errors.constData());
            const QByteArray output = process->readAllStandardOutput();
            QVERIFY2(output.isEmpty() || output == "Database error: database is locked\n",
                     output.constData());
        }
        // The file is opened directly instead of through a DatabaseManager, so that the check only
        // reads what the two processes left.
        Connection connection(home.path() + "/.local/share/tovi/tovi.db");
        // The tutorials in the file are all Python, so the fallbacks for the other 15 languages
        // add 90: 8000 + 90 = 8090. A table seeded by both processes would not match its count.
        for (const auto& [table, expected] : {std::pair{"language_tutorials", rows + 90},
                                              {"query_snippets", rows},
                                              {"glossary_terms", rows}}) {
            Statement& statement =
                connection.statement(std::string("SELECT count(*) FROM ") + table);
            QVERIFY(statement.step());
            QCOMPARE(statement.column_int(0), qint64(expected));
        }
    }
}

void TestDatabase::empty_glossary_is_seeded_at_a_later_start()
{
    Sandbox sandbox;
    sandbox.write_resource("queries_snippets.json", two_queries);
    sandbox.write_resource(
        "glossary.json", R"([{"term": "A", "definition": "x"}, {"term": "A", "definition": "y"}])");
    {
        DatabaseManager manager;
        StdoutCapture output;
        // Two calls on one manager stand for two starts. Both find the glossary still empty, try
        // it again and print one line each, while the filled queries table stays at two rows.
        seed_reporting_failure(manager);
        seed_reporting_failure(manager);
        QCOMPARE(output.lines().size(), 2); // reported again at every start until mended
        QCOMPARE((counts(manager)), (Counts{96, 2, 0}));
    }
    sandbox.write_resource("glossary.json", two_terms);
    DatabaseManager manager;
    StdoutCapture output;
    seed_reporting_failure(manager);
    QCOMPARE(output.lines(), QStringList());
    QCOMPARE((counts(manager)), (Counts{96, 2, 2}));
}

void TestDatabase::reseed_refills_reference_tables_only()
{
    Sandbox sandbox;
    sandbox.write_resource("queries_snippets.json", two_queries);
    sandbox.write_resource("glossary.json", two_terms);
    DatabaseManager manager;
    manager.seed_initial_data();
    {
        // The session is closed by the end of the block, so no session of the test is open while
        // the tables are cleared.
        Session session = manager.get_session();
        session.add(UserSnippet{std::nullopt, "mine", "Go", "fmt.Println()", std::nullopt,
                                "2026-12-16T10:00:00"});
        session.add(Snippet{std::nullopt, "shared", "ls", "Bash", std::nullopt});
        session.commit();
    }
    // The glossary is changed after the first seeding, so finding one term instead of two shows
    // that the old rows are gone and the file was read again.
    sandbox.write_resource("glossary.json", R"([{"term": "Only", "definition": "one"}])");

    StdoutCapture output;
    manager.reseed_database();
    QCOMPARE(
        output.lines(),
        QStringList(
            {"Successfully cleared language_tutorials, query_snippets and glossary_terms tables.",
             "Successfully re-seeded database from JSON files."}));
    Session session = manager.get_session();
    QCOMPARE(session.count<UserSnippet>(), 1);
    QCOMPARE(session.count<Snippet>(), 1);
    const std::vector<GlossaryTerm> terms = session.all<GlossaryTerm>();
    QCOMPARE(terms.size(), size_t(1));
    // Numbering starts again at 1 in the refilled tables, although the cleared rows had used the
    // same ids.
    QCOMPARE(*terms[0].id, 1);
    QCOMPARE(*session.all<QuerySnippet>().front().id, 1);
    QCOMPARE(*session.all<LanguageTutorial>().front().id, 1);
}

void TestDatabase::reseed_rolls_back_when_clearing_fails()
{
    Sandbox sandbox;
    DatabaseManager manager;
    manager.seed_initial_data();
    // With one of the three tables missing, clearing must fail. The temporary connection closes at
    // the end of this statement, before the reseed begins.
    Connection(manager.database_path()).execute("DROP TABLE glossary_terms");

    StdoutCapture output;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, manager.reseed_database());
    // The failure is both printed and thrown, and its line is the only one: neither of the two
    // success messages may appear.
    QCOMPARE(output.lines().size(), 1);
    QVERIFY(output.lines()[0].startsWith("Error clearing tables: no such table"));
    // The tutorials are among the tables to be cleared, so all 96 rows still being there shows
    // that a failed clearing leaves nothing half done.
    QCOMPARE(manager.get_session().count<LanguageTutorial>(), 96);
}

void TestDatabase::commit_is_all_or_nothing()
{
    Sandbox sandbox;
    DatabaseManager manager;
    Session session = manager.Session();
    session.add(
        UserSnippet{std::nullopt, "kept?", std::nullopt, "code", std::nullopt, std::nullopt});
    // The title is NOT NULL in the schema, so this row makes the commit fail, and the valid row
    // staged before it must not be stored either.
    session.add(UserSnippet{std::nullopt, std::nullopt, std::nullopt, "no title", std::nullopt,
                            std::nullopt});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, session.commit());
    QCOMPARE(session.count<UserSnippet>(), 0);

    // The session stays usable after a failed commit.
    session.add(UserSnippet{std::nullopt, "first", std::nullopt, "a", std::nullopt, std::nullopt});
    session.commit();
    // The id is 1 because the row from the failed commit left nothing behind that would take up a
    // number.
    std::optional<UserSnippet> stored = session.get<UserSnippet>(1);
    QVERIFY(stored);
    stored->title = "renamed";
    session.update(*stored);
    session.commit();
    // The new title is read through another session, so it comes from what was committed and not
    // from the object changed above.
    QCOMPARE(*manager.get_session().get<UserSnippet>(1)->title, "renamed");
    session.remove(*stored);
    session.commit();
    QVERIFY(!session.get<UserSnippet>(1));
}

void TestDatabase::close_discards_uncommitted_work()
{
    Sandbox sandbox;
    DatabaseManager manager;
    {
        // The block ends the session with a row staged but neither committed nor rolled back.
        Session session = manager.get_session();
        session.add(GlossaryTerm{std::nullopt, "Lost", "never committed", std::nullopt});
    }
    Session session = manager.get_session();
    session.add(GlossaryTerm{std::nullopt, "Lost too", "rolled back", std::nullopt});
    session.rollback();
    // The commit after the rollback has nothing left to write. The count of 0 covers both terms,
    // the one from the closed session and this one.
    session.commit();
    QCOMPARE(session.count<GlossaryTerm>(), 0);
}

// Steps written early are still one transaction with the rest: a rollback, or a failure in a
// later write, drops them too; another connection sees nothing before the commit.
void TestDatabase::written_steps_stay_in_the_transaction()
{
    Sandbox sandbox;
    DatabaseManager manager;
    const auto add = [](Session& session, const char* title) {
        session.add(
            UserSnippet{std::nullopt, title, std::nullopt, "c", std::nullopt, std::nullopt});
    };
    Session session = manager.get_session();
    // Writing early is allowed only after begin_write(); without it the call is a misuse and
    // throws logic_error, not DatabaseError.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, session.write_staged());
    session.begin_write();
    add(session, "written early");
    session.write_staged();
    session.rollback();
    QCOMPARE(session.count<UserSnippet>(), 0);

    // The rollback ended the write transaction, so a new one has to be begun before writing early
    // again.
    session.begin_write();
    add(session, "written early");
    session.write_staged();
    session.add(UserSnippet{std::nullopt, std::nullopt, std::nullopt, "no title", std::nullopt,
                            std::nullopt});
    // The missing title fails here, before any commit, and the row already written in this
    // transaction goes with it. That begin_write() works again below shows that the failure also
    // ended the transaction.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, session.write_staged());
    QCOMPARE(session.count<UserSnippet>(), 0);

    // A second connection is needed because a connection sees its own uncommitted rows. It is
    // declared before the session that uses it and so outlives it.
    Connection other_connection(manager.database_path());
    Session other(other_connection);
    session.begin_write();
    add(session, "first");
    session.write_staged();
    QCOMPARE(other.count<UserSnippet>(), 0);
    add(session, "second");
    // The commit writes the row that is still staged and makes it visible together with the one
    // written early, so the other connection goes from 0 straight to 2.
    session.commit();
    QCOMPARE(other.count<UserSnippet>(), 2);
}

void TestDatabase::long_texts_are_stored_whole()
{
    Sandbox sandbox;
    DatabaseManager manager;
    // The title has 251 characters, more than the declared VARCHAR(200), and the last lies outside
    // the 16-bit range, so it takes two QChars. Cutting at the declared length or splitting that
    // pair would change the text.
    const QString title = QString(250, QChar(0x00E9)) + "\U0001F600";
    Session session = manager.get_session();
    session.add(UserSnippet{std::nullopt, title, std::nullopt, "", std::nullopt, std::nullopt});
    session.commit();
    const std::vector<UserSnippet> stored = session.all_ordered_by<UserSnippet>("created_at", true);
    QCOMPARE(*stored.at(0).title, title);
    // An empty string must come back as an empty string and a missing value as missing; the
    // required code column accepts the first but not NULL.
    QCOMPARE(*stored.at(0).code, QString(""));
    QVERIFY(!stored.at(0).language);
}

void TestDatabase::substring_filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");

    // The expected matches are those of SQLite's LIKE, which ignores case for ASCII letters only;
    // hence "été" does not find "Été bold" two rows further down.
    QTest::newRow("ASCII case ignored") << "PRINT" << QStringList{"print line", "Print Bold"};
    QTest::newRow("non-ASCII case kept") << "Été" << QStringList{"Été bold"};
    QTest::newRow("non-ASCII other case") << "été" << QStringList{};
    // Wildcards in the search text are not escaped: a percent sign matches any run of characters,
    // so all four rows are found, and the underscore in "r_nt" stands for the i in "print".
    QTest::newRow("percent matches anything")
        << "%%" << QStringList{"print line", "Print Bold", "Été bold", "tagless"};
    QTest::newRow("underscore is one character")
        << "r_nt" << QStringList{"print line", "Print Bold"};
    // Pasted into the SQL, this text would make the condition true for all rows; as a value it
    // matches none of them.
    QTest::newRow("quote is data") << "x' OR '1'='1" << QStringList{};
    // The row is found by its language, Rust; the title returned does not contain the text.
    QTest::newRow("matches another column") << "rust" << QStringList{"tagless"};
    // One of these rows has no language and the other no tags. The NULL must not keep them from
    // being found by their titles.
    QTest::newRow("null column never matches") << "bold" << QStringList{"Print Bold", "Été bold"};
}

void TestDatabase::substring_filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, titles);
    Sandbox sandbox;
    DatabaseManager manager;
    Session session = manager.get_session();
    session.add(Snippet{std::nullopt, "print line", "puts", "Ruby", "io"});
    session.add(Snippet{std::nullopt, "Print Bold", "**x**", std::nullopt, "fmt"});
    session.add(Snippet{std::nullopt, "Été bold", "", "Text", std::nullopt});
    session.add(Snippet{std::nullopt, "tagless", "fn main() {}", "Rust", std::nullopt});
    session.commit();

    QStringList found;
    for (const Snippet& snippet : session.matching<Snippet>({"title", "language", "tags"}, text))
        found << *snippet.title;
    QCOMPARE(found, titles);
}

void TestDatabase::ordered_reads()
{
    Sandbox sandbox;
    DatabaseManager manager;
    Session session = manager.get_session();
    for (const char* term : {"array", "Zip", "API", "éclair", "Array"})
        session.add(GlossaryTerm{std::nullopt, term, "d", std::nullopt});
    session.commit();
    QStringList terms;
    for (const GlossaryTerm& term : session.all_ordered_by<GlossaryTerm>("term"))
        terms << *term.term;
    // Terms are sorted by their bytes, not by alphabet: capitals come before small letters, so
    // "Zip" precedes "array", and "éclair" comes last because its first UTF-8 byte is above all
    // ASCII letters.
    QCOMPARE(terms, QStringList({"API", "Array", "Zip", "array", "éclair"}));
    QCOMPARE(*session.all_ordered_by<GlossaryTerm>("term", true).front().term, "éclair");
    // The argument has to be a column name; one with more SQL behind it must end in an error.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             session.all_ordered_by<GlossaryTerm>("term; DROP TABLE x"));
}

void TestDatabase::refuses_a_file_that_is_not_a_database()
{
    Sandbox sandbox;
    // No manager has run in this sandbox, so the test makes the directory itself before it can
    // place the file.
    QDir().mkpath(sandbox.data_directory());
    const QString path = sandbox.data_directory() + "/tovi.db";
    // The content must not be empty, because SQLite takes an empty file for a new database. Text
    // at the start, where the SQLite header belongs, makes it unmistakably something else.
    QByteArray garbage(4096, 'x');
    garbage.prepend("This is my shopping list, not SQLite.\n");
    {
        // The block closes the file, which flushes it to disk before the manager opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError, DatabaseManager());
    // Refusing is not enough: the file may be the user's own, so its bytes must be unchanged
    // afterwards.
    QCOMPARE(read_file(path), garbage);
}

void TestDatabase::refuses_an_uncreatable_data_directory()
{
    Sandbox sandbox;
    // Only the parent is created as a directory, so that the next path component can be taken by a
    // plain file.
    QDir().mkpath(sandbox.home() + "/.local");
    QFile blocker(sandbox.home() + "/.local/share");
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where a directory must go
    blocker.close();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DatabaseManager());
}

// This main creates a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
