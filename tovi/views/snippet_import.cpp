#include "views/snippet_import.h"

#include "utils/batch_pipe.h"
#include "utils/csv_reader.h"
#include "utils/json.h"
#include "utils/text_codec.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <thread>

namespace {

constexpr std::array<const char*, 5> columns{"title", "language", "code", "description",
                                             "created_at"};
constexpr size_t title = 0;
constexpr size_t code = 2;
constexpr size_t created_at = 4;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw ImportError(where + ": " + what);
}

bool is_blank(const std::string& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
    if (first == text.end())
        return true;
    if (static_cast<unsigned char>(*first) < 0x80)
        return false;
    // Other Unicode white space (no-break spaces, U+2028) also leaves a title blank on the page.
    return QString::fromUtf8(text).trimmed().isEmpty();
}

// Checks one snippet as the page would have stored it; `where` is "Record 17" or "Line 42".
void check_snippet(ImportedSnippet& snippet, const std::string& where,
                   const std::string& import_time)
{
    for (size_t k = 0; k < snippet.size(); ++k) {
        if (!snippet[k])
            continue;
        if (!is_valid_utf8(*snippet[k]))
            fail(where, std::string("the ") + columns[k] + " is not valid Unicode text");
        if (snippet[k]->find('\0') != std::string::npos)
            fail(where, std::string("the ") + columns[k] + " holds a NUL character");
    }
    for (const size_t required : {title, code})
        if (!snippet[required] || is_blank(*snippet[required]))
            fail(where, std::string("the ") + columns[required] + " is missing or blank");
    if (snippet[created_at] && !is_snippet_timestamp(*snippet[created_at]))
        snippet[created_at] = import_time;
}

// "expected a value at line 3, column 7" from the JSON reader becomes
// "Line 3: expected a value (column 7)".
std::string located_json_error(const std::string& message)
{
    static const QRegularExpression place(QStringLiteral("^(.*) at line (\\d+), column (\\d+)$"));
    const QRegularExpressionMatch match = place.match(QString::fromStdString(message));
    if (!match.hasMatch())
        return message;
    return QStringLiteral("Line %1: %2 (column %3)")
        .arg(match.captured(2), match.captured(1), match.captured(3))
        .toStdString();
}

ImportedSnippet snippet_of(JsonValue& element, const std::string& where)
{
    auto* object = std::get_if<JsonObject>(&element.data);
    if (!object)
        fail(where, "not an object with the keys title, language, code, description and "
                    "created_at");
    ImportedSnippet snippet;
    for (JsonMember& member : *object) {
        const auto column = std::find_if(columns.begin(), columns.end(),
                                         [&](const char* name) { return member.first == name; });
        if (column == columns.end())
            continue; // id and keys of other programs
        std::optional<std::string>& value = snippet[column - columns.begin()];
        if (auto* text = std::get_if<std::string>(&member.second.data)) {
            // An escaped lone surrogate is stored as the page stores one typed: as U+FFFD.
            replace_encoded_surrogates(*text);
            value = std::move(*text);
        } else if (std::holds_alternative<std::nullptr_t>(member.second.data))
            value.reset();
        else
            fail(where, "\"" + member.first + "\" is not text");
    }
    return snippet;
}

std::string_view without_byte_order_mark(std::string_view text)
{
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    return text;
}

bool digits(std::string_view text, size_t from, size_t count)
{
    return std::all_of(text.begin() + from, text.begin() + from + count,
                       [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view text, size_t from, size_t count)
{
    int value = 0;
    for (size_t k = from; k < from + count; ++k)
        value = value * 10 + (text[k] - '0');
    return value;
}

// Two exports joined into one file repeat the header row, maybe after a byte-order mark.
bool is_header_again(const std::vector<std::string>& fields, const std::vector<std::string>& header)
{
    if (fields.size() != header.size() || fields.empty())
        return false;
    return without_byte_order_mark(fields.front()) == header.front() &&
           std::equal(fields.begin() + 1, fields.end(), header.begin() + 1);
}

// Turns the rows of a CSV export into snippets as they are read: the first row names the
// columns, each further row is a snippet. Editors may add empty lines at the end; with two
// columns at least they hold no snippet, and only an empty line that another row follows is
// refused.
class CsvSnippets {
public:
    CsvSnippets(const std::string& import_time, const SnippetSink& sink)
        : import_time(import_time), sink(sink)
    {
    }

    void take(CsvRow&& row)
    {
        if (row.fields == std::vector<std::string>{""}) {
            if (!empty_row)
                empty_row = std::move(row);
            return;
        }
        if (empty_row)
            use(*std::exchange(empty_row, std::nullopt));
        use(std::move(row));
    }

    void finish() const
    {
        if (!header_read)
            fail("Line 1", "the file holds no header row");
    }

private:
    void use(CsvRow&& row)
    {
        if (!header_read)
            read_header(std::move(row.fields));
        else
            read_snippet(row);
    }

    void read_header(std::vector<std::string>&& names)
    {
        // Where each column of the file goes: an index into the snippet, or none.
        for (const std::string& name : names) {
            const auto column = std::find_if(columns.begin(), columns.end(),
                                             [&](const char* known) { return name == known; });
            std::optional<size_t> target;
            if (column != columns.end()) {
                target = static_cast<size_t>(column - columns.begin());
                if (std::find(targets.begin(), targets.end(), target) != targets.end())
                    fail("Line 1", "the header names the column \"" + name + "\" twice");
            }
            targets.push_back(target);
        }
        for (const size_t required : {title, code})
            if (std::find(targets.begin(), targets.end(), required) == targets.end())
                fail("Line 1",
                     std::string("the header names no \"") + columns[required] + "\" column");
        header = std::move(names);
        header_read = true;
    }

    void read_snippet(CsvRow& row) const
    {
        const std::string where = "Line " + std::to_string(row.line);
        if (row.fields.size() != targets.size())
            fail(where, std::to_string(row.fields.size()) + " fields where the header names " +
                            std::to_string(targets.size()));
        if (is_header_again(row.fields, header))
            fail(where, "the header row again; were two files joined?");
        ImportedSnippet snippet;
        for (size_t k = 0; k < targets.size(); ++k)
            if (targets[k])
                snippet[*targets[k]] = std::move(row.fields[k]);
        // The export writes a missing time as an empty field.
        if (snippet[created_at] && snippet[created_at]->empty())
            snippet[created_at].reset();
        check_snippet(snippet, where, import_time);
        sink(std::move(snippet), row.end);
    }

    const std::string& import_time;
    const SnippetSink& sink;
    bool header_read = false;
    std::vector<std::string> header;
    std::vector<std::optional<size_t>> targets;
    std::optional<CsvRow> empty_row; // the first of the empty rows read last
};

template <typename Read>
std::vector<ImportedSnippet> all_snippets(Read read, std::string_view text,
                                          const std::string& import_time)
{
    std::vector<ImportedSnippet> snippets;
    read(text, import_time, [&snippets](ImportedSnippet&& snippet, size_t) {
        snippets.push_back(std::move(snippet));
    });
    return snippets;
}

} // namespace

QByteArray read_import_bytes(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ImportError("The file does not exist.");
    if (info.isDir())
        throw ImportError("It is a folder, not a file.");
    if (!info.isFile())
        throw ImportError("It is not a regular file.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError("The file cannot be opened: " + file.errorString().toStdString() + '.');
    const qint64 size = file.size();
    if (size == 0)
        throw ImportError("The file is empty.");
    if (size > import_size_limit)
        throw ImportError("The file is larger than " + std::to_string(import_size_limit >> 20) +
                          " MB.");
    // One byte more than expected shows a file that grew meanwhile.
    const QByteArray bytes = file.read(size + 1);
    if (file.error() != QFileDevice::NoError)
        throw ImportError("The file cannot be read: " + file.errorString().toStdString() + '.');
    if (bytes.size() != size || QFileInfo(path).size() != size)
        throw ImportError("The file changed while it was read; try again once it is written.");
    return bytes;
}

bool is_snippet_timestamp(std::string_view text)
{
    // 2024-03-05T14:07:09, then optionally .000120
    if (text.size() != 19 && text.size() != 26)
        return false;
    for (const auto& [at, separator] :
         {std::pair{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}})
        if (text[at] != separator)
            return false;
    if (!digits(text, 0, 4) || !digits(text, 5, 2) || !digits(text, 8, 2) || !digits(text, 11, 2) ||
        !digits(text, 14, 2) || !digits(text, 17, 2))
        return false;
    if (text.size() == 26 &&
        (text[19] != '.' || !digits(text, 20, 6) || text.substr(20) == "000000"))
        return false;
    return QDate::isValid(number(text, 0, 4), number(text, 5, 2), number(text, 8, 2)) &&
           number(text, 11, 2) < 24 && number(text, 14, 2) < 60 && number(text, 17, 2) < 60;
}

void read_snippet_json(std::string_view text, const std::string& import_time,
                       const SnippetSink& sink)
{
    size_t count = 0;
    bool is_array = false;
    try {
        const std::string_view body = without_byte_order_mark(text);
        const size_t skipped = text.size() - body.size();
        is_array = parse_json_array(body, [&](JsonValue&& element, size_t end) {
            const std::string where = "Record " + std::to_string(++count);
            ImportedSnippet snippet = snippet_of(element, where);
            check_snippet(snippet, where, import_time);
            sink(std::move(snippet), skipped + end);
        });
    } catch (const JsonError& error) {
        throw ImportError(located_json_error(error.what()));
    }
    if (!is_array)
        fail("Line 1", "the file holds no array of snippets");
}

void read_snippet_csv(std::string_view text, const std::string& import_time,
                      const SnippetSink& sink)
{
    CsvSnippets snippets(import_time, sink);
    try {
        read_csv(text, [&snippets](CsvRow&& row) { snippets.take(std::move(row)); });
    } catch (const CsvError& error) {
        throw ImportError(error.what());
    }
    snippets.finish();
}

std::vector<ImportedSnippet> parse_snippet_json(std::string_view text,
                                                const std::string& import_time)
{
    return all_snippets(read_snippet_json, text, import_time);
}

std::vector<ImportedSnippet> parse_snippet_csv(std::string_view text,
                                               const std::string& import_time)
{
    return all_snippets(read_snippet_csv, text, import_time);
}

// The file is read on a thread of its own while what it has read so far is stored, in batches:
// both take about as long, and on two cores the import takes the time of the longer one. A fault
// in the file found late still stores nothing, as the transaction is rolled back.
ImportOutcome import_snippet_file(Session& session, const QString& path, const QString& import_time,
                                  JobProgress* progress)
{
    const QByteArray bytes = read_import_bytes(path);
    if (progress) {
        progress->check();
        progress->set_total(static_cast<std::uint64_t>(bytes.size()));
    }
    const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    const std::string time = import_time.toStdString();
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseSensitive);
    BatchPipe<ImportedSnippet> pipe(1000);
    std::thread reader([&] {
        std::exception_ptr failure;
        try {
            const SnippetSink sink = [&pipe, progress](ImportedSnippet&& snippet, size_t end) {
                pipe.put(std::move(snippet));
                if (progress)
                    progress->set_done(end);
            };
            json ? read_snippet_json(text, time, sink) : read_snippet_csv(text, time, sink);
        } catch (...) {
            failure = std::current_exception();
        }
        pipe.finish(failure);
    });
    try {
        SnippetImportStore store(session, progress);
        std::vector<ImportedSnippet> batch;
        while (pipe.take(batch)) {
            if (progress)
                progress->check();
            for (const ImportedSnippet& snippet : batch)
                store.add(snippet);
            store.write(); // before the next batch replaces the text it points into
        }
        const ImportOutcome outcome = store.commit();
        reader.join();
        return outcome;
    } catch (...) {
        pipe.cancel();
        reader.join();
        session.rollback();
        throw;
    }
}

ImportOutcome import_snippet_file_apart(const QString& database_path, const QString& path,
                                        const QString& import_time, JobProgress& progress,
                                        const std::function<void(Session&)>& then)
{
    Connection connection(database_path);
    connection.give_up_waiting_on(progress);
    // Spilling changes into the file part-way would take the lock that shuts readers out until
    // the commit; up to 256 MiB of pages (64 Ki pages of 4 KiB) wait in memory instead.
    connection.execute("PRAGMA cache_spill = 65536");
    Session session(connection);
    try {
        const ImportOutcome outcome = import_snippet_file(session, path, import_time, &progress);
        if (then)
            then(session);
        session.close();
        return outcome;
    } catch (const DatabaseError&) {
        // A lock given up on because the user cancelled: cancelled, not failed.
        if (progress.cancelled())
            throw JobCancelled();
        throw;
    }
}

QString import_summary(const ImportOutcome& outcome)
{
    return QStringLiteral("Imported %1 %2 (%3 already present).")
        .arg(outcome.imported)
        .arg(outcome.imported == 1 ? QLatin1String("snippet") : QLatin1String("snippets"))
        .arg(outcome.already_present);
}
