#pragma once

#include <QTextEdit>

// A text box whose copy, cut and drag hand out exactly the characters it holds. QTextEdit's own
// turn no-break spaces into blanks and line separators into line feeds, so a copied result would
// differ from the bytes the tools computed or the snippet stored.
class ExactTextEdit : public QTextEdit {
protected:
    QMimeData* createMimeDataFromSelection() const override;
};
