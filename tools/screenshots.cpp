// Writes a PNG of every page of the main window in both themes into the folder it is given:
//   tovi_screenshots OUTPUT_DIR
// It starts Tovi as usual, offscreen, on a throwaway data directory seeded with the shipped
// reference content.
#include "database/manager.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/search_page.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTemporaryDir>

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

bool photograph_pages(MainWindow& window, const QString& output)
{
    const char* names[] = {"home",    "cheatsheets", "search",   "devtools",   "settings",
                           "queries", "about",       "glossary", "my_snippets"};
    QDir().mkpath(output);
    for (const char* theme : {"dark", "light"}) {
        qApp->setStyleSheet(theme_manager->get_style(QString::fromLatin1(theme)));
        prepare_search_page(window);
        for (int index = 0; index < window.content_stack->count(); ++index) {
            window.switch_page(index);
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/%2-%3.png").arg(output, theme, names[index]);
            if (!window.grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return false;
            }
        }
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return run_application(argc, argv, [&output](MainWindow& window) {
        prepare_my_snippets(window);
        const int status = photograph_pages(window, output) ? 0 : 1;
        QMetaObject::invokeMethod(
            qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
}
