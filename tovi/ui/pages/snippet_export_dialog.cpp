/*
 * Checks on the GUI thread that there is something to export, asks for a target path, then hands
 * the writing to the runner's worker. The function returns as soon as the work has started, so the
 * outcome is reported from the second callback. What both callbacks need is captured by value or
 * shared.
 */
#include "ui/pages/snippet_export_dialog.h"

#include "database/manager.h"
#include "ui/pages/snippet_io_runner.h"
#include "views/snippet_export.h"

#include <QFileDialog>
#include <QMessageBox>

#include <memory>

void run_export_dialog(QWidget* parent, SnippetIoRunner& runner,
                       std::function<void(std::exception_ptr)> failed)
{
    if (runner.busy())
        return;
    // The session lives only in the block below, so it is closed before a dialog waits for the
    // user.
    bool any = false;
    {
        ::Session session = db_manager->Session();
        any = has_user_snippets(session);
        session.close();
    }
    if (!any) {
        QMessageBox::warning(parent, QStringLiteral("No Data"),
                             QStringLiteral("No snippets found to export!"));
        return;
    }
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Snippets"),
                                                      QStringLiteral("my_snippets.json"),
                                                      QStringLiteral("JSON (*.json);;CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const QString database = db_manager->database_path();
    // The worker writes this flag and the end callback reads it once the work is over; sharing
    // keeps it alive after this function has returned.
    auto exported = std::make_shared<bool>(false);
    runner.start(
        [database, path, exported](JobProgress& progress) {
            *exported = export_snippets_apart(database, path, progress);
        },
        [parent, path, exported, failed = std::move(failed)](std::exception_ptr failure) {
            // A thrown failure goes to the caller's handler; a plain false result gets the message
            // box below.
            if (failure) {
                failed(failure);
                return;
            }
            if (*exported)
                QMessageBox::information(parent, QStringLiteral("Export Success"),
                                         "Snippets exported to " + path);
            else
                QMessageBox::critical(parent, QStringLiteral("Export Failed"),
                                      "Could not export to " + path);
        });
}
