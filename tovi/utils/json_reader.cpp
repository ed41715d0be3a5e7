/*
 * Parses JSON text by recursive descent straight over the caller's characters and builds JsonValue
 * trees. One cursor, pos, is shared by the reading methods: each finds it on the first character
 * of its construct and leaves it just past the last. Errors are thrown as JsonError with the
 * cursor's place, so some methods move the cursor back before they fail. An outermost array can
 * instead be handed to a callback element by element, so that it is never held whole. A Parser
 * reads one document and is then spent.
 */
#include "utils/json.h"
#include "utils/json_scalars.h"
#include "utils/text_codec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>

namespace {

// Objects up to this size find a repeated name by a linear scan; larger ones build an index.
constexpr size_t linear_lookup_limit = 16;

// Evaluated at compile time, so the string loop pays one table lookup per byte. Bytes below 0x20
// stay false, since JSON forbids raw control characters in strings; 0x80 to 0xFF are true here and
// get their UTF-8 check in parse_string().
constexpr std::array<bool, 256> make_plain_string_bytes()
{
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 256; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}

// Bytes that a string holds as themselves in JSON source text.
constexpr std::array<bool, 256> plain_string_bytes = make_plain_string_bytes();

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

class Parser {
public:
    // Keeps pointers into `text` and copies nothing, so the characters must outlive the parser.
    // With a null `stop` the reading runs through without checks.
    explicit Parser(std::string_view text, const JobProgress* stop = nullptr)
        : begin(text.data()), pos(text.data()), end(text.data() + text.size()), stop(stop)
    {
    }

    // How far the reading has come.
    size_t offset() const { return static_cast<size_t>(pos - begin); }

    JsonValue parse_document()
    {
        skip_whitespace();
        JsonValue value = parse_value(0);
        expect_end();
        return value;
    }

    // False means valid JSON of another kind: the document is then parsed for its errors alone and
    // its value dropped. Since elements are handed over as they are read, the callback may have
    // received some of them before a later error throws.
    template <typename Element> bool parse_array_elements(const Element& element)
    {
        skip_whitespace();
        if (pos == end || *pos != '[') {
            parse_document();
            return false;
        }
        // Depth 1 is what parse_value(0) gives an outermost array, so the nesting limit is the
        // same on both routes.
        read_elements(1, element);
        expect_end();
        return true;
    }

private:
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

    void expect_end()
    {
        skip_whitespace();
        if (pos != end)
            fail("unexpected text after the value");
    }

    void skip_whitespace()
    {
        while (pos != end && (*pos == ' ' || *pos == '\n' || *pos == '\r' || *pos == '\t'))
            ++pos;
    }

    bool consume_word(std::string_view word)
    {
        // The length comes first so that memcmp() never reads past the end. A mismatch leaves pos
        // alone, and the error then points at the word's start. What follows the word is not
        // looked at: in "nullx" the x is left for the next check to reject.
        if (static_cast<size_t>(end - pos) < word.size() ||
            std::memcmp(pos, word.data(), word.size()) != 0)
            return false;
        pos += word.size();
        return true;
    }

    JsonValue parse_value(int depth)
    {
        // Counts scalars and containers alike over the whole document, so the check comes at a
        // steady pace however the values are nested.
        if (stop && ++values % job_check_interval == 0)
            stop->check();
        if (pos == end)
            fail("expected a value");
        // The first character settles the kind. A word that begins right but does not match breaks
        // out to the common error at the end.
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
        // NaN, Infinity and -Infinity are not in the JSON standard but are accepted; the negative
        // one is read in parse_number(), as it starts with a minus.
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

    // Called with pos on the opening bracket, which `depth` already counts: json_max_depth nested
    // brackets pass and one more fails. The limit bounds the recursion through parse_value(),
    // which a long run of '[' could otherwise drive until the call stack is used up.
    void enter(int depth)
    {
        if (depth > json_max_depth)
            fail("arrays and objects nest too deeply");
        ++pos;
        skip_whitespace();
    }

    // After an element: true when another follows, false at the closing bracket.
    bool next_element(char closing)
    {
        // A trailing comma is not accepted: after the comma the caller goes on to read an element,
        // so "[1,]" fails with "expected a value" and an object fails for want of a name.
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

    // Reads the array that starts at pos, handing each element to `element`.
    template <typename Element> void read_elements(int depth, const Element& element)
    {
        enter(depth);
        // The empty array must be settled here, because the loop below reads a value before it
        // looks for a bracket.
        if (pos != end && *pos == ']') {
            ++pos;
            return;
        }
        do
            element(parse_value(depth));
        while (next_element(']'));
    }

    JsonValue parse_array(int depth)
    {
        JsonArray elements;
        read_elements(depth,
                      [&elements](JsonValue&& value) { elements.push_back(std::move(value)); });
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
        // Entries below `first` belong to enclosing objects still being read. Plain positions are
        // kept instead of iterators, because nested objects push onto the same stack and may make
        // it reallocate.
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
            // Must come before the lookup: a nested object puts its own members on the stack and
            // takes them off before it returns, so afterwards everything from `first` on belongs
            // to this object again.
            JsonValue value = parse_value(depth);
            // A repeated name keeps its first position and takes the last value.
            const size_t count = member_stack.size() - first;
            std::optional<size_t> existing;
            if (count < linear_lookup_limit) {
                for (size_t i = first; i < member_stack.size(); ++i) {
                    if (member_stack[i].first == name) {
                        existing = i;
                        break;
                    }
                }
            } else {
                // The index is filled once, when 16 members are stored and a further one arrives.
                // From then on try_emplace() does both jobs: it finds an earlier member of that
                // name or records the position where the new one is about to be pushed.
                if (index.empty())
                    for (size_t i = first; i < member_stack.size(); ++i)
                        index.emplace(member_stack[i].first, i);
                const auto [it, inserted] = index.try_emplace(name, member_stack.size());
                if (!inserted)
                    existing = it->second;
            }
            // For {"a":1,"b":2,"a":3} this yields a = 3 followed by b = 2.
            if (existing)
                member_stack[*existing].second = std::move(value);
            else
                member_stack.emplace_back(std::move(name), std::move(value));
        } while (next_element('}'));
        const auto begin_at = member_stack.begin() + static_cast<std::ptrdiff_t>(first);
        JsonObject members(std::make_move_iterator(begin_at),
                           std::make_move_iterator(member_stack.end()));
        // Drops the moved-from entries, which leaves the stack as the enclosing object had it. The
        // capacity remains for later objects.
        member_stack.erase(begin_at, member_stack.end());
        return JsonValue{std::move(members)};
    }

    // Moves pos only after all four digits are found good, so an error points at the first of
    // them. The digits 00e9 give 0xE9.
    char32_t parse_hex4()
    {
        if (end - pos < 4)
            fail("expected four hexadecimal digits");
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = json_hex_value(pos[i]);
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
            // Back onto the unknown letter, so that the error names its place.
            --pos;
            fail("unknown escape");
        }
        char32_t cp = parse_hex4();
        if (cp >= 0xD800 && cp < 0xDC00 && end - pos >= 6 && pos[0] == '\\' && pos[1] == 'u') {
            // If the second escape is no low surrogate, pos returns to its backslash and
            // parse_string() reads it afresh, so it can still begin a pair of its own.
            const char* after_high = pos;
            pos += 2;
            const char32_t low = parse_hex4();
            if (low >= 0xDC00 && low < 0xE000)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
                pos = after_high;
        }
        append_json_utf8(out, cp);
    }

    // Starts on the opening quote and ends just past the closing one. Plain bytes are copied a run
    // at a time; only the byte that ends a run is looked at singly.
    std::string parse_string()
    {
        ++pos;
        std::string out;
        for (;;) {
            const char* run = pos;
            // Gathers the bits of the run: if the top one stays clear, the run is ASCII and needs
            // no validation. Checking run by run is enough, because a run ends at an ASCII byte or
            // at the end of the text, and neither can stand inside a well-formed multi-byte
            // sequence.
            unsigned char high_bits = 0;
            while (pos != end && plain_string_bytes[static_cast<unsigned char>(*pos)]) {
                high_bits |= static_cast<unsigned char>(*pos);
                ++pos;
            }
            const std::string_view chunk(run, static_cast<size_t>(pos - run));
            if ((high_bits & 0x80) && !is_valid_utf8(chunk)) {
                // The error points at the start of the run, not at the offending byte.
                pos = run;
                fail("invalid UTF-8 in a string");
            }
            out.append(chunk);
            if (pos == end)
                fail("unterminated string");
            const char c = *pos++;
            if (c == '"')
                return out;
            if (c != '\\') {
                // Only bytes below 0x20 get this far, as the table marks everything else but the
                // quote and the backslash as plain.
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

    // Walks the number by the JSON grammar first and converts afterwards. Integers keep their
    // digits as text, so no precision is lost; a fraction or an exponent makes a double, even for
    // 1e2.
    JsonValue parse_number()
    {
        const char* start = pos;
        const bool negative = *pos == '-';
        if (negative) {
            ++pos;
            if (consume_word("Infinity"))
                return JsonValue{-std::numeric_limits<double>::infinity()};
        }
        const char* integer_start = pos;
        // A leading zero is the whole integer part: "012" is read as 0, and the 1 after it is
        // rejected by whichever check comes next.
        if (pos != end && *pos == '0')
            ++pos;
        else
            expect_digits("expected a digit");
        const char* integer_end = pos;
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
            const size_t count = static_cast<size_t>(integer_end - integer_start);
            // The minus sign does not count towards the limit.
            if (count > json_max_integer_digits) {
                pos = start;
                fail("integer has too many digits");
            }
            // "-0" loses its sign and becomes the integer 0, while "-0.0" is converted as a double
            // and keeps it.
            const bool zero = *integer_start == '0';
            return JsonValue{JsonInteger{negative && !zero, std::string(integer_start, count)}};
        }
        double value = 0;
        // from_chars() ignores the locale and takes the leading minus itself. It reports overflow
        // and underflow by the same error and leaves `value` untouched, so the text decides
        // between them: 1e400 becomes infinity and 1e-400 becomes zero.
        const auto result = std::from_chars(start, pos, value);
        if (result.ec == std::errc::result_out_of_range)
            value =
                json_out_of_range_double(std::string_view(start, static_cast<size_t>(pos - start)));
        return JsonValue{value};
    }

    const char* begin;
    // The next unread character; stays between begin and end, and may equal end, so it is compared
    // with end before it is read.
    const char* pos;
    const char* end;
    const JobProgress* stop;
    size_t values = 0; // read so far, to look at `stop` now and then
    // Shared by nested parse_object() calls, where the innermost open object owns the tail.
    JsonObject member_stack;
};

} // namespace

JsonValue parse_json(std::string_view text, const JobProgress* stop)
{
    return Parser(text, stop).parse_document();
}

// An exception thrown by `element` ends the reading and reaches the caller.
bool parse_json_array(std::string_view text, const std::function<void(JsonValue&&)>& element)
{
    return Parser(text).parse_array_elements(element);
}

bool parse_json_array(std::string_view text,
                      const std::function<void(JsonValue&&, size_t end)>& element)
{
    // The callback runs when pos stands just past the element, before any blank or comma: for "[1,
    // 22]" the reported ends are 2 and 6.
    Parser parser(text);
    return parser.parse_array_elements(
        [&](JsonValue&& value) { element(std::move(value), parser.offset()); });
}
