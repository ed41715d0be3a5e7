/*
 * Turns JSON text into a JsonValue tree and prints such a tree as indented text whose strings hold
 * only ASCII. Parser is a recursive-descent reader with one cursor, `pos`, that moves over the
 * caller's text; its methods leave it just past what they read, or at the place to report when
 * they fail. Printer works in two passes: printed_size_bound measures the tree, then the write
 * overloads fill the allocated text through a bare pointer. The two passes must agree, so a change
 * to what is written needs the matching change in the size functions. Both directions report
 * failure by throwing JsonError.
 */
#include "utils/json.h"

#include "utils/text_codec.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace {

// Objects up to this size find a repeated name by a linear scan; larger ones build an index.
constexpr size_t linear_lookup_limit = 16;

// Bytes from 0x80 up count as plain here, since parse_string checks their UTF-8 separately, a
// whole run at a time. The control characters below 0x20 stay false and so end a run.
constexpr std::array<bool, 256> make_plain_string_bytes()
{
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 256; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}

// Bytes that a string holds as themselves in JSON source text.
constexpr std::array<bool, 256> plain_string_bytes = make_plain_string_bytes();

// Compares directly instead of calling std::isdigit, which depends on the locale and is undefined
// for negative char values.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Takes both letter cases; -1 marks any other character, which parse_hex4 turns into an error.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Encodes a code point as UTF-8; a surrogate gets the three-byte form like any other BMP point.
void append_utf8(std::string& out, char32_t cp)
{
    // For example, U+20AC takes the third branch and gives E2 82 AC; the lone surrogate U+D800
    // takes it too and gives ED A0 80, which decode_utf8 reads back when printing.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The value of a decimal number that std::from_chars found beyond double's range: infinity when
// its first significant digit stands at or above the units place, else zero.
double out_of_range_value(std::string_view number)
{
    const bool negative = number.front() == '-';
    if (negative)
        number.remove_prefix(1);
    const size_t exponent_at = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponent_at);
    // Without a decimal point find gives npos, which the minimum turns into the mantissa's length:
    // the point then stands after the last digit.
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    // Expects a nonzero digit in the mantissa: leading zeros say nothing about the size of the
    // number. In "123.4e400" the digit is at 0 and the point at 3, so the magnitude is 2 + 400 =
    // 402 and the result infinity; in "0.001e-400" it is -3 - 400 = -403 and the result zero.
    const size_t first_significant = mantissa.find_first_of("123456789");
    // Decimal exponent of the first significant digit, before the written exponent is added.
    long long magnitude = first_significant < point
                              ? static_cast<long long>(point - first_significant) - 1
                              : -static_cast<long long>(first_significant - point);
    if (exponent_at != std::string_view::npos) {
        std::string_view exponent = number.substr(exponent_at + 1);
        const bool exponent_negative = exponent.front() == '-';
        if (exponent.front() == '-' || exponent.front() == '+')
            exponent.remove_prefix(1);
        // Saturates: past any double's range only the sign of the magnitude matters.
        long long value = 0;
        // The cap is applied after each digit, so the product stays near 10^10 at most and cannot
        // overflow, however many digits the exponent has.
        for (const char c : exponent)
            value = std::min(value * 10 + (c - '0'), 1'000'000'000LL);
        magnitude += exponent_negative ? -value : value;
    }
    const double result = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    // The sign is put back even on zero, so a tiny negative number becomes -0.0.
    return negative ? -result : result;
}

// Reads one document per instance. It keeps pointers into the text and no copy, so the text must
// outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text)
        : begin(text.data()), pos(text.data()), end(text.data() + text.size())
    {
    }

    JsonValue parse_document()
    {
        // parse_value expects the cursor on the value's first character, so each caller skips
        // whitespace before calling it.
        skip_whitespace();
        JsonValue value = parse_value(0);
        skip_whitespace();
        if (pos != end)
            fail("unexpected text after the value");
        return value;
    }

private:
    // Finds the line and column by scanning again from the beginning, so that successful parsing
    // pays nothing for tracking them. The position reported is `pos`, which is why some callers
    // move it back first. Columns start at 1 and count bytes, so a two-byte character before the
    // error counts as two.
    [[noreturn]] void fail(const char* what) const
    {
        size_t line = 1;
        const char* line_start = begin;
        for (const char* p = begin; p < pos; ++p) {
            if (*p == '\n') {
                ++line;
                line_start = p + 1;
            }
        }
        throw JsonError(std::string(what) + " at line " + std::to_string(line) + ", column " +
                        std::to_string(pos - line_start + 1));
    }

    void skip_whitespace()
    {
        while (pos != end && (*pos == ' ' || *pos == '\n' || *pos == '\r' || *pos == '\t'))
            ++pos;
    }

    bool consume_word(std::string_view word)
    {
        // The length test comes first, so the comparison never reads past the end. On a mismatch
        // the cursor stays put. What follows the word is not looked at: in "truex" the word is
        // taken and the caller then fails on the x.
        if (static_cast<size_t>(end - pos) < word.size() ||
            std::memcmp(pos, word.data(), word.size()) != 0)
            return false;
        pos += word.size();
        return true;
    }

    // `depth` is the number of arrays and objects around the value; only a nested array or object
    // raises it. A word that starts right but goes on wrong, such as "nul", breaks out of the
    // switch to the failure at the end.
    JsonValue parse_value(int depth)
    {
        if (pos == end)
            fail("expected a value");
        switch (*pos) {
        case '{':
            return parse_object(depth + 1);
        case '[':
            return parse_array(depth + 1);
        case '"':
            return JsonValue{parse_string()};
        case 't':
            if (consume_word("true"))
                return JsonValue{true};
            break;
        case 'f':
            if (consume_word("false"))
                return JsonValue{false};
            break;
        case 'n':
            if (consume_word("null"))
                return JsonValue{nullptr};
            break;
        // NaN and Infinity, like -Infinity in parse_number, go beyond standard JSON. Printer
        // writes the same words, so these values can be read back.
        case 'N':
            if (consume_word("NaN"))
                return JsonValue{std::numeric_limits<double>::quiet_NaN()};
            break;
        case 'I':
            if (consume_word("Infinity"))
                return JsonValue{std::numeric_limits<double>::infinity()};
            break;
        default:
            if (*pos == '-' || is_digit(*pos))
                return parse_number();
        }
        fail("expected a value");
    }

    void enter(int depth)
    {
        // Each level of nesting recurses through parse_value, so this limit also bounds the use of
        // the call stack. It is tested before anything inside the bracket is read.
        if (depth > json_max_depth)
            fail("arrays and objects nest too deeply");
        ++pos;
        skip_whitespace();
    }

    // After an element: true when another follows, false at the closing bracket.
    bool next_element(char closing)
    {
        // After a comma the caller goes straight on to read an element, so a trailing comma is
        // refused: "[1,]" fails with "expected a value", and an object fails for want of a name.
        skip_whitespace();
        if (pos != end && *pos == ',') {
            ++pos;
            skip_whitespace();
            return true;
        }
        if (pos != end && *pos == closing) {
            ++pos;
            return false;
        }
        fail(closing == ']' ? "expected ',' or ']'" : "expected ',' or '}'");
    }

    JsonValue parse_array(int depth)
    {
        enter(depth);
        JsonArray elements;
        if (pos != end && *pos == ']') {
            ++pos;
            return JsonValue{std::move(elements)};
        }
        do
            elements.push_back(parse_value(depth));
        while (next_element(']'));
        return JsonValue{std::move(elements)};
    }

    // The members of the objects being read are gathered on one shared stack and moved into a
    // vector of the exact size at the closing brace: objects are many and small, and growing
    // each in place would allocate several times per object.
    JsonValue parse_object(int depth)
    {
        enter(depth);
        if (pos != end && *pos == '}') {
            ++pos;
            return JsonValue{JsonObject()};
        }
        // The members from `first` to the top belong to this object; those below belong to the
        // objects around it. Positions are kept as indexes because the stack may reallocate while
        // it grows.
        const size_t first = member_stack.size();
        std::unordered_map<std::string, size_t> index; // name to position, for large objects only
        do {
            if (pos == end || *pos != '"')
                fail("expected a name in double quotes");
            std::string name = parse_string();
            skip_whitespace();
            if (pos == end || *pos != ':')
                fail("expected ':'");
            ++pos;
            skip_whitespace();
            // A nested object pushes its members onto the same stack but removes them before it
            // returns. So the top is again this object's own last member when the count is taken
            // below.
            JsonValue value = parse_value(depth);
            // A repeated name keeps its first position and takes the last value.
            const size_t count = member_stack.size() - first;
            std::optional<size_t> existing;
            // The count is taken before this member is added: the first 16 names are found by
            // scanning, and a 17th member finds a count of 16 and goes to the index.
            if (count < linear_lookup_limit) {
                for (size_t i = first; i < member_stack.size(); ++i) {
                    if (member_stack[i].first == name) {
                        existing = i;
                        break;
                    }
                }
            } else {
                // Runs once per large object, to catch up with the members gathered by scanning.
                // From then on try_emplace below keeps the index complete, so both must stay
                // together.
                if (index.empty())
                    for (size_t i = first; i < member_stack.size(); ++i)
                        index.emplace(member_stack[i].first, i);
                // The position recorded for a new name is the one emplace_back gives it below. The
                // index copies the name, which leaves the original free to be moved onto the
                // stack.
                const auto [it, inserted] = index.try_emplace(name, member_stack.size());
                if (!inserted)
                    existing = it->second;
            }
            // For example, {"a": 1, "b": 2, "a": 3} gives a = 3 followed by b = 2.
            if (existing)
                member_stack[*existing].second = std::move(value);
            else
                member_stack.emplace_back(std::move(name), std::move(value));
        } while (next_element('}'));
        const auto begin_at = member_stack.begin() + static_cast<std::ptrdiff_t>(first);
        JsonObject members(std::make_move_iterator(begin_at),
                           std::make_move_iterator(member_stack.end()));
        // The members were moved out and are now hollow. Erasing them hands the stack back to the
        // enclosing object as it was, while its capacity stays for the objects to come.
        member_stack.erase(begin_at, member_stack.end());
        return JsonValue{std::move(members)};
    }

    char32_t parse_hex4()
    {
        // The cursor moves only after all four digits are read, so both failures point at the
        // first of them.
        if (end - pos < 4)
            fail("expected four hexadecimal digits");
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(pos[i]);
            if (digit < 0)
                fail("expected four hexadecimal digits");
            value = value << 4 | static_cast<char32_t>(digit);
        }
        pos += 4;
        return value;
    }

    // Reads the escape after a backslash; a high surrogate directly followed by an escaped low
    // surrogate makes one code point, any other surrogate stays alone.
    void parse_escape(std::string& out)
    {
        if (pos == end)
            fail("unfinished escape");
        const char c = *pos++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        default:
            // Steps back onto the unknown letter, so the error names its column and not the next
            // one.
            --pos;
            fail("unknown escape");
        }
        char32_t cp = parse_hex4();
        if (cp >= 0xD800 && cp < 0xDC00 && end - pos >= 6 && pos[0] == '\\' && pos[1] == 'u') {
            const char* after_high = pos;
            pos += 2;
            const char32_t low = parse_hex4();
            if (low >= 0xDC00 && low < 0xE000)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
                pos = after_high;
        }
        append_utf8(out, cp);
    }

    std::string parse_string()
    {
        // Steps over the opening quote, which the callers have already seen.
        ++pos;
        std::string out;
        for (;;) {
            const char* run = pos;
            // Gathers the bits of the whole run, so the UTF-8 check is skipped for pure ASCII.
            unsigned char high_bits = 0;
            while (pos != end && plain_string_bytes[static_cast<unsigned char>(*pos)]) {
                high_bits |= static_cast<unsigned char>(*pos);
                ++pos;
            }
            const std::string_view chunk(run, static_cast<size_t>(pos - run));
            // Checking run by run is enough: a run ends at an ASCII byte or at the end of the
            // text, and neither can stand inside a valid multi-byte sequence. The failure points
            // at the start of the run, not at the bad byte.
            if ((high_bits & 0x80) && !is_valid_utf8(chunk)) {
                pos = run;
                fail("invalid UTF-8 in a string");
            }
            out.append(chunk);
            if (pos == end)
                fail("unterminated string");
            const char c = *pos++;
            if (c == '"')
                return out;
            // The run stopped at a byte that is not plain, so what is neither a quote nor a
            // backslash must be a control character.
            if (c != '\\') {
                --pos;
                fail("control character in a string");
            }
            parse_escape(out);
        }
    }

    void skip_digits()
    {
        while (pos != end && is_digit(*pos))
            ++pos;
    }

    void expect_digits(const char* what)
    {
        if (pos == end || !is_digit(*pos))
            fail(what);
        skip_digits();
    }

    JsonValue parse_number()
    {
        // Walks the number's grammar first and converts afterwards, so std::from_chars sees only
        // text that is already well formed. The start includes the sign.
        const char* start = pos;
        const bool negative = *pos == '-';
        if (negative) {
            ++pos;
            if (consume_word("Infinity"))
                return JsonValue{-std::numeric_limits<double>::infinity()};
        }
        const char* integer_start = pos;
        // A leading zero stands alone: "012" ends here after the 0, and the caller then fails on
        // the 1.
        if (pos != end && *pos == '0')
            ++pos;
        else
            expect_digits("expected a digit");
        const char* integer_end = pos;
        // The spelling decides the type, not the value: "100" becomes a JsonInteger, while "100.0"
        // and "1e2" become doubles.
        bool integral = true;
        if (pos != end && *pos == '.') {
            ++pos;
            expect_digits("expected a digit after the decimal point");
            integral = false;
        }
        if (pos != end && (*pos == 'e' || *pos == 'E')) {
            ++pos;
            if (pos != end && (*pos == '+' || *pos == '-'))
                ++pos;
            expect_digits("expected a digit in the exponent");
            integral = false;
        }
        if (integral) {
            // Integers are kept as their digits, so none loses precision; the sign does not count
            // towards the limit.
            const size_t count = static_cast<size_t>(integer_end - integer_start);
            if (count > json_max_integer_digits) {
                pos = start;
                fail("integer has too many digits");
            }
            // The integer -0 is stored as plain 0, while "-0.0" goes the double way and keeps its
            // sign. One digit is enough to tell, since a leading zero is never followed by another
            // digit.
            const bool zero = *integer_start == '0';
            return JsonValue{JsonInteger{negative && !zero, std::string(integer_start, count)}};
        }
        double value = 0;
        const auto result = std::from_chars(start, pos, value);
        // std::from_chars leaves `value` untouched in this case and does not say whether the
        // number was too large or too small.
        if (result.ec == std::errc::result_out_of_range)
            value = out_of_range_value(std::string_view(start, static_cast<size_t>(pos - start)));
        return JsonValue{value};
    }

    const char* begin;
    const char* pos;
    const char* end;
    // Members of the objects still being read, the outermost at the bottom; see parse_object for
    // how they share it.
    JsonObject member_stack;
};

constexpr char hex_digits[] = "0123456789abcdef";

// The longest text of a double, e.g. -2.2250738585072014e-308.
constexpr size_t max_double_width = 24;

// Must mirror what Printer::write_string emits. A lead byte carries the width of its whole
// sequence: one six-character escape for two and three bytes, two escapes for four bytes. Bytes
// that cannot occur in UTF-8 need no exact width, because decode_utf8 throws before writing them.
constexpr std::array<std::uint8_t, 256> make_printed_widths()
{
    std::array<std::uint8_t, 256> widths{};
    for (int c = 0; c < 256; ++c) {
        if (c < 0x20 || c == 0x7F)
            widths[c] = 6;
        else if (c < 0x80)
            widths[c] = 1;
        else if (c < 0xC0)
            widths[c] = 0; // continuation bytes go with their lead
        else if (c < 0xF0)
            widths[c] = 6;
        else
            widths[c] = 12; // a surrogate pair
    }
    // Comes after the loop because it replaces the widths set there. The list must match the short
    // escapes of write_ascii_escape.
    for (const char c : {'"', '\\', '\n', '\r', '\t', '\b', '\f'})
        widths[static_cast<unsigned char>(c)] = 2;
    return widths;
}

// How many characters each byte of a string's UTF-8 takes when printed.
constexpr std::array<std::uint8_t, 256> printed_widths = make_printed_widths();

size_t printed_string_size(std::string_view text)
{
    size_t size = 2;
    for (const char c : text)
        size += printed_widths[static_cast<unsigned char>(c)];
    return size;
}

// At least the length of the printed value, so the text can be allocated once: the memory is
// then touched once, and the text never copied to grow.
size_t printed_size_bound(const JsonValue& value, size_t level)
{
    // Counts a minus for every integer and a comma after every element, so the result may be a
    // little high but must never be low. For [1, 2] at level 0 it gives 3 + 2 × (2 + 4 + 2) = 19,
    // while 16 characters are written. An object's member takes two more than an element, for the
    // colon and the space.
    return std::visit(
        [level](const auto& alternative) -> size_t {
            using Alternative = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<Alternative, JsonInteger>) {
                return alternative.digits.size() + 1;
            } else if constexpr (std::is_same_v<Alternative, std::string>) {
                return printed_string_size(alternative);
            } else if constexpr (std::is_same_v<Alternative, JsonArray>) {
                // Brackets and the closing line, then per element a line break, indentation
                // and a comma.
                size_t size = 3 + level * 4;
                for (const JsonValue& element : alternative)
                    size += 2 + (level + 1) * 4 + printed_size_bound(element, level + 1);
                return size;
            } else if constexpr (std::is_same_v<Alternative, JsonObject>) {
                size_t size = 3 + level * 4;
                for (const auto& [name, element] : alternative)
                    size += 4 + (level + 1) * 4 + printed_string_size(name) +
                            printed_size_bound(element, level + 1);
                return size;
            } else {
                return max_double_width; // also covers null, true and false
            }
        },
        value.data);
}

// Prints one value per instance. Its put and fill functions check no bounds and rely wholly on
// printed_size_bound.
class Printer {
public:
    std::string take(const JsonValue& value)
    {
        // Resizes rather than reserves, because only characters within the string's size may be
        // written through the pointer. The unused rest is cut off at the end.
        out.resize(printed_size_bound(value, 0));
        at = out.data();
        write(value, 0);
        out.resize(static_cast<size_t>(at - out.data()));
        // `out` is a member, so without std::move the return would copy the text.
        return std::move(out);
    }

private:
    void write(const JsonValue& value, size_t level)
    {
        // Overload resolution picks the write function for the type the value holds; those for
        // arrays and objects come back here for each element.
        std::visit([this, level](const auto& alternative) { write(alternative, level); },
                   value.data);
    }

    void write(std::nullptr_t, size_t) { put("null"); }

    void write(bool value, size_t) { put(value ? "true" : "false"); }

    void write(const JsonInteger& value, size_t)
    {
        if (value.negative)
            put('-');
        put(value.digits);
    }

    void write(double value, size_t)
    {
        // NaN and the infinities must be handled first, since the code below expects digits and an
        // exponent.
        if (std::isnan(value)) {
            put("NaN");
            return;
        }
        if (std::isinf(value)) {
            put(value < 0 ? "-Infinity" : "Infinity");
            return;
        }
        // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02".
        char buffer[32];
        const char* text_end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
        std::string_view text(buffer, static_cast<size_t>(text_end - buffer));
        const size_t e = text.find('e');
        int exponent = 0;
        // The plus sign is skipped because std::from_chars does not accept one; it does read a
        // minus.
        const char* exponent_start = buffer + e + 1 + (text[e + 1] == '+' ? 1 : 0);
        std::from_chars(exponent_start, text_end, exponent);
        // Exponents from -4 to 15 are written out in full: 0.0001 stays as it is and 1e15 gives
        // 1000000000000000.0, while 0.00001 gives 1e-05 and 1e16 gives 1e+16. The exponent makes
        // the latter two read back as doubles.
        if (exponent < -4 || exponent >= 16) {
            put(text);
            return;
        }
        std::string_view mantissa = text.substr(0, e);
        if (mantissa.front() == '-') {
            put('-');
            mantissa.remove_prefix(1);
        }
        // The significant digits without the point.
        char digits[24];
        size_t count = 0;
        for (const char c : mantissa)
            if (c != '.')
                digits[count++] = c;
        // For 0.00123 the digits are 123 and the exponent is -3, so two zeros follow the point.
        if (exponent < 0) {
            put("0.");
            fill(static_cast<size_t>(-exponent - 1), '0');
            put(std::string_view(digits, count));
            return;
        }
        // The number of digits before the point. With 123.45 it is 3, which splits 12345 into 123
        // and 45. With 1200.0 the digits are only 12, so two zeros are added, and the ".0" makes
        // the number read back as a double and not an integer.
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (count <= whole) {
            put(std::string_view(digits, count));
            fill(whole - count, '0');
            put(".0");
        } else {
            put(std::string_view(digits, whole));
            put('.');
            put(std::string_view(digits + whole, count - whole));
        }
    }

    void write(const std::string& value, size_t) { write_string(value); }

    void write(const JsonArray& elements, size_t level)
    {
        if (elements.empty()) {
            put("[]");
            return;
        }
        put('[');
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i > 0)
                put(',');
            new_line(level + 1);
            write(elements[i], level + 1);
        }
        new_line(level);
        put(']');
    }

    void write(const JsonObject& members, size_t level)
    {
        if (members.empty()) {
            put("{}");
            return;
        }
        put('{');
        for (size_t i = 0; i < members.size(); ++i) {
            if (i > 0)
                put(',');
            new_line(level + 1);
            write_string(members[i].first);
            put(": ");
            write(members[i].second, level + 1);
        }
        new_line(level);
        put('}');
    }

    void new_line(size_t level)
    {
        put('\n');
        fill(level * 4, ' ');
    }

    // Takes one UTF-16 unit; higher bits would be dropped, so write_string splits larger code
    // points first.
    void write_unicode_escape(char32_t unit)
    {
        const char escape[6] = {'\\',
                                'u',
                                hex_digits[(unit >> 12) & 0xF],
                                hex_digits[(unit >> 8) & 0xF],
                                hex_digits[(unit >> 4) & 0xF],
                                hex_digits[unit & 0xF]};
        put(std::string_view(escape, sizeof escape));
    }

    void write_string(std::string_view text)
    {
        put('"');
        const auto* s = reinterpret_cast<const unsigned char*>(text.data());
        const size_t n = text.size();
        size_t i = 0;
        while (i < n) {
            const size_t run = i;
            // Copies a run of characters that need no escape in one go. The condition must accept
            // just the bytes that printed_widths counts as one; 0x7F is left out and gets an
            // escape.
            while (i < n && s[i] >= 0x20 && s[i] < 0x7F && s[i] != '"' && s[i] != '\\')
                ++i;
            put(text.substr(run, i - run));
            if (i == n)
                break;
            const unsigned char c = s[i];
            if (c < 0x80) {
                write_ascii_escape(c);
                ++i;
                continue;
            }
            const char32_t cp = decode_utf8(s, n, i);
            if (cp > 0xFFFF) {
                // The reverse of the joining in parse_escape: for U+1F600 the remainder is 0xF600,
                // which gives D83D and DE00.
                write_unicode_escape(0xD800 + ((cp - 0x10000) >> 10));
                write_unicode_escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                // A lone surrogate comes out as its own escape, just as it may have been read.
                write_unicode_escape(cp);
            }
        }
        put('"');
    }

    void write_ascii_escape(unsigned char c)
    {
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        case '\b':
            put("\\b");
            break;
        case '\f':
            put("\\f");
            break;
        default:
            write_unicode_escape(c);
        }
    }

    // Decodes the sequence at s[i] and moves i past it. Surrogates in three-byte form are
    // accepted, as the parser stores lone surrogates that way.
    static char32_t decode_utf8(const unsigned char* s, size_t n, size_t& i)
    {
        const unsigned char lead = s[i];
        size_t length;
        char32_t cp;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so they
        // fall through to the error.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            // A lower second byte after E0 would be an overlong form of a code point below U+0800.
            // Likewise F0 needs at least 0x90, and F4 at most 0x8F to stay within U+10FFFF.
            if (lead == 0xE0)
                low = 0xA0;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            throw JsonError("a string is not valid UTF-8");
        }
        // The length is compared before the second byte is read, so a sequence cut off at the end
        // of the string throws instead of being read past.
        if (n - i < length || s[i + 1] < low || s[i + 1] > high)
            throw JsonError("a string is not valid UTF-8");
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                throw JsonError("a string is not valid UTF-8");
            cp = cp << 6 | (s[i + k] & 0x3F);
        }
        i += length;
        return cp;
    }

    // Writing goes straight into the text, allocated in full beforehand.
    void put(char c) { *at++ = c; }

    void put(std::string_view text)
    {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }

    void fill(size_t count, char c)
    {
        std::memset(at, c, count);
        at += count;
    }

    std::string out;
    // The next place to write inside `out`, which must not be resized between the two resizes in
    // take, or this pointer would dangle.
    char* at = nullptr;
};

} // namespace

JsonValue parse_json(std::string_view text)
{
    return Parser(text).parse_document();
}

// Throws JsonError when a string or a name is not valid UTF-8. The text ends with the value's last
// character, without a line break.
std::string print_json(const JsonValue& value)
{
    return Printer().take(value);
}
