#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

class QAbstractItemView;
class QWidget;
class SnippetIoRunner;
struct ImportOutcome;
struct SnippetListRows;

// Imports a snippet export into the database, from a file chosen in a dialog or dropped on the
// snippet list, and reports the outcome in a message box. The import runs on `runner`'s worker;
// on success the page's list is reloaded through `reload`, given the rows the worker read after
// the import (null when it could not), and the form is left alone.
class SnippetImportAction : public QObject {
public:
    // Takes drops of one .json or .csv file on `list` while no other import or export runs.
    SnippetImportAction(QWidget* page, QAbstractItemView* list, SnippetIoRunner* runner,
                        std::function<void(SnippetListRows*)> reload);

    // Asks for a file and imports it; a cancelled dialog does nothing.
    void choose_file();
    // Starts the import; the outcome is shown when it ends. Does nothing while other work runs.
    void import_file(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(const QString& path, const ImportOutcome& outcome, SnippetListRows* rows,
                std::exception_ptr failure);

    QWidget* page;
    SnippetIoRunner* runner;
    std::function<void(SnippetListRows*)> reload;
};
