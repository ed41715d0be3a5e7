#pragma once

#include <string>
#include <string_view>

// The JSON reader's scalar conversions, apart from its grammar.

// Encodes a code point as UTF-8; a surrogate gets the three-byte form like any other BMP point,
// so an escaped lone surrogate survives a round trip.
void append_json_utf8(std::string& out, char32_t cp);

// The value of a hexadecimal digit, or -1 for any other character.
int json_hex_value(char c);

// The value of a decimal number that std::from_chars found beyond double's range: infinity when
// its first significant digit stands at or above the units place, else zero; with its sign.
double json_out_of_range_double(std::string_view number);
