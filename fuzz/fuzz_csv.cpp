// The CSV writer on any snippets: a small reader of the same dialect gets every record back
// from the text it writes, field for field.
//
// Input: fields separated by the byte 1F, five to a record; a field that starts with 1E is null.

#include "utils/export_utils.h"

#include <QList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;

// Rows of RFC 4180 text whose every row ends with CR LF; aborts on anything else.
std::vector<Row> read_csv(const QByteArray& text)
{
    std::vector<Row> rows;
    Row row;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        std::string field;
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= n)
                    std::abort(); // unclosed quotation
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"')
                        ++i;
                    else
                        break;
                }
                field += text[i];
            }
            ++i;
        } else {
            while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '"' && text[i] != '\n')
                field += text[i++];
        }
        row.push_back(std::move(field));
        if (i < n && text[i] == ',') {
            ++i;
        } else if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') {
            rows.push_back(std::move(row));
            row.clear();
            i += 2;
        } else {
            std::abort(); // a field must end at a comma or at CR LF
        }
    }
    if (!row.empty())
        std::abort(); // the last row lacks its CR LF
    return rows;
}

constexpr std::array keys{"title", "language", "code", "description", "created_at"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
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

    const std::vector<Row> rows = read_csv(csv_text(records));
    if (rows.size() != records.size() + 1 || rows[0].size() != records[0].size())
        std::abort();
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (rows[r + 1].size() != rows[0].size())
            std::abort();
        for (std::size_t f = 0; f < records[r].size(); ++f) {
            const Text& value = records[r][f].second;
            if (rows[r + 1][f] != (value ? value->toStdString() : std::string()))
                std::abort();
        }
    }
    return 0;
}
