/*
 * Encodes and decodes Base64 through two lookup tables computed at compile time. The encoder takes
 * six bytes at a time, then three, then a padded tail. The decoder carries its group, padding and
 * unwritten bits from one feed() to the next, so a text may be cut anywhere; complete() is asked
 * after the last piece. The whole-text functions wrap one decoder and turn an incomplete text into
 * nothing.
 */
#include "utils/base64.h"

#include "utils/text_codec.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What a byte is to the decoder: its six bits (0 to 63), padding, or something to skip.
constexpr std::uint8_t padding_byte = 0x40;
// Both marks lie above the six data bits, so one mask tells them from a value.
constexpr std::uint8_t skipped_byte = 0x80;

constexpr std::array<std::uint8_t, 256> make_decode_table()
{
    std::array<std::uint8_t, 256> table{};
    table.fill(skipped_byte);
    for (std::uint8_t value = 0; value < 64; ++value)
        table[static_cast<unsigned char>(alphabet[value])] = value;
    table['='] = padding_byte;
    return table;
}

constexpr std::array<std::uint8_t, 256> decode_table = make_decode_table();

// The two characters of every 12-bit value, so encoding looks up half a group at a time.
constexpr std::array<std::array<char, 2>, 4096> make_pair_table()
{
    std::array<std::array<char, 2>, 4096> table{};
    // For example, 1232 is 19 * 64 + 16, which gives "TQ".
    for (size_t value = 0; value < 4096; ++value)
        table[value] = {alphabet[value >> 6], alphabet[value & 0x3F]};
    return table;
}

constexpr std::array<std::array<char, 2>, 4096> pair_table = make_pair_table();

} // namespace

std::string encode_base64(std::string_view bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // Four characters for each group of three bytes, begun or whole: 4 bytes give 8. Filling with
    // "=" up front means the tail needs to write only its data characters.
    std::string out((n + 2) / 3 * 4, '=');
    char* o = out.data();
    size_t i = 0;
    // Two groups at a time while they last, then one.
    for (; i + 6 <= n; i += 6, o += 8) {
        const std::uint64_t v = std::uint64_t(in[i]) << 40 | std::uint64_t(in[i + 1]) << 32 |
                                std::uint64_t(in[i + 2]) << 24 | std::uint64_t(in[i + 3]) << 16 |
                                std::uint64_t(in[i + 4]) << 8 | in[i + 5];
        // v holds 48 bits, so the top twelve need no mask to stay inside the table.
        std::memcpy(o, pair_table[v >> 36].data(), 2);
        std::memcpy(o + 2, pair_table[(v >> 24) & 0xFFF].data(), 2);
        std::memcpy(o + 4, pair_table[(v >> 12) & 0xFFF].data(), 2);
        std::memcpy(o + 6, pair_table[v & 0xFFF].data(), 2);
    }
    for (; i + 3 <= n; i += 3, o += 4) {
        const std::uint32_t v =
            std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
        std::memcpy(o, pair_table[v >> 12].data(), 2);
        std::memcpy(o + 2, pair_table[v & 0xFFF].data(), 2);
    }
    // One or two bytes are left. A lone "M" (77) gives v = 77 << 16, hence the values 19 and 16,
    // "TQ", and the last two characters stay "==".
    if (i < n) {
        const bool two = i + 1 < n;
        const std::uint32_t v =
            std::uint32_t(in[i]) << 16 | (two ? std::uint32_t(in[i + 1]) << 8 : 0);
        o[0] = alphabet[v >> 18];
        o[1] = alphabet[(v >> 12) & 0x3F];
        if (two)
            o[2] = alphabet[(v >> 6) & 0x3F];
    }
    return out;
}

void Base64Decoder::feed(std::string_view piece, std::string& out)
{
    if (ended)
        return;
    const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
    const size_t n = piece.size();
    const size_t start = out.size();
    // Room for the most this piece can complete, trimmed at the end. With six bits pending, three
    // characters complete 3 bytes, and 3 / 4 * 3 + 3 is 3.
    out.resize(start + n / 4 * 3 + 3);
    char* o = out.data() + start;
    size_t i = 0;
    while (i < n) {
        // Whole groups of four data characters, the common case, go at once.
        if (group == 0) {
            while (i + 4 <= n) {
                const std::uint8_t a = decode_table[in[i]], b = decode_table[in[i + 1]],
                                   c = decode_table[in[i + 2]], d = decode_table[in[i + 3]];
                // Anything but data sends this group to the slower path below, one character at a
                // time; whole groups resume once `group` is back at 0.
                if ((a | b | c | d) & (padding_byte | skipped_byte))
                    break;
                const std::uint32_t v =
                    std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | d;
                o[0] = static_cast<char>(v >> 16);
                o[1] = static_cast<char>(v >> 8);
                o[2] = static_cast<char>(v);
                o += 3;
                i += 4;
            }
            if (i == n)
                break;
        }
        const std::uint8_t value = decode_table[in[i++]];
        if (value == skipped_byte)
            continue;
        if (value == padding_byte) {
            // After two data characters it takes two "=" to reach 4, after three only one. With
            // fewer than two, `padding` is not even incremented and the "=" is skipped.
            if (group >= 2 && group + ++padding == 4) {
                ended = true;
                break;
            }
            continue;
        }
        padding = 0;
        bits = bits << 6 | value;
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            *o++ = static_cast<char>(bits >> pending);
            // Keeps only the unwritten bits, at most six, so the next shift cannot overflow. For
            // "TQ", 1232 >> 4 writes 77 ("M") and four bits remain.
            bits &= (1u << pending) - 1;
        }
        group = (group + 1) % 4;
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

bool Base64Decoder::complete() const
{
    // Padding ends the input with `group` still at 2 or 3, so `ended` has to count by itself. An
    // empty text is complete and decodes to an empty string.
    return ended || group == 0;
}

std::optional<std::string> decode_base64(std::string_view text)
{
    Base64Decoder decoder;
    std::string out;
    decoder.feed(text, out);
    if (!decoder.complete())
        return std::nullopt;
    return out;
}

std::optional<std::string> decode_base64_text(std::string_view text)
{
    std::optional<std::string> bytes = decode_base64(text);
    if (bytes && !is_valid_utf8(*bytes))
        return std::nullopt;
    return bytes;
}
