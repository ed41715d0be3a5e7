#include "ui/pages/code_editor.h"

#include <QKeyEvent>

CodeEditor::CodeEditor()
{
    setAcceptRichText(false);
}

void CodeEditor::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers().testFlag(Qt::ShiftModifier)) {
        QKeyEvent line_feed(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                            event->text(), event->isAutoRepeat(), event->count());
        QTextEdit::keyPressEvent(&line_feed);
        event->setAccepted(line_feed.isAccepted());
        return;
    }
    QTextEdit::keyPressEvent(event);
}
