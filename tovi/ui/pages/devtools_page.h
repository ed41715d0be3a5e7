#pragma once

#include "ui/pages/tool_text_box.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QTabWidget;

// Base64, JSON formatting and hashing of the text in the page's own boxes. Results appear only
// when a button is pressed.
class DevToolsPage : public QWidget {
    Q_OBJECT

public:
    DevToolsPage();

    void base64_encode();
    void base64_decode();
    void format_json();
    void generate_hash();

    QTabWidget* tabs;
    ToolTextBox* b64_input;
    ToolTextBox* b64_output;
    ToolTextBox* json_io;
    ToolTextBox* hash_input;
    QComboBox* hash_algo;
    QLineEdit* hash_output;

    // The tools a text can be sent to from elsewhere in the program.
    enum class Tool { format_json, base64_encode, base64_decode, hash };
    // Shows the tool's tab with `text` as its input, replaced as one undoable edit, and its
    // output cleared; the tool does not run until its button is pressed, which gets the focus.
    void take_text(Tool tool, const QString& text);

private:
    QWidget* create_base64_tab();
    QWidget* create_json_tab();
    QWidget* create_hash_tab();
};
