#include "ui/pages/code_editor.h"

#include <QKeyEvent>

CodeEditor::CodeEditor()
{
    setAcceptRichText(false);
    // A wrapped line would go on at column 0 and read as a line of its own; code scrolls sideways.
    setLineWrapMode(QTextEdit::NoWrap);
}

void CodeEditor::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers().testFlag(Qt::ShiftModifier)) {
        QKeyEvent line_feed(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                            event->text(), event->isAutoRepeat(), event->count());
        ExactTextEdit::keyPressEvent(&line_feed);
        event->setAccepted(line_feed.isAccepted());
        return;
    }
    ExactTextEdit::keyPressEvent(event);
}
