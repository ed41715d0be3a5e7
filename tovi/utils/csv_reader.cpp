/*
 * Splits CSV text into rows in one forward pass. read_csv() takes off a leading byte-order mark
 * and gives the rest to a CsvReader, whose position and line counter are shared by its row and
 * field readers. A field reader stops on the comma, line ending or end of text behind its field,
 * and read_row() then steps over that separator.
 */
#include "utils/csv_reader.h"

#include "utils/text_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

constexpr std::array<bool, 256> make_field_ends()
{
    std::array<bool, 256> ends{};
    // NUL is in the table so that plain_field() stops on it and can reject it.
    for (const unsigned char c : {',', '"', '\r', '\n', '\0'})
        ends[c] = true;
    return ends;
}

// Bytes that end the plain run of an unquoted field.
constexpr std::array<bool, 256> field_ends = make_field_ends();

class CsvReader {
public:
    // `skipped` bytes before `text` count into the rows' end offsets.
    CsvReader(std::string_view text, size_t skipped)
        : pos(text.data()), end(text.data() + text.size()), origin(text.data() - skipped)
    {
    }

    void rows(const std::function<void(CsvRow&&)>& row)
    {
        // A final line ending leaves pos at end, so it adds no empty row: "a\r\n" gives one row,
        // and empty text gives none.
        while (pos != end) {
            CsvRow next = read_row();
            next.end = static_cast<size_t>(pos - origin);
            row(std::move(next));
        }
    }

private:
    [[noreturn]] static void fail(size_t at, const char* what)
    {
        throw CsvError("Line " + std::to_string(at) + ": " + what);
    }

    // Needs pos != end, because the first byte is read unchecked; the loop keeps to this by
    // returning when a comma ends the text.
    CsvRow read_row()
    {
        CsvRow row;
        row.line = line;
        for (;;) {
            // A quoted field can move `line` on, so the field's first line is kept for the UTF-8
            // error.
            const size_t field_line = line;
            std::string field = *pos == '"' ? quoted_field() : plain_field();
            if (!is_valid_utf8(field))
                fail(field_line, "the text is not valid UTF-8");
            row.fields.push_back(std::move(field));
            if (pos == end)
                return row;
            if (*pos == ',') {
                ++pos;
                if (pos == end) { // a last, empty field without a line ending
                    row.fields.emplace_back();
                    return row;
                }
                continue;
            }
            if (*pos == '\r')
                ++pos; // plain_field() and after_quote() let CR through only before LF
            ++pos;
            ++line;
            return row;
        }
    }

    std::string plain_field()
    {
        const char* start = pos;
        while (pos != end && !field_ends[static_cast<unsigned char>(*pos)])
            ++pos;
        if (pos != end) {
            if (*pos == '"')
                fail(line, "a quotation mark inside a field that does not start with one");
            if (*pos == '\0')
                fail(line, "a NUL byte; this is not a text file");
            if (*pos == '\r' && (end - pos < 2 || pos[1] != '\n'))
                fail(line, "a carriage return outside quotation marks");
        }
        return std::string(start, pos);
    }

    // For "a""b" the first round appends a and, on seeing the doubled mark, one quotation mark;
    // the second appends b and stops.
    std::string quoted_field()
    {
        const size_t opened_on = line;
        std::string field;
        ++pos;
        for (;;) {
            const char* quote =
                static_cast<const char*>(std::memchr(pos, '"', static_cast<size_t>(end - pos)));
            if (!quote)
                fail(opened_on, "the quotation mark that opens this field is never closed");
            if (std::memchr(pos, '\0', static_cast<size_t>(quote - pos)))
                fail(opened_on, "a NUL byte; this is not a text file");
            // Line breaks inside quotation marks are counted here, since read_row() counts only
            // the one that ends the row.
            line += static_cast<size_t>(std::count(pos, quote, '\n'));
            field.append(pos, quote);
            pos = quote + 1;
            if (pos == end || *pos != '"')
                break;
            field += '"';
            ++pos;
        }
        after_quote();
        return field;
    }

    // A closing quotation mark ends the field: a comma or the end of the row must follow.
    void after_quote() const
    {
        if (pos == end || *pos == ',' || *pos == '\n' ||
            (*pos == '\r' && end - pos > 1 && pos[1] == '\n'))
            return;
        fail(line, "text follows the closing quotation mark of a field");
    }

    const char* pos;
    const char* end;
    // Start of the text with its byte-order mark, so CsvRow::end fits the caller's text: a
    // three-byte mark and "a\n" give 5.
    const char* origin;
    size_t line = 1;
};

} // namespace

void read_csv(std::string_view text, const std::function<void(CsvRow&&)>& row)
{
    const size_t skipped = text.starts_with(byte_order_mark) ? byte_order_mark.size() : 0;
    text.remove_prefix(skipped);
    CsvReader(text, skipped).rows(row);
}

// When a fault throws, the rows collected so far are lost with the local vector.
std::vector<CsvRow> read_csv(std::string_view text)
{
    std::vector<CsvRow> rows;
    read_csv(text, [&rows](CsvRow&& row) { rows.push_back(std::move(row)); });
    return rows;
}
