#include "ui/pages/tool_text_box.h"

#include "ui/pages/code_tab_stops.h"
#include "views/long_line_layout.h"

#include <QAbstractUndoItem>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <set>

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

// Characters an edit may change before undoing or redoing it pauses the layout: Qt lays out a
// change of this size again within a frame.
constexpr int large_change = 16384;

// The cursor moves the box makes itself in a long paragraph.
struct LineMove {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation operation;
    bool page;
    QTextCursor::MoveMode mode;
};
constexpr LineMove line_moves[] = {
    {QKeySequence::MoveToPreviousLine, QTextCursor::Up, false, QTextCursor::MoveAnchor},
    {QKeySequence::SelectPreviousLine, QTextCursor::Up, false, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextLine, QTextCursor::Down, false, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextLine, QTextCursor::Down, false, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToPreviousPage, QTextCursor::Up, true, QTextCursor::MoveAnchor},
    {QKeySequence::SelectPreviousPage, QTextCursor::Up, true, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextPage, QTextCursor::Down, true, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextPage, QTextCursor::Down, true, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, false, QTextCursor::MoveAnchor},
    {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, false, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, false, QTextCursor::MoveAnchor},
    {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, false, QTextCursor::KeepAnchor},
};

// The undo steps of a document (counted as QTextDocument::availableUndoSteps() right after each)
// that changed more text than a layout of it takes within a frame. Only undoing or redoing one
// of them pauses the layout: a pause lays out the whole document again, seconds for a formatted
// megabyte, which a one-letter undo must not cost. Kept with the document, as the box may show
// several in turn.
class LargeSteps : public QObject {
public:
    explicit LargeSteps(QTextDocument* document) : QObject(document) { setObjectName(name()); }
    std::set<int> steps;

    static std::set<int>& of(QTextDocument* document)
    {
        // Found by name: without a meta-object of its own, a cast would take any child for one.
        auto* found = document->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly);
        return (found != nullptr ? static_cast<LargeSteps*>(found) : new LargeSteps(document))
            ->steps;
    }

private:
    static QString name() { return QStringLiteral("large_undo_steps"); }
};

// The two documents of a streamed result and the one it replaced, of which the box shows one
// and this holds the other.
struct SwappedPair {
    ToolTextBox* box;
    std::unique_ptr<QTextDocument> hidden;
};

// The undo step between them: in the result's undo stack, undoing it shows the replaced text
// (`back`); in the replaced text's, redoing it shows the result. The other document's own step
// then moves past its half silently, so that undo and redo go on from there. Once either half
// is gone, the hidden document can never be shown again and goes too.
class DocumentSwap : public QAbstractUndoItem {
public:
    DocumentSwap(std::shared_ptr<SwappedPair> pair, bool back) : pair(std::move(pair)), back(back)
    {
    }
    ~DocumentSwap() override { pair->hidden.reset(); }
    DocumentSwap(const DocumentSwap&) = delete;
    DocumentSwap& operator=(const DocumentSwap&) = delete;

    void undo() override
    {
        if (back)
            swap(qOverload<>(&QTextDocument::undo));
    }
    void redo() override
    {
        if (!back)
            swap(qOverload<>(&QTextDocument::redo));
    }

private:
    void swap(void (QTextDocument::*step)())
    {
        QTextDocument* other = pair->hidden.get();
        pair->box->swap_documents(pair->hidden);
        (other->*step)();
    }

    std::shared_ptr<SwappedPair> pair;
    bool back;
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
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { update_steady_cursor(); });
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) { note_change(removed, added); });
}

// The shown document carries the box's font and tab stops, which may have changed while it was
// hidden.
void ToolTextBox::show_document(QTextDocument* shown)
{
    if (shown->defaultFont() != document()->defaultFont())
        shown->setDefaultFont(document()->defaultFont());
    if (shown->defaultTextOption().tabStopDistance() !=
        document()->defaultTextOption().tabStopDistance())
        shown->setDefaultTextOption(document()->defaultTextOption());
    disconnect(document(), &QTextDocument::contentsChange, this, nullptr);
    setDocument(shown);
    connect(shown, &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) { note_change(removed, added); });
    shown->documentLayout()->setPaintDevice(viewport());
}

void ToolTextBox::swap_documents(std::unique_ptr<QTextDocument>& hidden)
{
    QTextDocument* next = hidden.release();
    // Not left to the text control, which deletes a document of its own when it shows another.
    document()->setParent(nullptr);
    hidden.reset(document());
    next->setParent(this);
    show_document(next);
    fit_layout_to_text();
    scroll_to_start();
}

QTextDocument* ToolTextBox::begin_stream()
{
    QTextDocument* before = document();
    auto* stream = new QTextDocument(this);
    stream->setUndoRedoEnabled(false);
    stream->setDocumentMargin(before->documentMargin());
    stream->setDocumentLayout(new LongLineLayout(stream));
    before->setParent(nullptr);
    streamed_over.reset(before);
    interaction_before = textInteractionFlags();
    setTextInteractionFlags(Qt::NoTextInteraction);
    show_document(stream);
    update_steady_cursor();
    return stream;
}

void ToolTextBox::end_stream(bool undoable)
{
    QTextDocument* result = document();
    result->setUndoRedoEnabled(streamed_over->isUndoRedoEnabled());
    if (undoable) {
        auto pair = std::make_shared<SwappedPair>(SwappedPair{this, std::move(streamed_over)});
        QTextDocument* before = pair->hidden.get();
        result->appendUndoItem(new DocumentSwap(pair, true));
        // Undoing the result undoes this half too, and leaves it to be redone.
        before->appendUndoItem(new DocumentSwap(pair, false));
    }
    streamed_over.reset();
    setTextInteractionFlags(interaction_before);
    fit_layout_to_text();
    // Moving the cursor has Qt analyse the whole of a long paragraph to place it: only when the
    // first slice took it along.
    if (textCursor().position() != 0)
        show_from_start();
    update_steady_cursor();
}

void ToolTextBox::cancel_stream()
{
    std::unique_ptr<QTextDocument> stream(document());
    streamed_over->setParent(this);
    show_document(streamed_over.release());
    stream->setParent(nullptr);
    setTextInteractionFlags(interaction_before);
    fit_layout_to_text();
    scroll_to_start();
    update_steady_cursor();
}

template <typename Edit> void ToolTextBox::edit_with_one_layout(Edit edit)
{
    // A hidden box is laid out only when it is shown.
    if (!isVisible()) {
        edit();
        fit_layout_to_text();
        return;
    }
    const ScrollBarHold bar(this);
    const LayoutPause pause(document());
    edit();
    fit_layout_to_text();
}

// Chosen while the layout is paused, so Qt's own never lays out a long paragraph; without one,
// Qt's own comes back.
void ToolTextBox::fit_layout_to_text()
{
    const bool long_text = LongLineLayout::suits(document());
    if (long_text == (long_line_layout() != nullptr))
        return;
    document()->setDocumentLayout(long_text ? new LongLineLayout(document()) : nullptr);
    document()->documentLayout()->setPaintDevice(viewport());
    update_steady_cursor();
}

// A read-only box shows no cursor unless it can be moved with keys; its keys scroll the view.
bool ToolTextBox::shows_cursor() const
{
    return !isReadOnly() || textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
}

LongLineLayout* ToolTextBox::long_line_layout() const
{
    return dynamic_cast<LongLineLayout*>(document()->documentLayout());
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
        show_from_start();
    });
    scroll_to_start();
}

// QTextEdit::setPlainText also applies the insertion format to all of the text, which on a
// Base64 line of megabytes takes four times the time and twice the memory of the document's
// own replacement.
void ToolTextBox::show_text(const QString& text)
{
    edit_with_one_layout([this, &text] {
        document()->setPlainText(text);
        show_from_start();
    });
    scroll_to_start();
}

// Called while the layout is paused: moving the cursor repaints where it was, which at the end
// of a new text would lay all of it out at once.
void ToolTextBox::show_from_start()
{
    setTextCursor(QTextCursor(document()));
}

void ToolTextBox::scroll_to_start()
{
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void ToolTextBox::note_change(int removed, int added)
{
    if (undoing)
        return;
    const int steps = document()->availableUndoSteps();
    std::set<int>& large_steps = LargeSteps::of(document());
    // Steps past this one were undone and can no longer be redone.
    large_steps.erase(large_steps.upper_bound(steps), large_steps.end());
    if (std::max(removed, added) > large_change)
        large_steps.insert(steps);
}

void ToolTextBox::undo_or_redo(QKeyEvent* event, int step)
{
    undoing = true;
    if (LargeSteps::of(document()).contains(step)) {
        edit_with_one_layout([this, event] { ExactTextEdit::keyPressEvent(event); });
        ensureCursorVisible();
    } else {
        ExactTextEdit::keyPressEvent(event);
    }
    undoing = false;
}

// Paste, drop and middle-click all arrive here. Qt brings the cursor into view while the layout
// is paused, so it is done again once the text is laid out.
void ToolTextBox::insertFromMimeData(const QMimeData* source)
{
    const int view = verticalScrollBar()->value();
    edit_with_one_layout([this, source] { ExactTextEdit::insertFromMimeData(source); });
    ensureCursorVisible();
    keep_cursor_in_view(view);
}

void ToolTextBox::keyPressEvent(QKeyEvent* event)
{
    const int view = verticalScrollBar()->value();
    if (event->matches(QKeySequence::Undo)) {
        undo_or_redo(event, document()->availableUndoSteps());
    } else if (event->matches(QKeySequence::Redo)) {
        undo_or_redo(event, document()->availableUndoSteps() + 1);
    } else if (!move_in_long_paragraph(event)) {
        ExactTextEdit::keyPressEvent(event);
    }
    if (event->isAccepted())
        keep_cursor_in_view(view);
}

bool ToolTextBox::move_in_long_paragraph(QKeyEvent* event)
{
    const LongLineLayout* layout = long_line_layout();
    QTextCursor cursor = textCursor();
    if (layout == nullptr || !shows_cursor() || !layout->in_long_paragraph(cursor.position()))
        return false;
    for (const LineMove& move : line_moves) {
        if (event->matches(move.key)) {
            const qreal page = move.page ? viewport()->height() : 0;
            cursor.setPosition(layout->moved(cursor.position(), move.operation, page), move.mode);
            setTextCursor(cursor);
            event->accept();
            return true;
        }
    }
    return false;
}

bool ToolTextBox::event(QEvent* event)
{
    const int view = verticalScrollBar()->value();
    const bool handled = ExactTextEdit::event(event);
    if (event->type() == QEvent::InputMethod)
        keep_cursor_in_view(view);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update_steady_cursor();
    return handled;
}

bool ToolTextBox::viewportEvent(QEvent* event)
{
    const int view = verticalScrollBar()->value();
    const bool handled = ExactTextEdit::viewportEvent(event);
    if (event->type() == QEvent::MouseButtonPress && !isReadOnly())
        keep_cursor_in_view(view);
    return handled;
}

// An input method puts its window of candidates at the cursor, which Qt finds at the top of a
// long paragraph.
QVariant ToolTextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const LongLineLayout* layout = long_line_layout();
    const int position = textCursor().position();
    if (query != Qt::ImCursorRectangle || layout == nullptr || !layout->in_long_paragraph(position))
        return ExactTextEdit::inputMethodQuery(query);
    return layout->cursor_rect(position).translated(-horizontalScrollBar()->value(),
                                                    -verticalScrollBar()->value());
}

// Qt brings the cursor into view after every key, paste, input method text and click in an
// editable box, but finds a cursor in a long paragraph at the paragraph's top. This scrolls from
// where the view was instead, as little as shows the cursor.
void ToolTextBox::keep_cursor_in_view(int view_before)
{
    const LongLineLayout* layout = long_line_layout();
    const int position = textCursor().position();
    if (layout == nullptr || !shows_cursor() || !layout->in_long_paragraph(position))
        return;
    const QRectF cursor = layout->cursor_rect(position);
    int view = view_before;
    if (cursor.top() < view)
        view = static_cast<int>(std::floor(cursor.top()));
    else if (cursor.bottom() > view + viewport()->height())
        view = static_cast<int>(std::ceil(cursor.bottom())) - viewport()->height();
    verticalScrollBar()->setValue(view);
}

void ToolTextBox::update_steady_cursor()
{
    LongLineLayout* layout = long_line_layout();
    if (layout == nullptr)
        return;
    const int position = textCursor().position();
    const bool shown = hasFocus() && shows_cursor() && layout->in_long_paragraph(position);
    layout->set_steady_cursor(shown ? position : -1);
    viewport()->update();
}
