#pragma once

#include "ui/pages/tool_text_box.h"
#include "utils/job_progress.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class DocumentReader;
class QTabWidget;
class StreamedText;
class ToolProgress;

// Base64, JSON formatting and hashing of the text in the page's own boxes. Results appear only
// when a button is pressed. Work on a large text runs on a worker thread and its result goes into
// the box in slices, while the tab's buttons wait and its progress bar offers Cancel.
class DevToolsPage : public QWidget {
    Q_OBJECT

public:
    DevToolsPage();
    // Stops the workers still computing, so that quitting does not wait for them.
    ~DevToolsPage() override;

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

    // True while a tool of the tab works; its buttons are disabled meanwhile.
    bool busy(int tab) const;

    // The tools a text can be sent to from elsewhere in the program.
    enum class Tool { format_json, base64_encode, base64_decode, hash };
    // Shows the tool's tab with `text` as its input, replaced as one undoable edit, and its
    // output cleared; the tool does not run until its button is pressed, which gets the focus.
    void take_text(Tool tool, const QString& text);

signals:
    // A tool's work ended: its result is shown, or it was cancelled.
    void work_ended(int tab);

private:
    // One tab's tools: the box they read, their buttons and progress, and the work under way.
    struct ToolTab {
        ToolTextBox* input = nullptr;
        QList<QPushButton*> buttons;
        ToolProgress* progress = nullptr;
        QPointer<DocumentReader> reading;
        QPointer<QFutureWatcher<QString>> computing;
        std::shared_ptr<JobProgress> stop; // the computing worker's, cancelled once not wanted
        QPointer<StreamedText> streaming;
        // The button that had the focus when its work began, and where Qt moved the focus.
        QPointer<QPushButton> focused;
        QPointer<QWidget> focus_moved_to;
    };

    QWidget* create_base64_tab();
    QWidget* create_json_tab();
    QWidget* create_hash_tab();
    ToolProgress* add_progress(int tab, const QString& name);
    QPushButton* add_button(int tab, const QString& text, void (DevToolsPage::*tool)());
    // A tool's work on the box's text as UTF-8, on a worker when the text is large.
    using Compute = std::function<QString(const QByteArray&, const JobProgress*)>;
    void run(int tab, Compute compute, std::function<void(const QString&)> show);
    std::function<void(const QString&)> shown_in(int tab, ToolTextBox* box, bool undoable);
    void work(int tab, QString raw, Compute compute, std::function<void(const QString&)> show);
    void stream(int tab, ToolTextBox* box, const QString& result, bool undoable);
    void set_busy(int tab, bool busy);
    void cancel(int tab);

    ToolTab tools[3];
};
