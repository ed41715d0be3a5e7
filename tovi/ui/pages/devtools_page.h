#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTextEdit;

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
    QTextEdit* b64_input;
    QTextEdit* b64_output;
    QTextEdit* json_io;
    QTextEdit* hash_input;
    QComboBox* hash_algo;
    QLineEdit* hash_output;

private:
    QWidget* create_base64_tab();
    QWidget* create_json_tab();
    QWidget* create_hash_tab();
};
