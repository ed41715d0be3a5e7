#pragma once

#include <QTextEdit>

// A plain-text editor for code: Shift+Enter starts a new line, as Enter does, instead of
// inserting the line separator U+2028 that a rich-text editor uses for a soft break.
class CodeEditor : public QTextEdit {
    Q_OBJECT

public:
    CodeEditor();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
