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

private:
    QWidget* create_base64_tab();
    QWidget* create_json_tab();
    QWidget* create_hash_tab();
};
