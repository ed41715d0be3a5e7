/*
 * Turns a JsonValue tree into text in two passes over the same structure. The first adds up an
 * upper bound of the length, and the second writes characters through a bare pointer into a string
 * already resized to that bound. The writer makes no capacity checks, so the sizing rules and the
 * writing rules must change together: output wider than its estimate would run past the buffer.
 * Both passes recurse once per nesting level. The public size query runs the first pass alone.
 */
#include "utils/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// The longest text of a double, e.g. -2.2250738585072014e-308.
constexpr size_t max_double_width = 24;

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
    // Must follow the loop, since it lowers the 6 given to these control characters and raises the
    // 1 given to the quote and backslash. The list has to match the short escapes in
    // write_ascii_escape.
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
    return std::visit(
        [level](const auto& alternative) -> size_t {
            using Alternative = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<Alternative, JsonInteger>) {
                // The extra character is room for a minus sign, counted even when the number is
                // positive.
                return alternative.digits.size() + 1;
            } else if constexpr (std::is_same_v<Alternative, std::string>) {
                return printed_string_size(alternative);
            } else if constexpr (std::is_same_v<Alternative, JsonArray>) {
                // Brackets and the closing line, then per element a line break, indentation
                // and a comma.
                size_t size = 3 + level * 4;
                // For [1, 2] at level 0 the sum is 3 + 2 * (2 + 4 + 2) = 19, while 16 characters
                // are printed: the last element has no comma and neither number has a sign.
                for (const JsonValue& element : alternative)
                    size += 2 + (level + 1) * 4 + printed_size_bound(element, level + 1);
                return size;
            } else if constexpr (std::is_same_v<Alternative, JsonObject>) {
                size_t size = 3 + level * 4;
                // Two more than for an array element, for the colon and space after the name.
                for (const auto& [name, element] : alternative)
                    size += 4 + (level + 1) * 4 + printed_string_size(name) +
                            printed_size_bound(element, level + 1);
                return size;
            } else if constexpr (std::is_same_v<Alternative, double>) {
                // Also covers the fixed notation: its longest case is a sign, "0.", three zeros
                // and 17 digits, 23 characters.
                return max_double_width;
            } else if constexpr (std::is_same_v<Alternative, bool>) {
                return alternative ? 4 : 5;
            } else {
                return 4; // null
            }
        },
        value.data);
}

class Printer {
public:
    explicit Printer(const JobProgress* stop) : stop(stop) {}

    std::string take(const JsonValue& value)
    {
        // The bound must come from the same value that is written next, and `out` must not be
        // resized while writing, because `at` points into its buffer. The second resize cuts off
        // the unused tail.
        out.resize(printed_size_bound(value, 0));
        at = out.data();
        write(value, 0);
        out.resize(static_cast<size_t>(at - out.data()));
        // `out` is a member, so without the move the whole text would be copied.
        return std::move(out);
    }

private:
    void write(const JsonValue& value, size_t level)
    {
        // Nested elements come back through this overload, so the count covers the whole tree and
        // the check also runs deep inside a long array.
        if (stop && ++values % job_check_interval == 0)
            stop->check();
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
        // NaN and infinities must leave here, because to_chars gives them no exponent part for the
        // code below to find.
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
        // from_chars accepts a minus sign but not a plus, so the plus is skipped first.
        const char* exponent_start = buffer + e + 1 + (text[e + 1] == '+' ? 1 : 0);
        std::from_chars(exponent_start, text_end, exponent);
        // Outside this range the scientific text is used as it is: 1e16 prints as 1e+16, while
        // 1e15 continues below and prints as 1000000000000000.0.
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
        // For 1.2e-04 the digits are "12" and the exponent is -4, so three zeros follow the point:
        // 0.00012.
        if (exponent < 0) {
            put("0.");
            fill(static_cast<size_t>(-exponent - 1), '0');
            put(std::string_view(digits, count));
            return;
        }
        // The number of digits before the point. 1e+02 has one digit and needs three, giving
        // 100.0, and 1.2345e+03 is split after four, giving 1234.5. The ".0" keeps a whole double
        // distinct from an integer when read back.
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
        // The closing bracket stands at the indentation of the line that opened it, one level less
        // than the elements.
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
            // Printable ASCII is copied as one block, and the loop stops only at a byte that needs
            // an escape. The run may be empty, as when two escapes follow each other.
            const size_t run = i;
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
                write_unicode_escape(0xD800 + ((cp - 0x10000) >> 10));
                write_unicode_escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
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
        // Narrowed below for E0 and F0 to refuse overlong forms, and for F4 to refuse values above
        // U+10FFFF. ED is not narrowed, which lets surrogates through: ED A0 80 decodes to 0xD800.
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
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
        // The length test has to come first, as it keeps the reads of s[i + 1] and later bytes
        // inside the text. A failure throws before anything of this sequence is written, so the
        // width table need not be right for invalid bytes.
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
        // No bounds check here or in the other two writers; the room comes from
        // printed_size_bound.
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }

    void fill(size_t count, char c)
    {
        std::memset(at, c, count);
        at += count;
    }

    const JobProgress* stop;
    size_t values = 0; // written so far, to look at `stop` now and then
    std::string out;
    char* at = nullptr;
};

} // namespace

std::string print_json(const JsonValue& value, const JobProgress* stop)
{
    return Printer(stop).take(value);
}

size_t json_printed_size_bound(const JsonValue& value)
{
    // Level 0 matches the level at which printing starts, so the result equals the size allocated
    // by print_json. It does not check the strings, so a value with invalid UTF-8 gets a number
    // here but makes print_json throw.
    return printed_size_bound(value, 0);
}
