#pragma once

#include <QStringView>

// Where the slice of `text` that starts at `from` ends, at most `length` characters on: just
// after the last line break within reach when there is one, else where no character is cut in
// two, neither a surrogate pair nor a CR LF (which a text document takes as one break). Inserted
// slice by slice, the text becomes the same document as inserted whole.
qsizetype slice_end(QStringView text, qsizetype from, qsizetype length);

// Whether `unit` of a text document's raw text (QTextDocument::toRawText) stands for a line break:
// the break between two paragraphs, or an edge of a frame such as a pasted table.
constexpr bool breaks_line(char16_t unit)
{
    return unit == QChar::ParagraphSeparator || unit == 0xfdd0 || unit == 0xfdd1;
}
