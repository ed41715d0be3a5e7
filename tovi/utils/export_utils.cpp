#include "utils/export_utils.h"

#include "utils/console.h"
#include "utils/json.h"

#include <QSaveFile>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>

std::vector<ExportRecord> export_records(const std::vector<UserSnippet>& snippets)
{
    std::vector<ExportRecord> records;
    records.reserve(snippets.size());
    for (const UserSnippet& snippet : snippets)
        records.push_back({{QStringLiteral("title"), snippet.title},
                           {QStringLiteral("language"), snippet.language},
                           {QStringLiteral("code"), snippet.code},
                           {QStringLiteral("description"), snippet.description},
                           {QStringLiteral("created_at"), snippet.created_at}});
    return records;
}

namespace {

// Exports are handed to the file in pieces of about this many bytes: the text never sits in
// memory whole, and each piece is written while it is still in the cache.
constexpr qsizetype piece_size = 1 << 20;

bool needs_quotes(char16_t c)
{
    constexpr quint64 specials = 1ull << ',' | 1ull << '"' | 1ull << '\r' | 1ull << '\n';
    return c < 64 && (specials >> c & 1);
}

void append_csv_field(QString& row, QStringView field)
{
    if (std::none_of(field.utf16(), field.utf16() + field.size(), needs_quotes)) {
        row += field;
        return;
    }
    row += u'"';
    for (qsizetype from = 0;;) {
        const qsizetype quote = field.indexOf(u'"', from);
        if (quote < 0) {
            row += field.sliced(from);
            break;
        }
        row += field.sliced(from, quote + 1 - from);
        row += u'"';
        from = quote + 1;
    }
    row += u'"';
}

const Text* value_of(const ExportRecord& record, const QString& key)
{
    for (const auto& [name, value] : record)
        if (name == key)
            return &value;
    return nullptr;
}

// Appends one record's fields in header order. Records nearly always carry the header's keys in
// its order; only the others are searched key by key.
void append_csv_record(QString& row, const ExportRecord& record, const QStringList& header,
                       size_t number)
{
    const bool in_header_order =
        std::equal(record.begin(), record.end(), header.begin(), header.end(),
                   [](const auto& field, const QString& key) { return field.first == key; });
    if (!in_header_order)
        for (const auto& [name, value] : record)
            if (!header.contains(name))
                throw std::runtime_error("row " + std::to_string(number) + " holds the key \"" +
                                         name.toStdString() + "\", which is not in the header");
    for (qsizetype k = 0; k < header.size(); ++k) {
        if (k > 0)
            row += u',';
        const Text* value = in_header_order ? &record[k].second : value_of(record, header[k]);
        if (value && *value)
            append_csv_field(row, **value);
    }
}

// Encodes CSV rows into the system's text encoding and hands them on in pieces. Each row is
// encoded whole, so a failure names its row and the encoder holds nothing back between rows.
template <typename Put> class CsvPieces {
public:
    explicit CsvPieces(const Put& put) : put(put) {}

    void add_row(const QString& row, size_t number)
    {
        const qsizetype space = encoder.requiredSpace(row.size());
        if (used + space > piece.size()) {
            flush();
            if (space > piece.size())
                piece.resize(std::max(space, piece_size));
        }
        used = encoder.appendToBuffer(piece.data() + used, row) - piece.constData();
        if (encoder.hasError())
            throw std::runtime_error("row " + std::to_string(number) +
                                     " holds a character that the system's text encoding cannot "
                                     "represent");
    }

    void flush()
    {
        if (used > 0)
            put(QByteArrayView(piece.constData(), used));
        used = 0;
    }

private:
    const Put& put;
    QStringEncoder encoder{QStringConverter::System};
    QByteArray piece;
    qsizetype used = 0;
};

// Counts a record written and stops the writing once the user cancelled; checked every 256
// records, which take well under a millisecond.
void count_record(JobProgress* progress, std::uint64_t from, size_t written)
{
    if (!progress || written % 256 != 0)
        return;
    progress->check();
    progress->set_done(from + written);
}

// The CSV text of `records`, handed to `put` piece by piece (nothing for no records).
template <typename Put>
void produce_csv(const std::vector<ExportRecord>& records, const Put& put,
                 JobProgress* progress = nullptr, std::uint64_t progress_from = 0)
{
    if (records.empty())
        return;
    CsvPieces<Put> pieces(put);
    QStringList header;
    QString row;
    for (const auto& [name, value] : records.front()) {
        if (!header.isEmpty())
            row += u',';
        header << name;
        append_csv_field(row, name);
    }
    row += QLatin1String("\r\n");
    pieces.add_row(row, 0);
    size_t number = 0;
    for (const ExportRecord& record : records) {
        row.resize(0); // unlike clear(), keeps the row's storage for the next one
        append_csv_record(row, record, header, ++number);
        row += QLatin1String("\r\n");
        pieces.add_row(row, number);
        count_record(progress, progress_from, number);
    }
    pieces.flush();
    if (progress)
        progress->set_done(progress_from + number);
}

JsonValue json_of(const ExportRecord& record)
{
    JsonObject object;
    object.reserve(record.size());
    for (const auto& [name, value] : record) {
        JsonValue member;
        if (value)
            member.data = value->toStdString();
        object.emplace_back(name.toStdString(), std::move(member));
    }
    return JsonValue{std::move(object)};
}

#ifdef Q_OS_WIN
constexpr std::string_view line_break = "\r\n";
#else
constexpr std::string_view line_break = "\n";
#endif

// Appends a record printed on its own as an element of the array: every line one level
// deeper. The printed text holds line breaks only between tokens; strings escape theirs.
void append_element(std::string& out, std::string_view printed)
{
    out += "    ";
    for (size_t start = 0;;) {
        const size_t end = printed.find('\n', start);
        out += printed.substr(start, end - start);
        if (end == std::string_view::npos)
            return;
        out += line_break;
        out += "    ";
        start = end + 1;
    }
}

[[noreturn]] void fail_writing(const QString& path, const QString& why)
{
    throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, why).toStdString());
}

// Writes the file through QSaveFile, so the target is replaced only after every byte is on
// disk. `produce` hands the text to the callable it gets, piece by piece. Under a file-size
// limit Qt can report a short write as success, so the size of the temporary file is checked
// before it replaces the target. With `progress`, a cancel is refused once it has.
template <typename Produce>
void write_whole_file(const QString& path, JobProgress* progress, Produce produce)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail_writing(path, file.errorString());
    qint64 total = 0;
    try {
        produce([&](QByteArrayView bytes) {
            if (file.write(bytes.data(), bytes.size()) != bytes.size())
                fail_writing(path, file.errorString());
            total += bytes.size();
        });
    } catch (const JobCancelled&) {
        file.cancelWriting();
        throw;
    }
    if (!file.flush())
        fail_writing(path, file.errorString());
    struct stat written {};
    if (fstat(file.handle(), &written) != 0 || written.st_size != total)
        fail_writing(
            path,
            QStringLiteral("only %1 of %2 bytes reached the disk").arg(written.st_size).arg(total));
    if (!file.commit())
        fail_writing(path, file.errorString());
    if (progress)
        progress->mark_committed();
}

bool report_failure(const char* prefix, const std::exception& error)
{
    print_line(QLatin1String(prefix) + QString::fromUtf8(error.what()));
    return false;
}

} // namespace

QByteArray csv_text(const std::vector<ExportRecord>& records)
{
    QByteArray out;
    produce_csv(records, [&out](QByteArrayView bytes) { out += bytes; });
    return out;
}

namespace {

bool write_json(const std::vector<ExportRecord>& records, const QString& path,
                JobProgress* progress, std::uint64_t progress_from)
{
    try {
        // The array is printed a record at a time and written in pieces of about a megabyte,
        // so the document never sits in memory whole.
        write_whole_file(path, progress, [&](const auto& put) {
            if (records.empty()) {
                put("[]");
                return;
            }
            std::string piece = "[";
            for (size_t i = 0; i < records.size(); ++i) {
                if (i > 0)
                    piece += ',';
                piece += line_break;
                append_element(piece, print_json(json_of(records[i])));
                count_record(progress, progress_from, i + 1);
                if (piece.size() >= static_cast<size_t>(piece_size)) {
                    put(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
                    piece.clear();
                }
            }
            if (progress)
                progress->set_done(progress_from + records.size());
            piece += line_break;
            piece += ']';
            put(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
        });
        return true;
    } catch (const JobCancelled&) {
        throw;
    } catch (const std::exception& error) {
        return report_failure("Error exporting to JSON: ", error);
    }
}

bool write_csv(const std::vector<ExportRecord>& records, const QString& path, JobProgress* progress,
               std::uint64_t progress_from)
{
    if (records.empty())
        return false;
    try {
        write_whole_file(path, progress, [&](const auto& put) {
            produce_csv(records, put, progress, progress_from);
        });
        return true;
    } catch (const JobCancelled&) {
        throw;
    } catch (const std::exception& error) {
        return report_failure("Error exporting to CSV: ", error);
    }
}

} // namespace

bool export_to_json(const std::vector<ExportRecord>& records, const QString& path)
{
    return write_json(records, path, nullptr, 0);
}

bool export_to_csv(const std::vector<ExportRecord>& records, const QString& path)
{
    return write_csv(records, path, nullptr, 0);
}

bool export_to_file(const std::vector<ExportRecord>& records, const QString& path,
                    JobProgress& progress, std::uint64_t progress_from)
{
    return path.endsWith(QLatin1String(".json"), Qt::CaseSensitive)
               ? write_json(records, path, &progress, progress_from)
               : write_csv(records, path, &progress, progress_from);
}
