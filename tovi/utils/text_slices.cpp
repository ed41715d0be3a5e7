/*
 * Picks the points at which a long text can be cut for insertion piece by piece.
 */
#include "utils/text_slices.h"

#include <algorithm>

qsizetype slice_end(QStringView text, qsizetype from, qsizetype length)
{
    // At least two units, so that stepping back by one at the end still leaves a slice that is not
    // empty.
    const qsizetype end = std::min(text.size(), from + std::max<qsizetype>(length, 2));
    if (end == text.size())
        return end;
    const qsizetype last_break = text.sliced(from, end - from).lastIndexOf(u'\n');
    if (last_break >= 0)
        return from + last_break + 1;
    const QChar before = text[end - 1];
    const QChar after = text[end];
    const bool cuts =
        (before.isHighSurrogate() && after.isLowSurrogate()) || (before == u'\r' && after == u'\n');
    return cuts ? end - 1 : end;
}
