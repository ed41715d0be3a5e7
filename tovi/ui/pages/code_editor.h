#pragma once

#include "ui/pages/exact_text_edit.h"

// A plain-text editor for code: lines are not wrapped, and Shift+Enter starts a new line, as
// Enter does, instead of inserting the line separator U+2028 that a rich-text editor uses for a
// soft break.
class CodeEditor : public ExactTextEdit {
    Q_OBJECT

public:
    CodeEditor();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
