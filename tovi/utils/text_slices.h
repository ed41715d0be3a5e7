#pragma once

#include <QStringView>

// Where the slice of `text` that starts at `from` ends, at most `length` characters on: just
// after the last line break within reach when there is one, else where no character is cut in
// two, neither a surrogate pair nor a CR LF (which a text document takes as one break). Inserted
// slice by slice, the text becomes the same document as inserted whole.
qsizetype slice_end(QStringView text, qsizetype from, qsizetype length);
