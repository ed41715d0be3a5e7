/*
 * Tests the main window as a whole: menus, home cards, sidebar and settings controls are operated,
 * then the page stack, the checked sidebar buttons, captured output or search results are
 * compared. Each test function, and each data row of one, gets a fresh sandbox, database, theme
 * manager and window from init(); the two managers are reached through the globals db_manager and
 * theme_manager. The application's style sheet and font outlive that set-up, so the tests that
 * compare them first set or read them.
 */
#include "database/manager.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/nav_button.h"
#include "ui/pages/about_page.h"
#include "ui/pages/cheatsheet_page.h"
#include "ui/pages/devtools_page.h"
#include "ui/pages/glossary_page.h"
#include "ui/pages/home_page.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/query_snippets_page.h"
#include "ui/pages/search_page.h"
#include "ui/pages/settings_page.h"
#include "ui/pages/tool_card.h"
#include "ui/sidebar.h"
#include "utils/theme_manager.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// Lists the checked buttons by label, in sidebar order. A button text is a space, the icon, two
// spaces and the label, so the section from field 1 on drops the icon: " {}  JSON Formatter" gives
// "JSON Formatter". A button without an icon has no double space and would show up here as an
// empty string.
QStringList checked_buttons(const MainWindow& window)
{
    QStringList names;
    for (NavButton* button : window.sidebar->nav_buttons)
        if (button->isChecked())
            names << button->text().section("  ", 1);
    return names;
}

// Finds an entry by the exact texts of its menu and of itself, and returns nullptr when either
// does not match. Some callers trigger the result directly, so renaming an entry means changing
// those calls too.
QAction* menu_action(MainWindow& window, const QString& menu, const QString& entry)
{
    for (QAction* top : window.menuBar()->actions())
        if (top->text() == menu)
            for (QAction* action : top->menu()->actions())
                if (action->text() == entry)
                    return action;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which surround each
// run, and the slots ending in _data, which supply the rows for the test of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void window_frame();
    void menus_are_exact();
    void menu_entries_switch_pages_data();
    void menu_entries_switch_pages();
    void exit_closes_the_window();
    void pages_sit_at_their_indices();
    void home_cards_and_sidebar_lead_to_pages();
    void tools_page_keeps_its_last_tab();
    void apply_sets_style_font_and_reports_twice_data();
    void apply_sets_style_font_and_reports_twice();
    void apply_abandons_on_unreadable_template();
    void sidebar_search_routes_to_the_search_page_data();
    void sidebar_search_routes_to_the_search_page();
    void sidebar_typing_searches_twice_unless_the_box_holds_the_text();

private:
    // Declared in the order init() fills them, so implicit destruction would also take the window
    // first and the sandbox last.
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<MainWindow> window;
};

// The sandbox comes first so that the managers and the window are created inside it. Both globals
// are set before the window is built, so code that reads them during construction finds this
// test's objects. They are plain pointers; ownership stays with the unique_ptr members.
void TestMainWindow::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
    themes = std::make_unique<ThemeManager>();
    theme_manager = themes.get();
    window = std::make_unique<MainWindow>();
}

// Tears down in the reverse order of init(): the window goes while the managers it works with
// still exist, and the sandbox goes after everything that was created in it.
void TestMainWindow::cleanup()
{
    window.reset();
    themes.reset();
    database.reset();
    sandbox.reset();
}

void TestMainWindow::window_frame()
{
    QCOMPARE(window->windowTitle(), "Tovi - Developer Toolkit");
    QCOMPARE(window->size(), QSize(1100, 750));
    // The constructor must leave showing the window to its caller.
    QVERIFY(!window->isVisible());
    QCOMPARE(window->content_stack->count(), 9);
    QCOMPARE(window->content_stack->currentIndex(), 0);
    QCOMPARE(checked_buttons(*window), QStringList{"All tools"});
}

// Flattens the menu bar into one string per menu and compares the whole list, so an added,
// missing, renamed or reordered entry fails. A shortcut is appended in brackets, as in "Exit
// [Ctrl+Q]"; toString() uses the portable format by default, which keeps that text the same on all
// platforms.
void TestMainWindow::menus_are_exact()
{
    QStringList layout;
    for (QAction* top : window->menuBar()->actions()) {
        QStringList entries;
        for (QAction* action : top->menu()->actions()) {
            QVERIFY(!action->isSeparator());
            QVERIFY(!action->isCheckable());
            QVERIFY(action->icon().isNull());
            QCOMPARE(action->parent(), window.get());
            entries << action->text() + (action->shortcut().isEmpty()
                                             ? QString()
                                             : " [" + action->shortcut().toString() + "]");
        }
        layout << top->text() + ": " + entries.join(", ");
    }
    QCOMPARE(layout, QStringList({"File: Exit [Ctrl+Q]",
                                  "Tools: Home, Cheatsheets, Search, Settings, Glossary",
                                  "Help: About Tovi, Help Contents"}));
}

void TestMainWindow::menu_entries_switch_pages_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("home") << "Tools"
                          << "Home" << 0 << QStringList{"All tools"};
    QTest::newRow("cheatsheets") << "Tools"
                                 << "Cheatsheets" << 1 << QStringList{"Languages"};
    // No sidebar button carries index 2, nor index 6 used by the Help rows, so opening those pages
    // must leave nothing checked.
    QTest::newRow("search") << "Tools"
                            << "Search" << 2 << QStringList{};
    QTest::newRow("settings") << "Tools"
                              << "Settings" << 4 << QStringList{"Settings"};
    QTest::newRow("glossary") << "Tools"
                              << "Glossary" << 7 << QStringList{"Glossary"};
    QTest::newRow("about") << "Help"
                           << "About Tovi" << 6 << QStringList{};
    // Both Help entries lead to the same page.
    QTest::newRow("help contents") << "Help"
                                   << "Help Contents" << 6 << QStringList{};
}

void TestMainWindow::menu_entries_switch_pages()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(int, page);
    QFETCH(QStringList, checked);

    window->switch_page(3); // start from a page with several checked buttons
    QCOMPARE(checked_buttons(*window), QStringList({"Base64", "Hash Gen", "JSON Formatter"}));
    QAction* action = menu_action(*window, menu, entry);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(window->content_stack->currentIndex(), page);
    QCOMPARE(checked_buttons(*window), checked);
    action->trigger(); // choosing the page already shown changes nothing
    QCOMPARE(window->content_stack->currentIndex(), page);
    QCOMPARE(checked_buttons(*window), checked);
}

// Sends the shortcut rather than triggering the action, which also proves that Ctrl+Q reaches the
// menu entry. The window has to be on screen first, and its closing is polled for because it need
// not be finished when keyClick returns.
void TestMainWindow::exit_closes_the_window()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!window->isVisible());
}

// Pins the order of the stack. Sidebar buttons and switch_page() address pages by bare number, so
// inserting a page in the middle would silently redirect them.
void TestMainWindow::pages_sit_at_their_indices()
{
    const QList<QWidget*> pages{
        window->home_page,     window->cheatsheet_page, window->search_page,
        window->devtools_page, window->settings_page,   window->query_snippets_page,
        window->about_page,    window->glossary_page,   window->my_snippets_page};
    for (int index = 0; index < pages.size(); ++index)
        QCOMPARE(window->content_stack->widget(index), pages[index]);
}

void TestMainWindow::home_cards_and_sidebar_lead_to_pages()
{
    for (ToolCard* card : window->home_page->findChildren<ToolCard*>()) {
        if (card->findChild<QLabel*>("card_title")->text() != "Hash Generator")
            continue;
        // A press without release, and with the right button, is already enough to open the page.
        // Should no card have the title, the stack stays at 0 and the next check fails.
        QTest::mousePress(card, Qt::RightButton);
    }
    QCOMPARE(window->content_stack->currentIndex(), 3);
    QCOMPARE(checked_buttons(*window), QStringList({"Base64", "Hash Gen", "JSON Formatter"}));

    QTest::mouseClick(window->sidebar->btn_qs, Qt::LeftButton);
    QCOMPARE(window->content_stack->currentIndex(), 5);
    QCOMPARE(checked_buttons(*window), QStringList{"Query Snippets"});

    // Clears the checks through a page without a button, so the three names below can only come
    // from the click that follows.
    menu_action(*window, "Help", "About Tovi")->trigger();
    QCOMPARE(checked_buttons(*window), QStringList{});
    QTest::mouseClick(window->sidebar->btn_json, Qt::LeftButton);
    QCOMPARE(checked_buttons(*window), QStringList({"Base64", "Hash Gen", "JSON Formatter"}));
}

// The Hash Gen button opens the tools page but does not select a tab. The page starts on Base64,
// and after a detour to the home page it still shows the tab that was set last.
void TestMainWindow::tools_page_keeps_its_last_tab()
{
    QTabWidget* tabs = window->devtools_page->tabs;
    QTest::mouseClick(window->sidebar->btn_hash, Qt::LeftButton);
    QCOMPARE(window->content_stack->currentWidget(), window->devtools_page);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), "Base64");

    tabs->setCurrentIndex(1);
    QTest::mouseClick(window->sidebar->btn_home, Qt::LeftButton);
    QTest::mouseClick(window->sidebar->btn_hash, Qt::LeftButton);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), "JSON Formatter");
}

void TestMainWindow::apply_sets_style_font_and_reports_twice_data()
{
    QTest::addColumn<bool>("with_template");
    QTest::addColumn<int>("theme_index");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected_style");
    QTest::addColumn<QString>("line");

    // Index 1 selects light and 0 selects dark. With light, the template "x{color:{{TEXT_COLOR}}}"
    // becomes "x{color:#333333}": the placeholder goes with its double braces, and the last brace
    // closes the rule.
    QTest::newRow("light") << true << 1 << 16 << "x{color:#333333}"
                           << "Applied light theme with font size 16";
    QTest::newRow("dark unchanged") << true << 0 << 12 << "x{color:#e0e0e0}"
                                    << "Applied dark theme with font size 12";
    // A missing template is no failure: the style becomes empty, while font and report go ahead as
    // usual.
    QTest::newRow("no template") << false << 1 << 24 << ""
                                 << "Applied light theme with font size 24";
}

void TestMainWindow::apply_sets_style_font_and_reports_twice()
{
    QFETCH(bool, with_template);
    QFETCH(int, theme_index);
    QFETCH(int, size);
    QFETCH(QString, expected_style);
    QFETCH(QString, line);
    if (with_template)
        sandbox->write_resource("tovi/resources/style.qss", "x{color:{{TEXT_COLOR}}}");
    // A marker style, so that an empty result in the row without a template is seen to be set and
    // not left over.
    qApp->setStyleSheet("y{}");

    window->settings_page->theme_combo->setCurrentIndex(theme_index);
    window->settings_page->font_spin->setValue(size);
    // Capturing starts after the controls are set, so the lines belong to the click alone. One
    // click is expected to print the same line twice.
    StdoutCapture output;
    QTest::mouseClick(window->settings_page->apply_btn, Qt::LeftButton);
    QCOMPARE(output.lines(), QStringList({line, line}));
    QCOMPARE(qApp->styleSheet(), expected_style);
    QCOMPARE(QApplication::font().pointSize(), size);
    QCOMPARE(theme_manager->current_theme, theme_index ? "light" : "dark");
}

void TestMainWindow::apply_abandons_on_unreadable_template()
{
    // Creates a directory with the template's name: the path exists but cannot be opened as a
    // file. This differs from a missing template, which is applied as an empty style.
    QVERIFY(QDir().mkpath(sandbox->resources() + "/tovi/resources/style.qss"));
    qApp->setStyleSheet("y{}");
    // Read, not hard-coded, because earlier tests change the application font. Asking for three
    // points more makes any change visible.
    const int size = QApplication::font().pointSize();
    window->settings_page->theme_combo->setCurrentIndex(1);
    window->settings_page->font_spin->setValue(size + 3);
    StdoutCapture output;
    QTest::mouseClick(window->settings_page->apply_btn, Qt::LeftButton);
    QCOMPARE(output.lines(), QStringList());
    QCOMPARE(qApp->styleSheet(), "y{}");
    QCOMPARE(QApplication::font().pointSize(), size);
    // The theme name has already changed by the time the template fails, although style and font
    // keep their old values.
    QCOMPARE(theme_manager->current_theme, "light");
}

void TestMainWindow::sidebar_search_routes_to_the_search_page_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("hits");

    // Text made up of whitespace, including the Unicode kinds in the next row, is ignored: no page
    // change, no search, and the box stays empty.
    QTest::newRow("spaces only") << "   " << 0 << "" << 0 << 0;
    QTest::newRow("tab, no-break space, line separator") << "\t\u00A0\u2028" << 0 << "" << 0 << 0;
    // Surrounding spaces are passed on as typed, so " py " does not match "Python" while "py"
    // does, regardless of case.
    QTest::newRow("untrimmed text") << " py " << 2 << " py " << 2 << 0;
    QTest::newRow("word") << "py" << 2 << "py" << 2 << 1;
    // The search runs for a single character too, but yields nothing although "Python" contains a
    // p.
    QTest::newRow("one character") << "p" << 2 << "p" << 2 << 0;
}

void TestMainWindow::sidebar_search_routes_to_the_search_page()
{
    QFETCH(QString, text);
    QFETCH(int, page);
    QFETCH(QString, box);
    QFETCH(int, runs);
    QFETCH(int, hits);
    Session session = db_manager->get_session();
    // Stored and committed before the text is entered, so the search can find it. It is the one
    // record that the expected hits count.
    session.add(LanguageTutorial{std::nullopt, "Python", "Loops", "for x in y: pass"});
    session.commit();

    SearchPage* search = window->search_page;
    // Each reset of the result list's model is counted as one search run.
    QSignalSpy searches(search->results_list->model(), &QAbstractItemModel::modelReset);
    window->sidebar->search_bar->setText(text);
    QCOMPARE(window->content_stack->currentIndex(), page);
    QCOMPARE(search->search_input->text(), box);
    QCOMPARE(searches.count(), runs);
    // With no hits the list is really empty, without a row that says so.
    QCOMPARE(search->results_list->count(), hits);
    QCOMPARE(static_cast<int>(search->all_results.size()), hits);
    QCOMPARE(checked_buttons(*window), page == 2 ? QStringList{} : QStringList{"All tools"});
    QCOMPARE(window->sidebar->search_bar->text(), text);
}

// Follows one running total of searches. A new sidebar text costs two runs, one from the change of
// the page's own box and one from the sidebar's request; if the box already holds the text, the
// first drops out.
void TestMainWindow::sidebar_typing_searches_twice_unless_the_box_holds_the_text()
{
    SearchPage* search = window->search_page;
    QSignalSpy searches(search->results_list->model(), &QAbstractItemModel::modelReset);
    menu_action(*window, "Tools", "Search")->trigger();
    QCOMPARE(searches.count(), 0);

    QTest::keyClicks(window->sidebar->search_bar, "py");
    // Two keys make two texts, "p" and "py", at two runs each: 2 x 2 = 4.
    QCOMPARE(searches.count(), 4);
    QCOMPARE(search->search_input->text(), "py");

    search->search_input->setText("rust");
    // Editing the page's box directly adds a single run.
    QCOMPARE(searches.count(), 5);
    // Leaves the search page, so that the check for index 2 shows the sidebar bringing it back.
    window->switch_page(0);
    window->sidebar->search_bar->setText("rust");
    // The box already reads "rust" and does not change, so the total rises by one, from 5 to 6.
    QCOMPARE(searches.count(), 6);
    QCOMPARE(window->content_stack->currentIndex(), 2);

    window->switch_page(5);
    window->sidebar->search_bar->clear(); // the empty text leaves page and box alone
    QCOMPARE(searches.count(), 6);
    QCOMPARE(window->content_stack->currentIndex(), 5);
    QCOMPARE(search->search_input->text(), "rust");
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
