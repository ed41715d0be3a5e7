#include "ui/pages/tool_text_box.h"

#include "ui/pages/code_tab_stops.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// While it lives, the document lays out nothing: Qt's document layout skips all work on a null
// page size. Restoring the size lays out a screenful at once and the rest in the background.
class LayoutPause {
public:
    explicit LayoutPause(QTextDocument* document)
        : document(document), page_size(document->pageSize())
    {
        document->setPageSize(QSizeF(0, 0));
    }
    ~LayoutPause() { document->setPageSize(page_size); }
    LayoutPause(const LayoutPause&) = delete;
    LayoutPause& operator=(const LayoutPause&) = delete;

private:
    QTextDocument* document;
    QSizeF page_size;
};

// Keeps the vertical scroll bar shown while it lives. Shown before a large text arrives, it
// spares the layout of all of it again at the narrower width; a text that turns out to fit
// gives the room back afterwards.
class ScrollBarHold {
public:
    explicit ScrollBarHold(QTextEdit* box) : box(box), policy(box->verticalScrollBarPolicy())
    {
        if (policy == Qt::ScrollBarAsNeeded)
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    ~ScrollBarHold() { box->setVerticalScrollBarPolicy(policy); }
    ScrollBarHold(const ScrollBarHold&) = delete;
    ScrollBarHold& operator=(const ScrollBarHold&) = delete;

private:
    QTextEdit* box;
    Qt::ScrollBarPolicy policy;
};

} // namespace

// The default wrapping looks for word boundaries first and takes quadratic time on a long run
// without any, such as Base64 or a line of brackets. Without shaping where the script does not
// need it (Latin letters, digits, punctuation), a long line lays out about twice as fast.
ToolTextBox::ToolTextBox()
{
    setWordWrapMode(QTextOption::WrapAnywhere);
    // Only the strategy is set, so the box still follows the application's font.
    QFont font;
    font.setStyleStrategy(QFont::PreferNoShaping);
    setFont(font);
    keep_code_tab_stops(this, CodeFont::view);
}

template <typename Edit> void ToolTextBox::edit_with_one_layout(Edit edit)
{
    // A hidden box is laid out only when it is shown.
    if (!isVisible()) {
        edit();
        return;
    }
    const ScrollBarHold bar(this);
    const LayoutPause pause(document());
    edit();
}

void ToolTextBox::replace_text_undoably(const QString& text)
{
    edit_with_one_layout([this, &text] {
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setBlockCharFormat(QTextCharFormat());
        cursor.insertText(text, QTextCharFormat());
        cursor.endEditBlock();
    });
}

// QTextEdit::setPlainText also applies the insertion format to all of the text, which on a
// Base64 line of megabytes takes four times the time and twice the memory of the document's
// own replacement.
void ToolTextBox::show_text(const QString& text)
{
    edit_with_one_layout([this, &text] { document()->setPlainText(text); });
}

// Paste, drop and middle-click all arrive here. Qt brings the cursor into view while the layout
// is paused, so it is done again once the text is laid out.
void ToolTextBox::insertFromMimeData(const QMimeData* source)
{
    edit_with_one_layout([this, source] { QTextEdit::insertFromMimeData(source); });
    ensureCursorVisible();
}
