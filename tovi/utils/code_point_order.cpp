#include "utils/code_point_order.h"

#include <algorithm>

namespace {

// A UTF-16 code unit moved so that surrogates (characters beyond U+FFFF) rank above
// U+E000..U+FFFF, as the code points they stand for do.
char16_t code_point_rank(char16_t unit)
{
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? static_cast<char16_t>(unit - 0x800)
                          : static_cast<char16_t>(unit + 0x2000);
}

} // namespace

bool code_point_less(const QString& left, const QString& right)
{
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    if (r == right.end())
        return false;
    if (l == left.end())
        return true;
    return code_point_rank(l->unicode()) < code_point_rank(r->unicode());
}

QStringList distinct_sorted_by_code_point(QStringList values)
{
    std::sort(values.begin(), values.end(), code_point_less);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}
