#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Standard Base64 (RFC 4648): the alphabet A-Z a-z 0-9 + /, padded with "=" to a multiple of
// four characters, no line breaks. Pieces of a multiple of three bytes encode to pieces of the
// whole encoding.
std::string encode_base64(std::string_view bytes);

// Lenient Base64 decoding of a text that may arrive in pieces. Bytes outside the alphabet are
// skipped; an "=" counts as padding only after the second or third data character of a group,
// and completed padding ends the input (whatever follows is ignored). Bits that do not fill a
// last byte are dropped.
class Base64Decoder {
public:
    // Appends to `out` the bytes that `piece` completes.
    void feed(std::string_view piece, std::string& out);

    // False when the text fed so far stops inside a group: after a single data character, or
    // after two or three without their padding.
    bool complete() const;

private:
    int group = 0;          // data characters in the current group
    int padding = 0;        // "=" counted since the last data character
    std::uint32_t bits = 0; // bits not yet written
    int pending = 0;        // how many
    bool ended = false;     // padding has ended the input
};

// Decodes a whole text as Base64Decoder does; nothing when it is not complete.
std::optional<std::string> decode_base64(std::string_view text);

// decode_base64 for text: nothing also when the decoded bytes are not well-formed UTF-8.
std::optional<std::string> decode_base64_text(std::string_view text);
