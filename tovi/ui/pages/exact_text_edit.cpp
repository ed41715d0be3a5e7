/*
 * Fills copied or dragged data with the selected range as typed_text reads it from the document.
 */
#include "ui/pages/exact_text_edit.h"

#include "views/snippet_form.h"

#include <QMimeData>
#include <QTextCursor>

QMimeData* ExactTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    auto* data = new QMimeData;
    data->setText(typed_text(*document(), selection.selectionStart(), selection.selectionEnd()));
    return data;
}
