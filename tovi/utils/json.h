#pragma once

#include <cstddef>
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

// An integer of any size, kept as its decimal digits (no sign, no leading zeros; "0" for zero).
// Zero is never negative.
struct JsonInteger {
    bool negative = false;
    std::string digits;
};

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonMember = std::pair<std::string, JsonValue>;
using JsonObject = std::vector<JsonMember>;

struct JsonValue {
    // Strings are UTF-8; an escaped lone surrogate is kept as its three-byte generalized UTF-8
    // form so it prints back as the same escape.
    std::variant<std::nullptr_t, bool, JsonInteger, double, std::string, JsonArray, JsonObject>
        data;
};

// Parses exactly one JSON value from UTF-8 text. Throws JsonError with a description that
// names the position of the fault.
JsonValue parse_json(std::string_view text);

// Writes `value` in the program's JSON text layout: pure ASCII, four-space indentation,
// no line break after the last character.
std::string print_json(const JsonValue& value);
