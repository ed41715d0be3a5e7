#pragma once

#include "views/palette_search.h"

#include <QFrame>
#include <QPointer>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The find-anything box: a frameless panel over the top of the window with a line edit and the
// ranked rows under it. Ctrl+K anywhere in the window opens and closes it; Escape or a click
// outside closes it and gives the focus back. It finds; what a row opens is the window's job.
class CommandPalette : public QFrame {
    Q_OBJECT

public:
    explicit CommandPalette(QWidget* window);

    void open();
    void close_palette();
    void toggle();
    // Lists the rows for what the input holds now.
    void run_search();
    // Opens the current row: remembers it as recent and hands it to the window.
    void activate_current();

    QLineEdit* palette_input;
    QListWidget* palette_results;
    QLabel* palette_status;

signals:
    void row_chosen(const PaletteRow& row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the short fields again when the file changed since they were read.
    void refresh_items();
    void place();
    void move_current(int rows);
    void show_problem(const QString& problem);

    PaletteSearch search;
    std::vector<RecentItem> recent;
    std::vector<PaletteRow> rows;
    // What the database looked like when the short fields were read: the file's data version
    // (changed by other connections) and this connection's own changes.
    std::pair<qint64, qint64> read_at{-1, -1};
    QString load_problem; // why the records could not be read again, when they could not
    bool index_repaired = false;
    bool search_queued = false;
    QPointer<QWidget> focus_before;
};
