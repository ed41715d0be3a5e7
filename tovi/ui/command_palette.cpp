#include "ui/command_palette.h"

#include "database/manager.h"
#include "database/search_index.h"
#include "ui/action_guard.h"
#include "ui/palette_row_delegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <memory>

namespace {

// A read made on a keystroke gives up on another process's lock this soon, so typing never
// stalls behind a writer.
constexpr int keystroke_lock_wait_ms = 100;

// Changes when another connection, in this process or another, commits to the file.
qint64 data_version(Connection& connection)
{
    Statement& statement = connection.statement("PRAGMA data_version");
    statement.step();
    const qint64 version = statement.column_int(0);
    statement.reset();
    return version;
}

// Beyond this many changed rows (an import), reading all records off the GUI thread is quicker
// than reading the changed ones on it.
constexpr size_t changed_rows_kept = 500;

bool is_toggle_key(const QKeyEvent* key)
{
    return key->key() == Qt::Key_K &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

CommandPalette::CommandPalette(QWidget* window) : QFrame(window)
{
    setObjectName(QStringLiteral("command_palette"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    palette_input = new QLineEdit;
    palette_input->setObjectName(QStringLiteral("palette_input"));
    palette_input->setPlaceholderText(
        QStringLiteral("Find pages, tools, tutorials, queries, terms, your snippets..."));
    layout->addWidget(palette_input);

    palette_status = new QLabel;
    palette_status->setObjectName(QStringLiteral("palette_status"));
    palette_status->setWordWrap(true);
    palette_status->hide();
    layout->addWidget(palette_status);

    palette_results = new QListWidget;
    palette_results->setObjectName(QStringLiteral("palette_results"));
    palette_results->setFrameShape(QFrame::NoFrame);
    palette_results->setFocusPolicy(Qt::NoFocus);
    palette_results->setUniformItemSizes(true);
    palette_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    palette_results->setItemDelegate(new PaletteRowDelegate(palette_results));
    layout->addWidget(palette_results);

    connect(palette_input, &QLineEdit::textChanged, this, [this] {
        // Keys typed faster than a search runs are searched once, for the text they leave.
        if (search_queued)
            return;
        search_queued = true;
        QMetaObject::invokeMethod(this, guarded([this] {
                                      search_queued = false;
                                      run_search();
                                  }),
                                  Qt::QueuedConnection);
    });
    connect(palette_results, &QListWidget::itemClicked, this,
            guarded([this](QListWidgetItem* item) {
                palette_results->setCurrentItem(item);
                activate_current();
            }));

    loader = std::make_unique<PaletteLoader>(
        db_manager->database_path(),
        PaletteLoader::Callbacks{
            [this](std::vector<PaletteItem> items, QString problem) {
                auto read = std::make_shared<std::vector<PaletteItem>>(std::move(items));
                QMetaObject::invokeMethod(this, guarded([this, read, problem] {
                                              take_loaded(std::move(*read), problem);
                                          }),
                                          Qt::QueuedConnection);
            },
            [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        indexing = true;
                        show_status(QString());
                    },
                    Qt::QueuedConnection);
            },
            [this](QString problem) {
                QMetaObject::invokeMethod(this, guarded([this, problem] {
                                              worker_running = false;
                                              indexing = false;
                                              index_problem = problem;
                                              run_search();
                                          }),
                                          Qt::QueuedConnection);
            }});
    // The rows this program writes are read again one by one; see refresh_items().
    db_manager->Session().database().watch_rows(palette_record_tables(), changed_rows_kept);

    hide();
    // One filter on the application sees Ctrl+K wherever the focus is (a line edit would take it
    // as "delete to the end of the line" otherwise), the box's keys and clicks outside it.
    qApp->installEventFilter(this);
}

CommandPalette::~CommandPalette()
{
    loader.reset(); // stops the thread before the members its results go to
}

bool CommandPalette::busy() const
{
    return !search.loaded() || worker_running || indexing;
}

void CommandPalette::open()
{
    if (isVisible())
        return;
    focus_before = QApplication::focusWidget();
    refresh_items();
    place();
    show();
    raise();
    palette_input->setFocus(Qt::ShortcutFocusReason);
    palette_input->selectAll();
    run_search();
}

void CommandPalette::close_palette()
{
    if (!isVisible())
        return;
    hide();
    if (focus_before && focus_before->isVisible())
        focus_before->setFocus(Qt::OtherFocusReason);
    else if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::toggle()
{
    if (isVisible())
        close_palette();
    else
        open();
}

void CommandPalette::refresh_items()
{
    load_problem.clear();
    try {
        ::Session session = db_manager->Session();
        session.set_lock_wait(keystroke_lock_wait_ms);
        Connection& database = session.database();
        if (!worker_running && !search.loaded())
            load_records(database); // even while another program's lock keeps it waiting
        else if (!worker_running && data_version(database) != read_at)
            load_records(database);
        else if (!loading)
            catch_up(database);
        recent = read_recent_items(database);
    } catch (const DatabaseError& error) {
        // Whatever was read before still serves; the line says why it may be stale.
        load_problem = QString::fromUtf8(error.what());
    }
}

void CommandPalette::load_records(Connection& database)
{
    // What changes from here on is either read by the loader or changes the data version.
    try {
        read_at = data_version(database);
    } catch (const DatabaseError&) {
        read_at = -1; // locked: the records are read again at the next open
    }
    database.take_changed_rows();
    loading = true;
    worker_running = true;
    loader->start();
}

void CommandPalette::catch_up(Connection& database)
{
    if (database.in_transaction())
        return; // a writer is midway; its rows are read once it has ended
    const Connection::ChangedRows changed = database.take_changed_rows();
    if (changed.overflowed) {
        if (worker_running)
            read_at = -1; // read them all once the worker has finished with the index
        else
            load_records(database);
        return;
    }
    try {
        search.update_rows(database, changed.rows);
    } catch (const DatabaseError&) {
        read_at = -1; // those rows are not known now: read them all at the next open
        throw;
    }
}

void CommandPalette::take_loaded(std::vector<PaletteItem> items, const QString& problem)
{
    loading = false;
    load_problem = problem;
    if (!problem.isEmpty()) {
        read_at = -1; // try again at the next open
    } else {
        search.set_items(std::move(items));
        try {
            ::Session session = db_manager->Session();
            session.set_lock_wait(keystroke_lock_wait_ms);
            catch_up(session.database());
        } catch (const DatabaseError& error) {
            load_problem = QString::fromUtf8(error.what());
        }
    }
    run_search();
}

void CommandPalette::run_search()
{
    if (!isVisible())
        return;
    PaletteResult result;
    try {
        ::Session session = db_manager->Session();
        session.set_lock_wait(keystroke_lock_wait_ms);
        result = search.search(palette_input->text(), recent, &session.database());
        if (!result.problem.isEmpty() && index_problem.isEmpty() &&
            !search_index_whole(session.database())) {
            // An index another program dropped or broke is built again off the GUI thread,
            // after the records are read again.
            indexing = true;
            if (!worker_running)
                load_records(session.database());
        }
    } catch (const DatabaseError& error) {
        result = search.search(palette_input->text(), recent, nullptr);
        result.problem = QString::fromUtf8(error.what());
    }
    show_status(result.problem);

    rows = std::move(result.rows);
    palette_results->setUpdatesEnabled(false);
    palette_results->clear();
    for (const PaletteRow& row : rows) {
        auto* item = new QListWidgetItem(row.title);
        item->setData(PaletteRowDelegate::kind_role, kind_label(row.kind));
        item->setData(PaletteRowDelegate::context_role, row.context);
        item->setData(PaletteRowDelegate::matched_role, QVariant::fromValue(row.matched));
        palette_results->addItem(item);
    }
    if (!rows.empty())
        palette_results->setCurrentRow(0);
    palette_results->setUpdatesEnabled(true);
}

void CommandPalette::show_status(const QString& search_problem)
{
    QString status;
    if (indexing)
        status = QStringLiteral("Indexing...");
    else if (loading && !search.loaded())
        status = QStringLiteral("Loading...");
    else
        for (const QString& problem : {search_problem, load_problem, index_problem})
            if (!problem.isEmpty()) {
                status = problem.startsWith(QLatin1String("Search unavailable: "))
                             ? problem
                             : QStringLiteral("Search unavailable: ") + problem;
                break;
            }
    palette_status->setText(status);
    palette_status->setVisible(!status.isEmpty());
}

void CommandPalette::activate_current()
{
    const int row = palette_results->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return;
    const PaletteRow chosen = rows[static_cast<size_t>(row)];
    try {
        ::Session session = db_manager->Session();
        session.set_lock_wait(keystroke_lock_wait_ms);
        remember_opened(session.database(), {kind_name(chosen.kind), QString::number(chosen.key)});
    } catch (const DatabaseError&) {
        // A file that cannot be written (read-only, locked, full) still opens the row.
    }
    close_palette();
    emit row_chosen(chosen);
}

void CommandPalette::move_current(int by)
{
    const int count = palette_results->count();
    if (count == 0)
        return;
    const int row = std::clamp(palette_results->currentRow() + by, 0, count - 1);
    palette_results->setCurrentRow(row);
    palette_results->scrollToItem(palette_results->item(row));
}

void CommandPalette::place()
{
    const QWidget* window = parentWidget();
    const int width = std::min(640, std::max(200, window->width() - 40));
    const int top = std::min(60, window->height() / 10);
    const int height = std::min(440, std::max(120, window->height() - top - 20));
    setGeometry((window->width() - width) / 2, top, width, height);
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* window = parentWidget();
    if (event->type() == QEvent::Paint && !load_requested) {
        // The records are read while the user looks at the window, not when the box opens, and
        // only once its first frame is painted, which they would slow down.
        auto* painted = qobject_cast<QWidget*>(watched);
        if (painted && painted->window() == window) {
            load_requested = true;
            QMetaObject::invokeMethod(this, guarded([this] {
                                          if (!search.loaded() && !worker_running)
                                              refresh_items();
                                      }),
                                      Qt::QueuedConnection);
        }
        return false;
    }
    if (watched == window && event->type() == QEvent::Resize && isVisible()) {
        place();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        if (is_toggle_key(key) && target && target->window() == window) {
            run_action([this] { toggle(); });
            return true;
        }
        if (watched != palette_input)
            return false;
        const int page = std::max(1, palette_results->viewport()->height() /
                                         std::max(1, palette_results->sizeHintForRow(0)));
        const bool control = key->modifiers() == Qt::ControlModifier;
        switch (key->key()) {
        case Qt::Key_Escape:
            close_palette();
            return true;
        case Qt::Key_Down:
            move_current(1);
            return true;
        case Qt::Key_Up:
            move_current(-1);
            return true;
        case Qt::Key_N:
        case Qt::Key_P:
            if (!control)
                return false;
            move_current(key->key() == Qt::Key_N ? 1 : -1);
            return true;
        case Qt::Key_PageDown:
            move_current(page);
            return true;
        case Qt::Key_PageUp:
            move_current(-page);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (search_queued) { // the rows must be those of the text the user sees
                search_queued = false;
                run_action([this] { run_search(); });
            }
            run_action([this] { activate_current(); });
            return true;
        default:
            return false;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && target->window() == window && target != this && !isAncestorOf(target))
            close_palette(); // the click goes on to what it was meant for
    }
    return false;
}
