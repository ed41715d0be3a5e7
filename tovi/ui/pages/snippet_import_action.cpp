/*
 * Takes a path from a file dialog or from a drop on the list and sends both through the same
 * import routine. The worker fills a shared outcome and a shared set of list rows, and the
 * runner's end callback passes them to the report on the GUI thread. The report sorts a thrown
 * failure by type, or else reloads the list and shows the summary.
 */
#include "ui/pages/snippet_import_action.h"

#include "database/manager.h"
#include "ui/action_guard.h"
#include "ui/pages/snippet_io_runner.h"
#include "views/snippet_format.h"
#include "views/snippet_import.h"
#include "views/snippet_list_rows.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <memory>
#include <new>
#include <optional>

namespace {

// The one local .json or .csv file that `mime` carries, else empty.
QString dropped_file(const QMimeData* mime)
{
    // The tests run in this order so that front() is reached only with exactly one URL; a drop of
    // two files gives an empty path.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 ||
        !mime->urls().front().isLocalFile())
        return {};
    const QString path = mime->urls().front().toLocalFile();
    // Case is ignored, so "A.JSON" passes. Only drops are filtered this way: the dialog also
    // offers all files.
    const bool snippet_file = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ||
                              path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    return snippet_file ? path : QString();
}

} // namespace

SnippetImportAction::SnippetImportAction(QWidget* page, QAbstractItemView* list,
                                         SnippetIoRunner* runner,
                                         std::function<void(SnippetListRows*)> reload)
    : QObject(page), page(page), runner(runner), reload(std::move(reload))
{
    // An item view receives its drag and drop events on the viewport, so the accept flag and the
    // filter both go there and not on the list itself.
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
}

void SnippetImportAction::choose_file()
{
    const QString path =
        QFileDialog::getOpenFileName(page, QStringLiteral("Import Snippets"), QString(),
                                     QStringLiteral("JSON or CSV (*.json *.csv);;All Files (*)"));
    if (!path.isEmpty())
        import_file(path);
}

void SnippetImportAction::import_file(const QString& path)
{
    if (runner->busy())
        return;
    const QString database = db_manager->database_path();
    const QString time = snippet_timestamp(std::chrono::system_clock::now());
    auto outcome = std::make_shared<ImportOutcome>();
    // Stays empty when the work fails early or the list cannot be read; the end callback then
    // passes null for the rows.
    auto rows = std::make_shared<std::optional<SnippetListRows>>();
    runner->start(
        [database, path, time, outcome, rows](JobProgress& progress) {
            // The list is read here too, so the window is left only its widgets to fill.
            *outcome =
                import_snippet_file_apart(database, path, time, progress, [&](Session& session) {
                    try {
                        *rows = read_snippet_list_rows(session);
                    } catch (const DatabaseError&) {
                        // The window reads the list itself and reports what fails.
                    }
                });
        },
        [this, path, outcome, rows](std::exception_ptr failure) {
            // The pointer leads into the optional that this callback shares, so it holds only for
            // the duration of the report; reload must take what it needs before returning.
            report(path, *outcome, *rows ? &**rows : nullptr, failure);
        });
}

void SnippetImportAction::report(const QString& path, const ImportOutcome& outcome,
                                 SnippetListRows* rows, std::exception_ptr thrown)
{
    QString failure;
    // Rethrowing is how the stored exception's type is found. A type not caught here leaves this
    // method before any message box or reload.
    try {
        if (thrown)
            std::rethrow_exception(thrown);
    } catch (const ImportError& error) {
        failure = QString::fromUtf8(error.what());
    } catch (const DatabaseError& error) {
        failure = "The snippets database could not be used: " + QString::fromUtf8(error.what());
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("There is not enough memory to read it.");
    }
    if (!failure.isEmpty()) {
        QMessageBox::critical(page, QStringLiteral("Import Failed"),
                              "Nothing was imported from " + path + ".\n" + failure);
        return;
    }
    // The list is refilled before the message box, which blocks until it is closed, so the new
    // rows already show behind it.
    reload(rows);
    QMessageBox::information(page, QStringLiteral("Import Success"), import_summary(outcome));
}

bool SnippetImportAction::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (runner->busy() || dropped_file(drag->mimeData()).isEmpty())
            return false;
        // Copy is set even if the source proposes a move, which tells the source to keep its file.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The path is copied out now because the event and its mime data are gone when the queued
        // import runs.
        const QString path = dropped_file(drop->mimeData());
        // Asked again at the drop, since other work can have begun after the last drag event;
        // false leaves the event to the view.
        if (runner->busy() || path.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The drag's source waits for the drop to finish: the import and its message box come
        // after it, from the event loop.
        QMetaObject::invokeMethod(this, guarded([this, path] { import_file(path); }),
                                  Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
