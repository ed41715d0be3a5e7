// The CSV writer and reader on any input, two promises:
// - whatever the writer writes, the reader gives back field for field (the input made into
//   snippets: fields separated by the byte 1F, five to a record; a field that starts with 1E is
//   null; NUL bytes are dropped, as the reader refuses them as not text);
// - the input itself, as the text of a file, never crashes or hangs the reader or the snippet
//   import over it: they read it or refuse it with their own error.

#include "utils/csv_reader.h"
#include "utils/export_utils.h"
#include "views/snippet_import.h"

#include <QList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array keys{"title", "language", "code", "description", "created_at"};

void read_any_text(std::string_view text)
{
    try {
        read_csv(text);
    } catch (const CsvError&) {
    }
    try {
        parse_snippet_csv(text, "2024-03-05T14:07:09");
    } catch (const ImportError&) {
    }
}

std::vector<ExportRecord> records_of(QByteArray bytes)
{
    bytes.replace('\0', QByteArray());
    const QList<QByteArray> pieces = bytes.split('\x1f');
    std::vector<ExportRecord> records;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i % keys.size() == 0)
            records.emplace_back();
        const QByteArray& piece = pieces[i];
        records.back().emplace_back(QString::fromLatin1(keys[i % keys.size()]),
                                    piece.startsWith('\x1e') ? Text()
                                                             : Text(QString::fromUtf8(piece)));
    }
    return records;
}

void check_round_trip(const std::vector<ExportRecord>& records)
{
    const QByteArray text = csv_text(records);
    std::vector<CsvRow> rows;
    try {
        rows = read_csv(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    } catch (const CsvError&) {
        std::abort(); // the reader refused what the writer wrote
    }
    if (rows.size() != records.size() + 1 || rows[0].fields.size() != records[0].size())
        std::abort();
    for (std::size_t f = 0; f < records[0].size(); ++f)
        if (rows[0].fields[f] != records[0][f].first.toStdString())
            std::abort();
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (rows[r + 1].fields.size() != rows[0].fields.size())
            std::abort();
        for (std::size_t f = 0; f < records[r].size(); ++f) {
            const Text& value = records[r][f].second;
            if (rows[r + 1].fields[f] != (value ? value->toStdString() : std::string()))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* chars = reinterpret_cast<const char*>(data);
    read_any_text(std::string_view(chars, size));
    check_round_trip(records_of(QByteArray(chars, qsizetype(size))));
    return 0;
}
