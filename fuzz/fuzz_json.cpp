// The JSON reader and printer on any text: what the reader accepts, the printer prints without
// failing, within the size bound the formatter checks, and the print reads back as the same value.

#include "utils/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool same(const JsonValue& a, const JsonValue& b);

bool same_members(const JsonObject& a, const JsonObject& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || !same(a[i].second, b[i].second))
            return false;
    return true;
}

bool same(const JsonValue& a, const JsonValue& b)
{
    if (a.data.index() != b.data.index())
        return false;
    if (const auto* x = std::get_if<double>(&a.data)) {
        // Bit for bit, so that -0.0 and every NaN count.
        const double y = std::get<double>(b.data);
        return std::memcmp(x, &y, sizeof y) == 0 || (*x != *x && y != y);
    }
    if (const auto* x = std::get_if<JsonInteger>(&a.data)) {
        const auto& y = std::get<JsonInteger>(b.data);
        return x->negative == y.negative && x->digits == y.digits;
    }
    if (const auto* x = std::get_if<JsonArray>(&a.data)) {
        const auto& y = std::get<JsonArray>(b.data);
        if (x->size() != y.size())
            return false;
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!same((*x)[i], y[i]))
                return false;
        return true;
    }
    if (const auto* x = std::get_if<JsonObject>(&a.data))
        return same_members(*x, std::get<JsonObject>(b.data));
    if (const auto* x = std::get_if<bool>(&a.data))
        return *x == std::get<bool>(b.data);
    if (const auto* x = std::get_if<std::string>(&a.data))
        return *x == std::get<std::string>(b.data);
    return true; // both null
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    JsonValue value;
    try {
        value = parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonError&) {
        return 0;
    }
    // The formatter prints only what the bound lets through, and the print must keep to it.
    const std::size_t bound = json_printed_size_bound(value);
    if (bound > json_format_limit)
        return 0;
    // Neither may throw for a value the reader made.
    const std::string printed = print_json(value);
    if (printed.size() > bound || !same(parse_json(printed), value))
        std::abort();
    return 0;
}
