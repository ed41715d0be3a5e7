#pragma once

#include "ui/pages/exact_text_edit.h"

#include <memory>

class LongLineLayout;
class QTextDocument;

// A text box of the developer tools, built for pasted megabytes on one line: it wraps anywhere,
// skips shaping where the script needs none, and takes a large text in with a single layout of
// it. Qt lays out a paragraph whole, about half a second per megabyte of one line, and a shown
// box would do so up to three times for one paste: for the edit, for the new page size, and
// again when the vertical scroll bar appears. While the text has a paragraph of more than
// LongLineLayout::long_paragraph characters, that layout replaces Qt's own, and the box moves
// and shows the cursor in such a paragraph itself, since Qt reads those places from the
// paragraph's own QTextLayout, which that layout leaves empty.
class ToolTextBox : public ExactTextEdit {
public:
    ToolTextBox();

    // Replaces the whole text as a single edit, so one undo brings the previous text back. The
    // new text takes the box's default format, not the colour or heading of rich text pasted
    // before.
    void replace_text_undoably(const QString& text);

    // Replaces the text of an output box, leaving no undo step.
    void show_text(const QString& text);

    // Both replacements show the new text from its first line, with the cursor there.

    // A text too large to put in at once arrives in slices, in a document of its own that the
    // box shows from the first slice on, read-only and without selection; begin_stream returns
    // it. end_stream makes it the box's text, undoable as one edit when `undoable` (the undo and
    // redo then change which document the box shows, without laying anything out again), and
    // cancel_stream shows the text from before.
    QTextDocument* begin_stream();
    void end_stream(bool undoable);
    void cancel_stream();
    bool streaming() const { return streamed_over != nullptr; }

    // Shows `hidden` and hides the document shown in its place.
    void swap_documents(std::unique_ptr<QTextDocument>& hidden);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    template <typename Edit> void edit_with_one_layout(Edit edit);
    void fit_layout_to_text();
    LongLineLayout* long_line_layout() const;
    bool shows_cursor() const;
    bool move_in_long_paragraph(QKeyEvent* event);
    void keep_cursor_in_view(int view_before);
    void update_steady_cursor();
    void show_from_start();
    void scroll_to_start();
    void note_change(int removed, int added);
    void undo_or_redo(QKeyEvent* event, int step);
    void show_document(QTextDocument* document);

    bool undoing = false;
    // While a stream runs: the document it replaces, and how the box took the mouse and keys.
    std::unique_ptr<QTextDocument> streamed_over;
    Qt::TextInteractionFlags interaction_before;
};
