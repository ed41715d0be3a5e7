/*
 * Does the arithmetic behind JSON escapes and numbers, in functions without shared state that rely
 * on the caller to have checked the grammar.
 */
#include "utils/json_scalars.h"

#include <algorithm>
#include <limits>

// Expects cp to be at most 0x10FFFF and does not check it. U+00E9 takes the two-byte form: 0xC0 |
// 3 and 0x80 | 0x29 give C3 A9.
void append_json_utf8(std::string& out, char32_t cp)
{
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

int json_hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Needs a nonzero digit in the mantissa and at least one digit in a written exponent.
double json_out_of_range_double(std::string_view number)
{
    const bool negative = number.front() == '-';
    if (negative)
        number.remove_prefix(1);
    const size_t exponent_at = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponent_at);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    // In "0.001e-400" the point is at 1 and the digit at 4, so the magnitude is -3, then -403 with
    // the exponent: zero. In "123.4e400" it is 3 - 0 - 1 = 2, then 402: infinity.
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
        // The cap also keeps value * 10 within long long, however many digits follow.
        for (const char c : exponent)
            value = std::min(value * 10 + (c - '0'), 1'000'000'000LL);
        magnitude += exponent_negative ? -value : value;
    }
    const double result = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}
