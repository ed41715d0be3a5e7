// Writes a PNG of every page of the main window in both themes into the folder it is given:
//   tovi_screenshots OUTPUT_DIR
// It starts Tovi as usual, offscreen, on a throwaway data directory seeded with the shipped
// reference content.
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/pages/glossary_page.h"
#include "ui/pages/query_snippets_page.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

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

bool photograph_pages(MainWindow& window, const QString& output)
{
    const char* names[] = {"home",    "cheatsheets", "search",   "devtools",   "settings",
                           "queries", "about",       "glossary", "my_snippets"};
    QDir().mkpath(output);
    for (const char* theme : {"dark", "light"}) {
        qApp->setStyleSheet(theme_manager->get_style(QString::fromLatin1(theme)));
        open_query_snippet(*window.query_snippets_page);
        open_glossary_term(*window.glossary_page);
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
        const int status = photograph_pages(window, output) ? 0 : 1;
        QMetaObject::invokeMethod(
            qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
}
