#pragma once

#include <optional>
#include <string>
#include <string_view>

// Standard Base64 (RFC 4648): the alphabet A-Z a-z 0-9 + /, padded with "=" to a multiple of
// four characters, no line breaks.
std::string encode_base64(std::string_view bytes);

// Decodes leniently: bytes outside the alphabet are skipped, an "=" counts as padding only after
// the second or third data character of a group, and completed padding ends the input (whatever
// follows is ignored). Bits that do not fill a last byte are dropped. Returns nothing when the
// text ends inside a group: after a single data character, or after two or three unpadded.
std::optional<std::string> decode_base64(std::string_view text);

// decode_base64 for text: nothing also when the decoded bytes are not well-formed UTF-8.
std::optional<std::string> decode_base64_text(std::string_view text);
