#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Text that is not in the CSV dialect of the snippet export. The message starts with
// "Line N: ", N counting from 1 at the start of the text.
class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of a CSV text: its fields as UTF-8, the line on which the row starts and the offset in
// the text just past its line ending (for progress).
struct CsvRow {
    size_t line = 0;
    std::vector<std::string> fields;
    size_t end = 0;
};

// Reads what csv_text() writes, giving back every field it wrote: fields separated by commas,
// a field in quotation marks when it starts with one (inner quotation marks doubled, line breaks
// kept as they are), rows ending with CR LF. It also takes what editors make of such a file:
// rows ending with LF, a last row without its line ending, and a UTF-8 byte-order mark at the start
// (anywhere else U+FEFF is text, as the writer wrote it). Throws CsvError for anything else: a
// quotation mark that never closes or stands inside an unquoted field, text after a closing
// quotation mark, a bare CR, a NUL byte, or bytes that are not UTF-8. Rows may differ in their
// number of fields; the caller checks them against the header. An empty line is a row of one empty
// field, as the writer writes it.
std::vector<CsvRow> read_csv(std::string_view text);

// The same, handing each row to `row` as soon as it is read; an exception from `row` ends the
// reading. The rows before a fault have been handed on when CsvError is thrown.
void read_csv(std::string_view text, const std::function<void(CsvRow&&)>& row);
