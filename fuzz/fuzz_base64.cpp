// The lenient Base64 decoder on any bytes: it never fails on its own, a text decodes alike whole
// and in two pieces, and what it decodes encodes and decodes back to the same bytes.

#include "utils/base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> whole = decode_base64(text);

    Base64Decoder decoder;
    std::string pieces;
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    decoder.feed(text.substr(0, cut), pieces);
    decoder.feed(text.substr(cut), pieces);
    if (decoder.complete() != whole.has_value() || (whole && pieces != *whole))
        std::abort();

    if (whole && decode_base64(encode_base64(*whole)) != whole)
        std::abort();

    const std::optional<std::string> as_text = decode_base64_text(text);
    if (as_text && as_text != whole)
        std::abort();
    return 0;
}
