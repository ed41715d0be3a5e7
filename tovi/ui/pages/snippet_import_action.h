#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAbstractItemView;
class QWidget;

// Imports a snippet export into the database, from a file chosen in a dialog or dropped on the
// snippet list, and reports the outcome in a message box. On success the page's list is
// reloaded through `reload`; the form is left alone.
class SnippetImportAction : public QObject {
public:
    // Takes drops of one .json or .csv file on `list`.
    SnippetImportAction(QWidget* page, QAbstractItemView* list, std::function<void()> reload);

    // Asks for a file and imports it; a cancelled dialog does nothing.
    void choose_file();
    void import_file(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* page;
    std::function<void()> reload;
};
