/*
 * Owns at most one background job and follows it with a timer on the GUI thread instead of having
 * the worker call back. Starting stores the end callback, disables the held widgets and creates
 * the job; each tick then updates the bar until the job has finished. The final tick undoes all of
 * this before it calls the callback, and the job pointer alone decides whether the runner is busy.
 */
#include "ui/pages/snippet_io_runner.h"

#include "ui/action_guard.h"
#include "utils/background_job.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace {

// Often enough that the bar moves smoothly and the end is seen at once; each look costs
// microseconds.
constexpr int poll_interval_ms = 20;

} // namespace

SnippetIoRunner::SnippetIoRunner(QObject* parent, QList<QWidget*> held) : QObject(parent)
{
    for (QWidget* widget : held)
        held_widgets << widget;
    progress_row = new QWidget;
    progress_row->setObjectName(QStringLiteral("io_progress"));
    auto* layout = new QHBoxLayout(progress_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    progress_bar = new QProgressBar;
    progress_bar->setObjectName(QStringLiteral("io_progress_bar"));
    progress_bar->setRange(0, 100);
    progress_bar->setFormat(QStringLiteral("%p%"));
    progress_bar->setTextVisible(true);
    layout->addWidget(progress_bar, 1);
    btn_cancel = new QPushButton(QStringLiteral("Cancel"));
    btn_cancel->setObjectName(QStringLiteral("btn_cancel_io"));
    btn_cancel->setMinimumHeight(35);
    layout->addWidget(btn_cancel);
    progress_row->hide();
    connect(btn_cancel, &QPushButton::clicked, this, guarded(this, &SnippetIoRunner::cancel));
    poller.setInterval(poll_interval_ms);
    connect(&poller, &QTimer::timeout, this, guarded(this, &SnippetIoRunner::poll));
}

// Defined here because deleting the job needs the complete BackgroundJob type, which the header
// only declares.
SnippetIoRunner::~SnippetIoRunner() = default;

bool SnippetIoRunner::busy() const
{
    return job != nullptr;
}

void SnippetIoRunner::start(std::function<void(JobProgress&)> work,
                            std::function<void(std::exception_ptr)> when_ended)
{
    if (busy())
        return;
    ended = std::move(when_ended);
    progress_bar->setValue(0);
    btn_cancel->setEnabled(true);
    hold(true);
    running.start();
    job = std::make_unique<BackgroundJob>(std::move(work));
    poller.start();
}

void SnippetIoRunner::cancel()
{
    if (!job)
        return;
    // This only asks the job to stop: the runner stays busy until a later tick sees it finished.
    job->cancel();
    // The work notices within milliseconds; the next look finds it ended.
    btn_cancel->setEnabled(false);
}

void SnippetIoRunner::poll()
{
    if (!job)
        return;
    if (!job->finished()) {
        // With looks at 240 and 260 ms the row appears at 260; work that ends within 200 ms never
        // shows it.
        if (!progress_row->isVisible() && running.elapsed() >= show_after_ms)
            progress_row->show();
        progress_bar->setValue(job->progress().percent());
        // Once its result is kept the work ends as done, whatever is pressed.
        if (job->progress().committed())
            btn_cancel->setEnabled(false);
        return;
    }
    poller.stop();
    // Taken before the reset below destroys the job that holds it.
    const std::exception_ptr failure = job->failure();
    job.reset();
    progress_row->hide();
    hold(false);
    // Moved to a local so that the callback can itself start new work, which assigns `ended`,
    // without replacing the function being run.
    const auto when_ended = std::exchange(ended, nullptr);
    if (failure) {
        try {
            // Only the type matters here: any failure but a cancel is swallowed and reaches the
            // callback through the pointer.
            std::rethrow_exception(failure);
        } catch (const JobCancelled&) {
            return; // what the user asked for: nothing to say
        } catch (...) {
        }
    }
    when_ended(failure);
}

void SnippetIoRunner::hold(bool held)
{
    // The guarded pointers turn null when a widget is destroyed, so one that is gone is skipped.
    for (const QPointer<QWidget>& widget : held_widgets)
        if (widget)
            widget->setEnabled(!held);
}
