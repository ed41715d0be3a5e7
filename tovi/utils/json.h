#pragma once

#include "utils/job_progress.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A JSON reader and writer with the program's own rules: any top-level value, NaN and
// +/-Infinity, lone-surrogate escapes kept, exact integers up to 4300 digits, and the
// four-space, ASCII-only text layout used by the formatter and the snippet export.

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arrays and objects may nest this deep; a deeper document is refused. The parser, the printer
// and the destructor of JsonValue recurse once per level, so this bounds their stack use.
inline constexpr int json_max_depth = 1000;

// An integer without fraction or exponent longer than this (sign not counted) is refused.
inline constexpr size_t json_max_integer_digits = 4300;

// The formatter shows no text longer than this (64 MiB): held as UTF-16 and laid out in a text
// box, it already takes over a gigabyte, and deep nesting makes a small document print gigabytes.
inline constexpr size_t json_format_limit = size_t{64} << 20;

// An integer of any size, kept as its decimal digits (no sign, no leading zeros; "0" for zero).
// Zero is never negative.
struct JsonInteger {
    bool negative = false;
    std::string digits;
};

struct JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;
// A vector of a type declared here and completed below: a std::pair of a still incomplete
// JsonValue inside the variant would have to be complete at once, which not every library allows.
using JsonObject = std::vector<JsonMember>;

struct JsonValue {
    // Strings are UTF-8; an escaped lone surrogate is kept as its three-byte generalized UTF-8
    // form so it prints back as the same escape.
    std::variant<std::nullptr_t, bool, JsonInteger, double, std::string, JsonArray, JsonObject>
        data;
};

// One name and value of an object, used like a std::pair.
struct JsonMember {
    JsonMember() = default;
    JsonMember(std::string name, JsonValue value) : first(std::move(name)), second(std::move(value))
    {
    }

    std::string first;
    JsonValue second;
};

// Parses exactly one JSON value from UTF-8 text. Throws JsonError with a description that
// names the position of the fault, and JobCancelled within a millisecond or so once `stop` is
// cancelled.
JsonValue parse_json(std::string_view text, const JobProgress* stop = nullptr);

// Reads a text as parse_json does and, when its value is an array, hands each element to
// `element` as soon as it is read, so that a long array is never held whole; an exception from
// `element` ends the reading. Returns false, having called nothing, when the value is not an
// array. Throws JsonError like parse_json, after the elements before the fault were handed on.
bool parse_json_array(std::string_view text, const std::function<void(JsonValue&&)>& element);
// The same, also giving each element the offset in `text` just past it, for progress.
bool parse_json_array(std::string_view text,
                      const std::function<void(JsonValue&&, size_t end)>& element);

// Writes `value` in the program's JSON text layout: pure ASCII, four-space indentation,
// no line break after the last character. Throws JsonError when a string is not valid UTF-8,
// and JobCancelled once `stop` is cancelled.
std::string print_json(const JsonValue& value, const JobProgress* stop = nullptr);

// An upper bound of the length of print_json(value), found without printing: callers decide from
// it whether the text is worth making. The printer allocates exactly this much up front.
size_t json_printed_size_bound(const JsonValue& value);
