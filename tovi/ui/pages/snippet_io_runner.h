#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

class BackgroundJob;
class JobProgress;
class QProgressBar;
class QPushButton;
class QWidget;

// Runs the My Snippets page's imports and exports on a worker thread, one at a time, so the
// window keeps answering. While one runs, the buttons it holds are disabled; once it has run
// for a quarter of a second (shown by 0.3 s at the latest) the page shows a progress bar with its
// percentage and a "Cancel" button. Cancel stops the work, which then leaves nothing behind, and
// the page says nothing more.
class SnippetIoRunner : public QObject {
public:
    // `held`: the buttons that would start other work or write the database meanwhile.
    SnippetIoRunner(QObject* parent, QList<QWidget*> held);
    // Cancels running work and waits for it: it checks for Cancel every few milliseconds.
    ~SnippetIoRunner() override;

    // The bar and Cancel in one row, hidden while nothing runs; the page lays it out.
    QWidget* progress_row;
    QProgressBar* progress_bar;
    QPushButton* btn_cancel;

    bool busy() const;
    // Runs `work` on the worker. When it ends, unless cancelled, `ended` runs on the GUI thread
    // with what the work threw, or null.
    void start(std::function<void(JobProgress&)> work,
               std::function<void(std::exception_ptr)> ended);
    void cancel();

    // How long work runs before its progress is shown.
    int show_after_ms = 250;

private:
    void poll();
    void hold(bool held);

    std::unique_ptr<BackgroundJob> job;
    std::function<void(std::exception_ptr)> ended;
    QList<QPointer<QWidget>> held_widgets;
    QTimer poller;
    QElapsedTimer running;
};
