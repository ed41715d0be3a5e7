// Writes a PNG of every page of the main window in both themes into the folder it is given,
// with the export dialog, a tutorial's code menu and the My Snippets page on a small screen:
//   tovi_screenshots OUTPUT_DIR
// It starts Tovi as usual, offscreen, on a throwaway data directory seeded with the shipped
// reference content, with a 1280 by 860 screen and a 1024 by 640 one beside it.
#include "database/manager.h"
#include "ui/application.h"
#include "ui/command_palette.h"
#include "ui/main_window.h"
#include "ui/pages/cheatsheet_page.h"
#include "ui/pages/glossary_page.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/query_snippets_page.h"
#include "ui/pages/search_page.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

namespace {

// The search page with hits of both kinds and one snippet open, rendered in the current theme.
// Tovi never writes the snippets table, so the throwaway database gets a few rows of its own.
void prepare_search_page(MainWindow& window)
{
    Session session = db_manager->get_session();
    if (session.count<Snippet>() == 0) {
        session.add(Snippet{std::nullopt, "Structural pattern matching",
                            "match command.split():\n"
                            "    case [\"go\", direction]:\n"
                            "        move(direction)\n"
                            "    case [\"quit\" | \"exit\"]:\n"
                            "        raise SystemExit\n"
                            "    case _:\n"
                            "        print(f\"Unknown command: {command!r}\")",
                            "Python", "pattern matching, match, control flow"});
        session.add(Snippet{std::nullopt, "Pattern matching on a tuple",
                            "match point {\n"
                            "    (0, 0) => println!(\"origin\"),\n"
                            "    (x, 0) | (0, x) => println!(\"on an axis at {x}\"),\n"
                            "    _ => println!(\"elsewhere\"),\n"
                            "}",
                            "Rust", "pattern matching, tuples"});
        session.add(Snippet{std::nullopt, "Glob pattern matching of file names",
                            "for f in *.log; do gzip \"$f\"; done", "Bash", std::nullopt});
        session.commit();
    }
    SearchPage* page = window.search_page;
    page->search_input->setText(QStringLiteral("pattern match"));
    const QList<QListWidgetItem*> hits =
        page->results_list->findItems(QStringLiteral("Structural"), Qt::MatchContains);
    if (!hits.isEmpty()) {
        page->results_list->setCurrentItem(hits.first());
        page->display_result(hits.first());
    }
}

// Selects the row with `text` and shows its record as a click does; the detail view takes the
// colours of the theme current at this moment.
template <typename Page>
void open_row(Page& page, QListWidget* list, void (Page::*show)(QListWidgetItem*),
              const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchStartsWith);
    if (found.isEmpty())
        return;
    list->setCurrentItem(found.first());
    list->scrollToItem(found.first());
    (page.*show)(found.first());
}

// SQL joins, with the three-table join open.
void open_query_snippet(QuerySnippetsPage& page)
{
    page.category_filter->setCurrentText(QStringLiteral("SQL"));
    page.type_filter->setCurrentText(QStringLiteral("Join"));
    open_row(page, page.results_list, &QuerySnippetsPage::display_result,
             QStringLiteral("SQL | Join orders, order items"));
}

// Terms about hashing, with "Hash Table" open.
void open_glossary_term(GlossaryPage& page)
{
    page.search_input->setText(QStringLiteral("hash"));
    open_row(page, page.terms_list, &GlossaryPage::display_term, QStringLiteral("Hash Table"));
}

// Opens the first tutorial that begins with a code block and a table near its top, rendered in
// the current theme.
void show_a_tutorial(MainWindow& window)
{
    CheatsheetPage* page = window.cheatsheet_page;
    for (int row = 0; row < page->results_list->count(); ++row) {
        const QString content =
            page->current_results[static_cast<size_t>(row)].content.value_or("");
        const qsizetype code = content.indexOf(QStringLiteral("```"));
        const qsizetype table = content.indexOf(QStringLiteral("|---"));
        if (code >= 0 && code < 900 && table >= 0 && table < 1500) {
            page->results_list->setCurrentRow(row);
            page->display_result(page->results_list->item(row));
            return;
        }
    }
}

// Brings pages into a state worth showing; runs again in each theme, since a detail view keeps
// the colours of the theme it was rendered in.
void prepare_pages(MainWindow& window)
{
    show_a_tutorial(window);
    open_query_snippet(*window.query_snippets_page);
    open_glossary_term(*window.glossary_page);
    prepare_search_page(window);
}

bool save(const QPixmap& picture, const QString& file)
{
    if (picture.save(file))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

// The export's file dialog over the My Snippets page, opened in a folder with a few files.
bool photograph_export_dialog(MainWindow& window, const QString& file)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("archive"));
    for (const char* name : {"my_snippets.json", "snippets_2024-03.csv", "team_snippets.json"}) {
        QFile export_file(folder.filePath(QString::fromLatin1(name)));
        if (export_file.open(QIODevice::WriteOnly))
            export_file.write(QByteArray(1800, ' '));
    }
    const QString working = QDir::currentPath();
    QDir::setCurrent(folder.path());
    window.switch_page(8);
    bool saved = false;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The folder is read in the background.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 2000 && view->model()->rowCount(view->rootIndex()) < 3)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        // The dialog where it stands over the window.
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.drawPixmap(dialog->geometry().topLeft() - window.geometry().topLeft(),
                           dialog->grab());
        painter.end();
        saved = save(picture, file);
        dialog->reject();
    });
    window.my_snippets_page->btn_export->click();
    QDir::setCurrent(working);
    return saved;
}

// The context menu of a code block in the tutorial on show, its tools submenu open, over the
// window.
bool photograph_code_menu(MainWindow& window, const QString& file)
{
    window.switch_page(1);
    QApplication::processEvents();
    QTextBrowser* view = window.cheatsheet_page->detail_view;
    QTextCursor at(view->document());
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        if (block.blockFormat().nonBreakableLines() && !block.text().isEmpty()) {
            at = QTextCursor(block);
            break;
        }
    const QPoint point = view->cursorRect(at).center() + QPoint(60, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
    QApplication::sendEvent(view->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    QAction* tools = menu->actions().value(2);
    menu->setActiveAction(tools);
    tools->menu()->popup(menu->mapToGlobal(menu->actionGeometry(tools).topRight()));
    QApplication::processEvents();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    for (QMenu* shown : {menu, tools->menu()})
        painter.drawPixmap(shown->geometry().topLeft() - window.geometry().topLeft(),
                           shown->grab());
    painter.end();
    tools->menu()->close();
    menu->close();
    return save(picture, file);
}

// The Ctrl+K box over the home page, with a query that finds a tool, records and a snippet.
bool photograph_palette(MainWindow& window, const QString& file)
{
    window.switch_page(0);
    CommandPalette* palette = window.command_palette;
    palette->open();
    palette->palette_input->setText(QStringLiteral("json"));
    QApplication::processEvents();
    const bool saved = save(window.grab(), file);
    palette->close_palette();
    return saved;
}

// A second window on the small screen, showing My Snippets, in the current theme.
bool photograph_small_screen(const QString& output, const char* theme)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    MainWindow small;
    small.setScreen(screens.back());
    small.move(screens.back()->geometry().topLeft());
    small.switch_page(8);
    small.my_snippets_page->load_snippets();
    small.my_snippets_page->on_snippet_selected(small.my_snippets_page->snippet_list->item(0));
    small.my_snippets_page->snippet_list->setCurrentRow(0);
    small.show();
    QApplication::processEvents();
    return save(small.grab(), QStringLiteral("%1/%2-small_screen.png").arg(output, theme));
}

bool photograph_pages(MainWindow& window, const QString& output)
{
    const char* names[] = {"home",    "cheatsheets", "search",   "devtools",   "settings",
                           "queries", "about",       "glossary", "my_snippets"};
    QDir().mkpath(output);
    for (const char* theme : {"dark", "light"}) {
        qApp->setStyleSheet(theme_manager->get_style(QString::fromLatin1(theme)));
        prepare_pages(window);
        for (int index = 0; index < window.content_stack->count(); ++index) {
            window.switch_page(index);
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/%2-%3.png").arg(output, theme, names[index]);
            if (!save(window.grab(), file))
                return false;
        }
        if (!photograph_palette(window, QStringLiteral("%1/%2-palette.png").arg(output, theme)))
            return false;
        const QString dialog = QStringLiteral("%1/%2-export_dialog.png").arg(output, theme);
        const QString code_menu = QStringLiteral("%1/%2-code_menu.png").arg(output, theme);
        if (!photograph_code_menu(window, code_menu) || !photograph_export_dialog(window, dialog) ||
            !photograph_small_screen(output, theme))
            return false;
    }
    return true;
}

// A few snippets of the user's own, the newest one open in the form.
void prepare_my_snippets(MainWindow& window)
{
    ::Session session = db_manager->Session();
    session.add(UserSnippet{std::nullopt, "Top customers by revenue", "SQL",
                            "SELECT customer_id, SUM(total) AS revenue\nFROM orders\nGROUP BY "
                            "customer_id\nORDER BY revenue DESC\nLIMIT 10;",
                            "The ten best customers.", "2024-03-04T09:12:44.182733"});
    session.add(UserSnippet{std::nullopt, "Find large files", "Bash",
                            "find . -type f -size +100M -exec ls -lh {} +", "",
                            "2024-03-05T11:30:02.004512"});
    session.add(UserSnippet{std::nullopt, "Read JSON lines", "Rust",
                            "for line in reader.lines() {\n    let value: Value = "
                            "serde_json::from_str(&line?)?;\n    println!(\"{value}\");\n}",
                            "", "2024-03-06T16:45:10"});
    session.add(UserSnippet{
        std::nullopt, "Quick sort", "Python",
        "def quick_sort(items):\n    if len(items) <= 1:\n        return items\n    pivot, *rest = "
        "items\n    smaller = [x for x in rest if x < pivot]\n    larger = [x for x in rest if x "
        ">= pivot]\n    return quick_sort(smaller) + [pivot] + quick_sort(larger)",
        "Sorts a list without changing it; the first item is the pivot.",
        "2024-03-07T08:05:31.559012"});
    session.commit();
    MySnippetsPage* page = window.my_snippets_page;
    page->load_snippets();
    page->on_snippet_selected(page->snippet_list->item(0));
    page->snippet_list->setCurrentRow(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString screens = home.filePath(QStringLiteral("screens.json"));
    QFile screen_file(screens);
    if (!screen_file.open(QIODevice::WriteOnly) || screen_file.write(R"({"screens": [
            {"name": "desktop", "x": 0, "y": 0, "width": 1280, "height": 860, "logicalDpi": 96},
            {"name": "small", "x": 1280, "y": 0, "width": 1024, "height": 640, "logicalDpi": 96}
        ]})") < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(screens));
        return 1;
    }
    screen_file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    return run_application(argc, argv, [&output](MainWindow& window) {
        prepare_my_snippets(window);
        const int status = photograph_pages(window, output) ? 0 : 1;
        QMetaObject::invokeMethod(
            qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
}
