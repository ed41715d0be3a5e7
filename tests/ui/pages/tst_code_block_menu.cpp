// The code entries of the four detail views, driven as a user drives them: a right click or the
// keyboard's menu key opens the context menu, an entry is clicked, or Ctrl+Shift+C is pressed;
// the clipboard, My Snippets and Developer Tools are then read back, byte for byte.
#include "database/manager.h"
#include "support/modal_answerer.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/pages/cheatsheet_page.h"
#include "ui/pages/devtools_page.h"
#include "ui/pages/glossary_page.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/query_snippets_page.h"
#include "ui/pages/search_page.h"
#include "utils/resource_utils.h"
#include "utils/theme_manager.h"
#include "views/search_result.h"
#include "views/snippet_form.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Fixture code holding what the seed records do not: no-break spaces, CR LF, trailing blanks.
const QString odd_code = QString::fromUtf8("SELECT\u00a0name,\tcity  \r\n"
                                           "FROM\u00a0users\r\n"
                                           "\tWHERE id = 1;\t ");

// A fenced block of the Go tutorial as the seed file holds it; the first and the third indent
// with tabs.
QString seed_go_block(int index)
{
    const QJsonArray tutorials =
        QJsonDocument::fromJson(read_file(resource_root() + "/language_cheatsheet.json")).array();
    for (const QJsonValue& value : tutorials) {
        const QJsonObject object = value.toObject();
        if (object["language"].toString() != "Go" || object["topic"].toString() != "Basics")
            continue;
        // Splitting at the fences puts prose in the even parts and blocks in the odd ones: index 0
        // is part 1 and index 2 is part 5. section() then drops the info line, and chopped(1)
        // drops the line feed before the closing fence.
        const QStringList parts = object["content"].toString().split("```");
        // Odd parts are blocks: their first line is the info string.
        return parts.at(2 * index + 1).section('\n', 1).chopped(1);
    }
    // qFatal() ends the program, so the function needs no value to return here.
    qFatal("no Go Basics tutorial in the seed file");
}

// Copies plain files only, not subfolders, into a folder that must not hold them yet, since
// QFile::copy() does not overwrite.
void copy_folder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& file : QDir(from).entryInfoList(QDir::Files))
        QVERIFY(QFile::copy(file.filePath(), to + '/' + file.fileName()));
}

// The text of a tool box as the tools read it: paragraph breaks as LF, everything else kept.
QString box_text(const QTextEdit* box)
{
    return typed_text(*box->document());
}

// A block as an editor holds it: a text editor keeps lines, not their line-break characters, so
// CR LF arrives as a line break, as it does when pasted; every other character stays.
QString in_editor(QString block)
{
    // `block` is taken by value because replace() changes it in place. For odd_code the two CR LF
    // pairs become LF, while the tabs, no-break spaces and trailing blanks stay.
    return block.replace("\r\n", "\n");
}

// The name may sit on the action itself or on the submenu it opens; in both cases the result is
// the action in this menu. With no match it is null, which click_action() reports as a failure.
QAction* action_named(QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions())
        if (action->objectName() == name ||
            (action->menu() && action->menu()->objectName() == name))
            return action;
    return nullptr;
}

// actionGeometry() is in the menu's own coordinates, so the menu must be open. The check for an
// enabled action matters because a click on a disabled one does nothing and the test would fail
// later with a less clear message.
void click_action(QMenu* menu, QAction* action)
{
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

} // namespace

// All tests share one window and one database, made in initTestCase(). Records are stored there
// once, and init() puts the clipboard and the snippet form back to a known state before each test.
// No test may store a user snippet, since unsaved_edits_are_asked_about_first() expects none.
class TestCodeBlockMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void entries_sit_above_qt_own();
    void copy_code_data();
    void copy_code();
    void save_to_my_snippets_data();
    void save_to_my_snippets();
    void open_in_developer_tools_data();
    void open_in_developer_tools();
    void entries_without_a_block_are_disabled_data();
    void entries_without_a_block_are_disabled();
    void a_view_that_shows_nothing_yet();
    void unsaved_edits_are_asked_about_first();
    // Qt Test runs the slots in the order of declaration, so the ten-megabyte record is stored
    // after the other tests have run.
    void large_block();

private:
    // What show_record() leaves on screen: the page's index in content_stack and its detail view,
    // which still belongs to the page.
    struct View {
        int page;
        QTextBrowser* view;
    };
    // Shows the record of `kind` on its page; `expected` is its block as stored and `point_at`
    // a text shown inside that block.
    View show_record(const QString& kind, QString* expected = nullptr, QString* point_at = nullptr);
    // Opens the context menu at `text` of the view, or from the keyboard when `text` is empty.
    QMenu* open_menu(QTextBrowser* view, const QString& text);
    // Opens the context menu on the block holding `text`: by a right click on it, or with the
    // text cursor put there and the keyboard's menu key.
    QMenu* open_menu_on(QTextBrowser* view, const QString& text, bool by_keyboard);
    // Runs the code entry `route` reaches: "menu", "keyboard menu" or "shortcut".
    void copy_by(const QString& route, QTextBrowser* view, const QString& text);
    // Counts the UserSnippet records in a fresh session, so that a test can prove that filling the
    // form stored nothing.
    int stored_snippets();

    // Declared in the order of creation; the window goes first and the sandbox last when they are
    // taken down.
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<MainWindow> window;
};

void TestCodeBlockMenu::initTestCase()
{
    // The source folder is noted before the sandbox is made, and the seed and highlight files are
    // then copied from it.
    const QString source = resource_root();
    sandbox = std::make_unique<Sandbox>();
    for (const char* seed : {"language_cheatsheet.json", "queries_snippets.json", "glossary.json"})
        sandbox->write_resource(seed, read_file(source + '/' + seed));
    copy_folder(source + "/tovi/resources/highlight",
                sandbox->resources() + "/tovi/resources/highlight");
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
    themes = std::make_unique<ThemeManager>();
    theme_manager = themes.get();
    // With the seed files in place the records come from them, and seed_go_block() can read its
    // expected text from the same data.
    db_manager->seed_initial_data();
    ::Session session = db_manager->get_session();
    // The same odd_code goes into a query snippet, a glossary term and a search snippet, so one
    // expected text serves three kinds of view. The last record has no code and serves the test of
    // disabled entries.
    session.add(QuerySnippet{{}, "Odd users", odd_code, "SQL", "Select"});
    session.add(GlossaryTerm{{}, "Odd term", "A term whose example is odd.", odd_code});
    session.add(Snippet{{}, "Odd users", odd_code, "SQL", "odd"});
    session.add(QuerySnippet{{}, "No code", Text(), "SQL", "Select"});
    session.commit();
    session.close();

    // The window is built only after the commit, so its pages start with all of these records in
    // the database.
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestCodeBlockMenu::cleanupTestCase()
{
    // Reverse order of creation: the window goes before the managers its pages use, and the
    // sandbox last.
    window.reset();
    themes.reset();
    database.reset();
    sandbox.reset();
}

void TestCodeBlockMenu::init()
{
    // A known text in the clipboard lets a test tell "nothing was copied" from "something was
    // copied".
    QGuiApplication::clipboard()->setText("before");
    // save_to_my_snippets() ends with an unsaved draft in the shared window. Clearing it here
    // keeps the next test from meeting the question about unsaved changes.
    if (window->my_snippets_page->has_unsaved_edits()) {
        window->my_snippets_page->title_input->clear();
        window->my_snippets_page->prepare_new_snippet();
    }
}

TestCodeBlockMenu::View TestCodeBlockMenu::show_record(const QString& kind, QString* expected,
                                                       QString* point_at)
{
    QListWidget* list = nullptr;
    QString row;
    View shown{};
    // These defaults suit the kinds that store odd_code; the other branches replace them.
    QString block = odd_code;
    QString inside = "WHERE id = 1";
    if (kind == "tutorial") {
        window->switch_page(1);
        list = window->cheatsheet_page->results_list;
        row = "Go | Basics";
        shown = {1, window->cheatsheet_page->detail_view};
        // Index 2 is the third block of the tutorial, one of those indented with tabs, so a copy
        // that turned tabs into blanks would not match.
        block = seed_go_block(2);
        inside = "u := User{Name: \"Ada\", Age: 36}";
    } else if (kind == "query snippet") {
        window->switch_page(5);
        list = window->query_snippets_page->results_list;
        row = "SQL | Odd users";
        shown = {5, window->query_snippets_page->detail_view};
    } else if (kind == "query snippet without code") {
        window->switch_page(5);
        list = window->query_snippets_page->results_list;
        row = "SQL | No code";
        shown = {5, window->query_snippets_page->detail_view};
        // Without code there is no block to expect, so the title serves as the text to look for.
        block.clear();
        inside = "No code";
    } else if (kind == "glossary") {
        window->switch_page(7);
        list = window->glossary_page->terms_list;
        row = "Odd term";
        shown = {7, window->glossary_page->detail_view};
        inside = "WHERE";
    } else if (kind == "search tutorial") {
        window->switch_page(2);
        // The search page has to be given a query first, as the row looked up below is one of its
        // results.
        window->search_page->search_input->setText("Go");
        list = window->search_page->results_list;
        row = tutorial_row_prefix() + "Go: Basics";
        shown = {2, window->search_page->detail_view};
        block = seed_go_block(2);
        inside = "u := User{Name: \"Ada\", Age: 36}";
    } else {
        // Takes every kind not named above; the tests use it for "search snippet".
        window->switch_page(2);
        window->search_page->search_input->setText("Odd");
        list = window->search_page->results_list;
        row = snippet_row_prefix() + "SQL: Odd users";
        shown = {2, window->search_page->detail_view};
    }
    // The whole row text must match. A missing row ends the program, since no later step could
    // work without a record on show.
    const QList<QListWidgetItem*> items = list->findItems(row, Qt::MatchExactly);
    if (items.isEmpty())
        qFatal("no row %s", qPrintable(row));
    // The row must be inside the viewport before its rectangle is used as the place to click.
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items.first()).center());
    // Both outputs are optional: a test that needs only the view leaves them null.
    if (expected)
        *expected = block;
    if (point_at)
        *point_at = inside;
    return shown;
}

// Sends the context menu event and returns the popup that is open afterwards, or null if that is
// no QMenu. This relies on the menu staying open after the event has been handled, without
// blocking until it is closed.
QMenu* TestCodeBlockMenu::open_menu(QTextBrowser* view, const QString& text)
{
    if (text.isEmpty()) {
        view->setFocus();
        // The keyboard event goes to the view itself, and the text cursor stays where the caller
        // put it. The mouse event below goes to the viewport, where real mouse events arrive.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                view->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view, &event);
    } else {
        // Scrolled into view, then the pointer on the middle of the text.
        const QTextCursor found = view->document()->find(text);
        // A text that is not found would leave no place to click, so the program ends with the
        // text in the message.
        if (found.isNull())
            qFatal("no text %s in the view", qPrintable(text));
        QTextCursor at(view->document());
        // One character into the match, so that the point lies within the text and not on its left
        // edge.
        at.setPosition(found.selectionStart() + 1);
        view->setTextCursor(at);
        view->ensureCursorVisible();
        // cursorRect() is in viewport coordinates, which is why the global position is worked out
        // from the viewport and not from the view.
        const QPoint point = view->cursorRect(at).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &event);
    }
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QMenu* TestCodeBlockMenu::open_menu_on(QTextBrowser* view, const QString& text, bool by_keyboard)
{
    if (!by_keyboard)
        return open_menu(view, text);
    QTextCursor cursor(view->document());
    // From the keyboard the block is chosen by the text cursor, so it is put at the start of
    // `text` before the menu opens.
    cursor.setPosition(view->document()->find(text).selectionStart());
    view->setTextCursor(cursor);
    // The empty text makes open_menu() take its keyboard branch, which does not move the cursor
    // just set.
    return open_menu(view, QString());
}

// Only the "menu" route looks for `text`. The other two act on the block holding the text cursor,
// so the caller has to place it first.
void TestCodeBlockMenu::copy_by(const QString& route, QTextBrowser* view, const QString& text)
{
    if (route == "shortcut") {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        return;
    }
    // An empty text stands for the keyboard route in open_menu().
    QMenu* menu = open_menu(view, route == "menu" ? text : QString());
    QVERIFY(menu);
    click_action(menu, action_named(menu, "copy_code"));
}

int TestCodeBlockMenu::stored_snippets()
{
    ::Session session = db_manager->get_session();
    return static_cast<int>(session.all<UserSnippet>().size());
}

void TestCodeBlockMenu::entries_sit_above_qt_own()
{
    const View shown = show_record("query snippet");
    QMenu* menu = open_menu(shown.view, "WHERE id");
    QVERIFY(menu);
    QStringList texts;
    // A separator is written as "|", so its place can be checked in the same list as the entries.
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? "|" : action->text());
    QCOMPARE(texts.mid(0, 4),
             (QStringList{"Copy Code", "Save to My Snippets", "Open in Developer Tools", "|"}));
    QVERIFY(texts.size() > 4); // Qt's own entries follow
    QCOMPARE(menu->actions().first()->shortcut(), QKeySequence("Ctrl+Shift+C"));
    QStringList tools;
    // action_named() gives the entry that opens the submenu, and its menu() holds the four tools.
    for (QAction* action : action_named(menu, "open_in_developer_tools")->menu()->actions())
        tools << action->text();
    QCOMPARE(tools, (QStringList{"Format JSON", "Base64 Encode", "Base64 Decode", "Hash"}));
    // An open popup would still be the active one when the next test asks for its menu.
    menu->close();
}

void TestCodeBlockMenu::copy_code_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("route");
    // Five kinds by three routes give 15 rows, named for example "glossary, shortcut".
    for (const char* kind :
         {"tutorial", "query snippet", "glossary", "search tutorial", "search snippet"})
        for (const char* route : {"menu", "keyboard menu", "shortcut"})
            QTest::addRow("%s, %s", kind, route) << QString(kind) << QString(route);
}

void TestCodeBlockMenu::copy_code()
{
    QFETCH(QString, kind);
    QFETCH(QString, route);
    QString expected;
    QString inside;
    const View shown = show_record(kind, &expected, &inside);
    QCOMPARE(window->content_stack->currentIndex(), shown.page);
    // From the keyboard the block is the one holding the text cursor.
    const QTextCursor found = shown.view->document()->find(inside);
    QTextCursor cursor(shown.view->document());
    cursor.setPosition(found.selectionStart());
    // Needed by the two keyboard routes; for the mouse route open_menu() sets the cursor itself.
    shown.view->setTextCursor(cursor);
    copy_by(route, shown.view, inside);
    // The line breaks must come back as CR LF, unlike in an editor box. In UTF-8 a no-break space
    // is C2 A0 and a blank is 20, so a swapped character shows up as different bytes.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected.toUtf8());
}

void TestCodeBlockMenu::save_to_my_snippets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("by_keyboard");
    QTest::addColumn<QStringList>("fields");
    // The fields are title, language and description. The language differs by source for the same
    // code: "sql" from Query Snippets but "SQL" from the search page, and "text" for a glossary
    // term, which is stored with no language.
    const QList<std::pair<const char*, QStringList>> rows{
        {"tutorial", {"Go | Basics", "Go", "From Language Tutorials: Go | Basics"}},
        {"query snippet", {"Odd users", "sql", "From Query Snippets: SQL | Odd users"}},
        {"glossary", {"Odd term", "text", "From Programming Glossary: Odd term"}},
        {"search tutorial", {"Go | Basics", "Go", "From Language Tutorials: Go | Basics"}},
        {"search snippet", {"Odd users", "SQL", "From Search: Odd users"}},
    };
    for (const bool by_keyboard : {false, true})
        for (const auto& [kind, fields] : rows)
            QTest::addRow("%s, %s", kind, by_keyboard ? "keyboard menu" : "menu")
                << QString(kind) << by_keyboard << fields;
}

void TestCodeBlockMenu::save_to_my_snippets()
{
    QFETCH(QString, kind);
    QFETCH(bool, by_keyboard);
    QFETCH(QStringList, fields);
    QString expected;
    QString inside;
    const View shown = show_record(kind, &expected, &inside);
    // Counted before the entry is used, so that the last check proves the form was filled but
    // nothing was stored.
    const int before = stored_snippets();
    QMenu* menu = open_menu_on(shown.view, inside, by_keyboard);
    QVERIFY(menu);
    click_action(menu, action_named(menu, "save_to_my_snippets"));

    MySnippetsPage* page = window->my_snippets_page;
    QCOMPARE(window->content_stack->currentIndex(), 8);
    // No id means that the form holds a new draft and is not editing a stored snippet.
    QVERIFY(!page->current_snippet_id);
    QCOMPARE(page->title_input->text(), fields[0]);
    QCOMPARE(page->lang_input->text(), fields[1]);
    // The editor cannot hold CR LF, so the expected text goes through in_editor() first; the other
    // characters are compared unchanged.
    QCOMPARE(box_text(page->code_editor).toUtf8(), in_editor(expected).toUtf8());
    QCOMPARE(box_text(page->desc_input), fields[2]);
    QVERIFY(page->has_unsaved_edits());
    QCOMPARE(stored_snippets(), before);
}

void TestCodeBlockMenu::open_in_developer_tools_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("by_keyboard");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("tab");
    // The number is the tab the entry must bring up; encoding and decoding share tab 0.
    const QList<std::pair<const char*, int>> entries{
        {"Format JSON", 1}, {"Base64 Encode", 0}, {"Base64 Decode", 0}, {"Hash", 2}};
    // Two ways to open the menu, five kinds and four entries give 40 rows.
    for (const bool by_keyboard : {false, true})
        for (const char* kind :
             {"tutorial", "query snippet", "glossary", "search tutorial", "search snippet"})
            for (const auto& [entry, tab] : entries)
                QTest::addRow("%s, %s, %s", kind, entry, by_keyboard ? "keyboard menu" : "menu")
                    << QString(kind) << by_keyboard << QString(entry) << tab;
}

void TestCodeBlockMenu::open_in_developer_tools()
{
    QFETCH(QString, kind);
    QFETCH(bool, by_keyboard);
    QFETCH(QString, entry);
    QFETCH(int, tab);
    DevToolsPage* tools = window->devtools_page;
    // Picks the box that the entry must fill: tab 0 is Base64, tab 1 JSON and tab 2 the hash.
    QTextEdit* input = tab == 0 ? tools->b64_input : tab == 1 ? tools->json_io : tools->hash_input;
    // setPlainText() also clears the undo history, so a later undo can only take back what the
    // menu entry did.
    input->setPlainText("typed before");
    tools->b64_output->setPlainText("old output");
    tools->hash_output->setText("old digest");

    QString expected;
    QString inside;
    const View shown = show_record(kind, &expected, &inside);
    QMenu* menu = open_menu_on(shown.view, inside, by_keyboard);
    QVERIFY(menu);
    QAction* submenu = action_named(menu, "open_in_developer_tools");
    QVERIFY(submenu);
    // The submenu may be destroyed while the test waits, and the QPointer then turns null instead
    // of dangling.
    const QPointer<QMenu> entries = submenu->menu();
    // Right opens the submenu of the active entry. It may appear a little later, so the next check
    // waits for it instead of testing once.
    menu->setActiveAction(submenu);
    QTest::keyClick(menu, Qt::Key_Right);
    QTRY_VERIFY(entries && entries->isVisible());
    // Stays null when no entry has the wanted text, and click_action() then fails the test.
    QAction* chosen = nullptr;
    for (QAction* action : entries->actions())
        if (action->text() == entry)
            chosen = action;
    click_action(entries, chosen);

    QCOMPARE(window->content_stack->currentIndex(), 3);
    QCOMPARE(tools->tabs->currentIndex(), tab);
    QCOMPARE(box_text(input).toUtf8(), in_editor(expected).toUtf8());
    // Nothing ran: the output is cleared, not computed.
    if (tab == 0)
        QCOMPARE(box_text(tools->b64_output), QString());
    if (tab == 2)
        QCOMPARE(tools->hash_output->text(), QString());
    // One undo brings back what the box held.
    input->undo();
    // A single undo must be enough, so the new text has to replace the old one as one edit;
    // emptying the box and inserting as separate steps would need two.
    QCOMPARE(box_text(input), "typed before");
}

void TestCodeBlockMenu::entries_without_a_block_are_disabled_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("point_at");
    QTest::newRow("tutorial heading") << "tutorial"
                                      << "Go - Basics";
    QTest::newRow("tutorial prose") << "tutorial"
                                    << "A first program";
    QTest::newRow("query snippet description") << "query snippet"
                                               << "Description:";
    // The empty text opens the menu from the keyboard and also makes the test try the shortcut.
    QTest::newRow("query snippet without code") << "query snippet without code"
                                                << "";
    QTest::newRow("glossary definition") << "glossary"
                                         << "A term whose example";
    // The heading is looked up with its "#" mark, as the search page shows it, whereas the
    // tutorials page shows "Go - Basics".
    QTest::newRow("search tutorial prose") << "search tutorial"
                                           << "# Go Basics";
    QTest::newRow("search snippet tags") << "search snippet"
                                         << "Tags: odd";
}

void TestCodeBlockMenu::entries_without_a_block_are_disabled()
{
    QFETCH(QString, kind);
    QFETCH(QString, point_at);
    // The block and its text are not needed here, as the place to click comes from the data row.
    const View shown = show_record(kind);
    QMenu* menu = open_menu(shown.view, point_at);
    QVERIFY(menu);
    for (const char* name : {"copy_code", "save_to_my_snippets", "open_in_developer_tools"}) {
        QAction* action = action_named(menu, name);
        QVERIFY(action);
        // The entries must stay in the menu and be greyed out, not left out.
        QVERIFY(action->isVisible());
        QVERIFY2(!action->isEnabled(), name);
    }
    menu->close();
    if (point_at.isEmpty()) {
        // Nor does the shortcut copy anything.
        copy_by("shortcut", shown.view, QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), "before");
    }
}

void TestCodeBlockMenu::a_view_that_shows_nothing_yet()
{
    // A page of its own, because the search page in the shared window may already show a record
    // from an earlier test.
    SearchPage page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The mouse event goes to the viewport and the keyboard event to the view, as in open_menu().
    for (const bool by_mouse : {true, false}) {
        const QPoint point(40, 20);
        QContextMenuEvent event(by_mouse ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard,
                                point, page.detail_view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(by_mouse ? static_cast<QWidget*>(page.detail_view->viewport())
                                         : page.detail_view,
                                &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (const char* name : {"copy_code", "save_to_my_snippets", "open_in_developer_tools"})
            QVERIFY(!action_named(menu, name)->isEnabled());
        // Closed before the next round, so that activePopupWidget() returns the new menu and not
        // this one.
        menu->close();
    }
    page.detail_view->setFocus();
    QTest::keyClick(page.detail_view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // The text set by init() must still be there: the shortcut copies nothing when there is no
    // block.
    QCOMPARE(QGuiApplication::clipboard()->text(), "before");
}

void TestCodeBlockMenu::unsaved_edits_are_asked_about_first()
{
    MySnippetsPage* page = window->my_snippets_page;
    window->switch_page(8);
    // Typing makes the form hold unsaved edits, which must survive the move to another page in
    // show_record().
    QTest::keyClicks(page->title_input, "Typed title");
    QTest::keyClicks(page->code_editor, "typed code");

    // Cancel keeps the form as typed.
    QString expected;
    QString inside;
    View shown = show_record("query snippet", &expected, &inside);
    {
        // Set up before the click, since the question opens while the click is being handled. The
        // inner scope ends this answerer before the second one is made.
        ModalAnswerer answerer({press(QMessageBox::Cancel)});
        QMenu* menu = open_menu(shown.view, inside);
        click_action(menu, action_named(menu, "save_to_my_snippets"));
        // Exactly one question is asked, and after Cancel the draft stays in the form.
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(answerer.seen.first().contains("Unsaved Changes"));
    }
    QCOMPARE(page->title_input->text(), "Typed title");
    QCOMPARE(box_text(page->code_editor), "typed code");

    // Discard lets the new snippet in; nothing was stored either way.
    shown = show_record("query snippet", &expected, &inside);
    {
        ModalAnswerer answerer({press(QMessageBox::Discard)});
        QMenu* menu = open_menu(shown.view, inside);
        // Discard drops the typed draft, so the form must now hold the record's title and code.
        click_action(menu, action_named(menu, "save_to_my_snippets"));
    }
    QCOMPARE(page->title_input->text(), "Odd users");
    QCOMPARE(box_text(page->code_editor).toUtf8(), in_editor(expected).toUtf8());
    // The count covers the whole shared database, so it also proves that no earlier test stored a
    // snippet.
    QCOMPARE(stored_snippets(), 0);
}

void TestCodeBlockMenu::large_block()
{
    // Ten megabytes of code in lines of a hundred characters, with a no-break space and a CR LF.
    QString code;
    // 99 letters and the line feed make 100 characters.
    const QString line = QString(99, u'x') + u'\n';
    // 10 * 1024 * 1024 is 10,485,760, so adding whole lines stops at 10,485,800 characters.
    while (code.size() < 10 * 1024 * 1024)
        code += line;
    // Position 5,242,880 is the 81st character of its line, so it replaces an "x" and not a line
    // feed.
    code[5 * 1024 * 1024] = QChar::Nbsp;
    // Put in last, so it moves the no-break space along by 7. "LARGE" is also the text by which
    // the cursor is placed in the block below.
    code.insert(0, "LARGE\r\n");
    {
        ::Session session = db_manager->get_session();
        session.add(QuerySnippet{{}, "Large", code, "Redis", "Select"});
        session.commit();
    }
    // Built after the commit, so the new record is among its rows; the window's own page was made
    // before the record existed.
    QuerySnippetsPage page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QList<QListWidgetItem*> items =
        page.results_list->findItems("Redis | Large", Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    page.results_list->scrollToItem(items.first());
    QTest::mouseClick(page.results_list->viewport(), Qt::LeftButton, {},
                      page.results_list->visualItemRect(items.first()).center());
    QTextCursor cursor(page.detail_view->document());
    cursor.setPosition(page.detail_view->document()->find("LARGE").selectionStart());
    page.detail_view->setTextCursor(cursor);
    // The shortcut goes to the view with focus, and the cursor set above tells it which block to
    // copy.
    page.detail_view->setFocus();
    QTest::keyClick(page.detail_view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Compares the whole text, with its CR LF and no-break space, and does not print ten megabytes
    // when it fails.
    QVERIFY(QGuiApplication::clipboard()->text() == code);
}

QTEST_MAIN(TestCodeBlockMenu)
#include "tst_code_block_menu.moc"
