#pragma once

#include "views/palette_loader.h"
#include "views/palette_search.h"

#include <QFrame>
#include <QPointer>

#include <memory>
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
    ~CommandPalette() override;

    void open();
    void close_palette();
    void toggle();
    // Lists the rows for what the input holds now.
    void run_search();
    // Opens the current row: remembers it as recent and hands it to the window.
    void activate_current();
    // Whether the records are not read yet, or being read again, or the word index is being
    // built, off the GUI thread.
    bool busy() const;

    // Brings the records up to date: the rows this program changed since they were read are
    // read again here; when another connection changed the file, all are read again off the
    // GUI thread, and meanwhile the box finds what it held before. Then an index left to be
    // built (after a large import) is built there too.
    void refresh_items();

    QLineEdit* palette_input;
    QListWidget* palette_results;
    QLabel* palette_status;

signals:
    void row_chosen(const PaletteRow& row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Starts reading every record, off the GUI thread.
    void load_records(Connection& database);
    void take_loaded(std::vector<PaletteItem> items, const QString& problem);
    // Reads again the rows changed since the records were read; all of them when too many.
    void catch_up(Connection& database);
    void place();
    void move_current(int rows);
    void show_status(const QString& search_problem);

    PaletteSearch search;
    std::vector<RecentItem> recent;
    std::vector<PaletteRow> rows;
    // The file's data version (changed by other connections) when the records were last read.
    qint64 read_at = -1;
    QString load_problem;        // why the records could not be read again, when they could not
    QString index_problem;       // why the word index could not be built, when it could not
    bool load_requested = false; // by the window's first frame
    bool loading = false;        // the records are being read
    bool indexing = false;       // the word index is being built
    bool worker_running = false; // until the loader says it has finished
    bool search_queued = false;
    QPointer<QWidget> focus_before;
    std::unique_ptr<PaletteLoader> loader;
};
