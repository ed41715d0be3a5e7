/*
 * Drives the Ctrl+K box of a real MainWindow with key presses and mouse clicks, and checks which
 * rows it lists, which page a row opens and what happens when the database is locked or damaged. A
 * test usually sends Ctrl+K to the window, enters a query with type(), reads the list with rows()
 * and presses Enter, then looks at content_stack or at the opened page. Locks and damage to the
 * index come from a second Connection to the same file, which stands in for another program. Work
 * done off the GUI thread is awaited with the QTRY macros, while a plain check straight after
 * type() demands that the answer is already there.
 */
#include "database/manager.h"
#include "database/recent_items_store.h"
#include "database/search_index.h"
#include "support/modal_answerer.h"
#include "support/test_support.h"
#include "ui/command_palette.h"
#include "ui/main_window.h"
#include "ui/pages/cheatsheet_page.h"
#include "ui/pages/devtools_page.h"
#include "ui/pages/glossary_page.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/query_snippets_page.h"
#include "ui/pages/search_page.h"
#include "ui/sidebar.h"
#include "utils/theme_manager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// What the current page shows of the record it opened.
QString shown(const MainWindow& window)
{
    // The case numbers are positions in content_stack, so reordering the pages means changing them
    // here and in the tests' expected indexes. A page not listed gives an empty string.
    switch (window.content_stack->currentIndex()) {
    case 1:
        return window.cheatsheet_page->detail_view->toPlainText();
    case 2:
        return window.search_page->detail_view->toPlainText();
    case 3:
        // The tools page has no record to show, so its state is put into one string: the tab
        // index, a space and the chosen hash. SHA256 chosen on the third tab reads "2 SHA256".
        return QString::number(window.devtools_page->tabs->currentIndex()) + " " +
               window.devtools_page->hash_algo->currentText();
    case 5:
        return window.query_snippets_page->detail_view->toPlainText();
    case 7:
        return window.glossary_page->detail_view->toPlainText();
    case 8:
        return window.my_snippets_page->title_input->text();
    default:
        return QString();
    }
}

} // namespace

// One fixture for all the tests: Qt Test runs init() before and cleanup() after each test
// function, and again for each row of a _data function, so no test sees rows, locks or damage left
// by another.
class TestCommandPalette : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ctrl_k_opens_and_gives_the_focus_back_data();
    void ctrl_k_opens_and_gives_the_focus_back();
    void click_outside_closes();
    void enter_opens_each_kind_data();
    void enter_opens_each_kind();
    void filters_that_hide_the_row_are_reset();
    void keys_move_through_the_rows();
    void a_click_opens_a_row();
    void opened_rows_come_back_first();
    void unsaved_edits_are_asked_about();
    void faults_show_an_inline_line_data();
    void faults_show_an_inline_line();
    void a_locked_file_still_finds_pages();
    void opens_at_once_while_the_records_are_read();
    void says_indexing_and_finds_short_fields_meanwhile();
    void written_rows_are_found_without_reading_all_again();
    void saving_works_whatever_state_the_index_is_in_data();
    void saving_works_whatever_state_the_index_is_in();
    void a_large_import_is_indexed_after_it();

private:
    // Asked of the window each time and not stored, because
    // opens_at_once_while_the_records_are_read() replaces the window, and the palette with it.
    CommandPalette* palette() const { return window->command_palette; }
    // Types `text` into the open box and lets the queued search run.
    void type(const QString& text);
    QStringList rows() const;

    // Declared in order of dependence. Members are destroyed in reverse, so even without cleanup()
    // the window would go before the theme manager and the database it uses, and the sandbox last.
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<MainWindow> window;
};

// Builds everything in the order it is needed: the globals db_manager and theme_manager must point
// at live objects before MainWindow is constructed.
void TestCommandPalette::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
    {
        Session session = database->get_session();
        session.add(LanguageTutorial{std::nullopt, "Python", "Loops", "for item in items"});
        // quokka_marker stands both in this tutorial's text and in the code of "Quick sort" below.
        // Searches for it therefore also test the ranking: the user's snippet has to come before
        // the tutorial.
        session.add(LanguageTutorial{std::nullopt, "Rust", "Ownership",
                                     "Borrowing rules and the quokka_marker example"});
        session.add(QuerySnippet{std::nullopt, "Count rows", "SELECT count(*) FROM orders", "SQL",
                                 "Aggregate"});
        session.add(GlossaryTerm{std::nullopt, "Idempotence", "An operation that can run twice",
                                 std::nullopt});
        // The first user snippet gets id 1 and "Binary search" id 2;
        // written_rows_are_found_without_reading_all_again() fetches them by these ids, so their
        // order here matters.
        session.add(UserSnippet{std::nullopt, "Quick sort", "C", "int quokka_marker = 42;",
                                "sorts in place", "2024-01-02T00:00:00"});
        session.add(UserSnippet{std::nullopt, "Binary search", "C", "int lo = 0;", std::nullopt,
                                "2024-01-03T00:00:00"});
        session.add(
            Snippet{std::nullopt, "Shell loop", "for f in *; do echo $f; done", "Bash", "shell"});
        // Committed before the window exists, so that its first reading of the records finds them
        // all.
        session.commit();
    }
    themes = std::make_unique<ThemeManager>();
    theme_manager = themes.get();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTRY_VERIFY(!palette()->busy()); // the records are read once the window is shown
}

// Takes things down in the reverse order of init(), since the window uses the theme manager and
// the database until it is gone.
void TestCommandPalette::cleanup()
{
    // A test that replaces the window may stop while there is none, so the pointer is checked
    // first.
    if (window)
        window->my_snippets_page->prepare_new_snippet(); // nothing left to ask about on close
    window.reset();
    themes.reset();
    database.reset();
    sandbox.reset();
}

// The keys go in at the cursor or over a selection, so text left from an earlier opening counts
// unless it is selected or cleared. Events are processed once, which is enough for a search queued
// on the GUI thread; results from another thread still need a QTRY check.
void TestCommandPalette::type(const QString& text)
{
    QTest::keyClicks(palette()->palette_input, text);
    QCoreApplication::processEvents();
}

// Returns the row texts from top to bottom, as the list holds them now; an empty list gives an
// empty QStringList.
QStringList TestCommandPalette::rows() const
{
    QStringList listed;
    for (int k = 0; k < palette()->palette_results->count(); ++k)
        listed << palette()->palette_results->item(k)->text();
    return listed;
}

void TestCommandPalette::ctrl_k_opens_and_gives_the_focus_back_data()
{
    QTest::addColumn<QString>("closing"); // "escape" or "ctrl+k"
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Ctrl+K again") << "ctrl+k";
}

// Opens the box from another line edit, checks its names, place and first rows, closes it in the
// way the data row names, and expects focus and page to be as they were.
void TestCommandPalette::ctrl_k_opens_and_gives_the_focus_back()
{
    QFETCH(QString, closing);
    QLineEdit* sidebar_box = window->sidebar->findChild<QLineEdit*>("sidebar_search");
    sidebar_box->setFocus();
    QTest::keyClicks(sidebar_box, "abc");
    // With the cursor after "a", a cut to the end of the line would leave just "a", so the later
    // comparison with "abc" shows that the line edit never acted on the key.
    sidebar_box->setCursorPosition(1);
    // Read after the typing, because typing into the sidebar's box can itself change the page.
    const int page = window->content_stack->currentIndex();
    // In a line edit Ctrl+K would cut to the end of the line: here it opens the box instead.
    QTest::keyClick(sidebar_box, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(palette()->isVisible());
    QCOMPARE(palette()->objectName(), "command_palette");
    QCOMPARE(palette()->palette_input->objectName(), "palette_input");
    QCOMPARE(palette()->palette_results->objectName(), "palette_results");
    QCOMPARE(palette()->palette_input->placeholderText(),
             "Find pages, tools, tutorials, queries, terms, your snippets...");
    QCOMPARE(QApplication::focusWidget(), palette()->palette_input);
    QCOMPARE(sidebar_box->text(), "abc");
    QVERIFY(palette()->geometry().top() < window->height() / 4);
    // One pixel of slack covers the rounding of the two integer halvings.
    QVERIFY(qAbs(palette()->geometry().center().x() - window->width() / 2) <= 1);
    QVERIFY(rows().contains("Glossary")); // the empty box lists the pages

    if (closing == "escape")
        QTest::keyClick(palette()->palette_input, Qt::Key_Escape);
    else
        QTest::keyClick(palette()->palette_input, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(!palette()->isVisible());
    QCOMPARE(QApplication::focusWidget(), sidebar_box);
    QCOMPARE(window->content_stack->currentIndex(), page);
}

void TestCommandPalette::click_outside_closes()
{
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(palette()->isVisible());
    QTest::mouseClick(palette()->palette_input, Qt::LeftButton);
    QVERIFY(palette()->isVisible()); // a click inside keeps it
    // A point five pixels in from the sidebar's bottom left corner, far from the box, which sits
    // near the top centre of the window.
    QTest::mouseClick(window->sidebar, Qt::LeftButton, {},
                      QPoint(5, window->sidebar->height() - 5));
    QVERIFY(!palette()->isVisible());
}

// Each row gives the typed query, the text of the first row it must list, the content_stack index
// Enter must lead to, and a piece of text shown() must then contain. An empty piece is contained
// in any string, so those rows check the page alone.
void TestCommandPalette::enter_opens_each_kind_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("shows");

    QTest::newRow("page") << "glossary"
                          << "Glossary" << 7 << "";
    // The letters m, y, s, n occur in this order in "My Snippets", though not side by side: the
    // space is skipped, and case does not count.
    QTest::newRow("page by subsequence") << "mysn"
                                         << "My Snippets" << 8 << "";
    // The row is labelled "SHA-256" while the combo box says "SHA256". Both the third tab and the
    // algorithm must have been chosen by opening the row.
    QTest::newRow("tool") << "sha-256"
                          << "SHA-256" << 3 << "2 SHA256";
    // Tab 0 is the one to be opened; "MD5" is simply what the hash box holds when the tool does
    // not concern it.
    QTest::newRow("tool on its tab") << "base64 dec"
                                     << "Base64 Decode" << 3 << "0 MD5";
    QTest::newRow("action") << "new snip"
                            << "New Snippet" << 8 << "";
    QTest::newRow("tutorial") << "rust own"
                              << "Rust Ownership" << 1 << "Borrowing rules";
    QTest::newRow("tutorial by a body word") << "borrowing"
                                             << "Rust Ownership" << 1 << "quokka_marker";
    QTest::newRow("query snippet") << "count rows"
                                   << "Count rows" << 5 << "FROM orders";
    QTest::newRow("term") << "idempot"
                          << "Idempotence" << 7 << "run twice";
    QTest::newRow("my snippet") << "quick sort"
                                << "Quick sort" << 8 << "Quick sort";
    // Only the beginning of quokka_marker is typed, so the last word must match as a prefix. The
    // Rust tutorial matches too but must come lower.
    QTest::newRow("my snippet by its code") << "quokka_mark"
                                            << "Quick sort" << 8 << "Quick sort";
    QTest::newRow("snippets table") << "shell loop"
                                    << "Shell loop" << 2 << "echo $f";
}

// Runs one query from opening the box to the page it leads to, for pages, tools, actions and the
// record types alike.
void TestCommandPalette::enter_opens_each_kind()
{
    QFETCH(QString, query);
    QFETCH(QString, first);
    QFETCH(int, page);
    QFETCH(QString, shows);
    MySnippetsPage* snippets = window->my_snippets_page;
    // Gives the "New Snippet" case something to clear: starting from an empty form, it could pass
    // without the action doing anything.
    snippets->on_snippet_selected(snippets->snippet_list->item(0)); // a stored snippet in the form
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type(query);
    QVERIFY(!rows().isEmpty());
    QCOMPARE(rows().front(), first);
    QTest::keyClick(palette()->palette_input, Qt::Key_Return);
    QVERIFY(!palette()->isVisible());
    QCOMPARE(window->content_stack->currentIndex(), page);
    // The whole text of the page is printed on failure, since the comparison alone would only say
    // that the piece was not found.
    QVERIFY2(shown(*window).contains(shows), qPrintable(shown(*window)));
    if (first == "New Snippet") { // as the button does: the form stands for a new snippet
        QCOMPARE(snippets->title_input->text(), QString());
        QVERIFY(!snippets->current_snippet_id);
    }
}

// Opening a row must work even when the page's own filters exclude it. Language "Python" and the
// text "loops" both hide the Rust tutorial, so both have to be reset before its row can be
// selected.
void TestCommandPalette::filters_that_hide_the_row_are_reset()
{
    window->cheatsheet_page->lang_filter->setCurrentText("Python");
    window->cheatsheet_page->search_input->setText("loops");
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type("rust ownership");
    QTest::keyClick(palette()->palette_input, Qt::Key_Return);
    CheatsheetPage* page = window->cheatsheet_page;
    QCOMPARE(page->lang_filter->currentIndex(), 0);
    QCOMPARE(page->search_input->text(), QString());
    // With the filters gone the list holds Python's tutorial and then Rust's, so the opened one is
    // item 1.
    QCOMPARE(page->results_list->currentItem()->text(), page->results_list->item(1)->text());
    // current_results runs parallel to the list, so the selected row number is also the index of
    // its record.
    QCOMPARE(*page->current_results[size_t(page->results_list->currentRow())].topic, "Ownership");
}

void TestCommandPalette::keys_move_through_the_rows()
{
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    QListWidget* list = palette()->palette_results;
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(palette()->palette_input, Qt::Key_Down);
    QTest::keyClick(palette()->palette_input, Qt::Key_N, Qt::ControlModifier);
    // Down and Ctrl+N each move one row, from 0 to 2; Ctrl+P below takes one step back.
    QCOMPARE(list->currentRow(), 2);
    QTest::keyClick(palette()->palette_input, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(palette()->palette_input, Qt::Key_Up);
    // One Up more than needed: from row 1 the first reaches row 0 and the second must stay there,
    // not wrap round to the last row.
    QTest::keyClick(palette()->palette_input, Qt::Key_Up);
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(palette()->palette_input, Qt::Key_PageDown);
    QVERIFY(list->currentRow() > 1);
    QTest::keyClick(palette()->palette_input, Qt::Key_PageDown);
    QTest::keyClick(palette()->palette_input, Qt::Key_PageDown);
    // Repeated page steps stop at the last row in the same way, without running past it or
    // starting over.
    QCOMPARE(list->currentRow(), list->count() - 1);
    QTest::keyClick(palette()->palette_input, Qt::Key_PageUp);
    QVERIFY(list->currentRow() < list->count() - 1);
    // The empty box lists the pages in their order: Down twice and Enter shows the third.
    QTest::keyClick(palette()->palette_input, Qt::Key_Home);
    // Sets the row outright, so that the two Downs below reach row 2 wherever PageUp and Home left
    // the selection.
    list->setCurrentRow(0);
    QTest::keyClick(palette()->palette_input, Qt::Key_Down);
    QTest::keyClick(palette()->palette_input, Qt::Key_Down);
    // Key_Enter is the keypad's key; the other tests press Key_Return, so both are covered.
    QTest::keyClick(palette()->palette_input, Qt::Key_Enter);
    QCOMPARE(window->content_stack->currentIndex(), 2);
}

void TestCommandPalette::a_click_opens_a_row()
{
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type("binary");
    QListWidget* list = palette()->palette_results;
    QCOMPARE(rows().front(), "Binary search");
    // visualItemRect() is in the viewport's coordinates, so the click has to go to the viewport
    // and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QVERIFY(!palette()->isVisible());
    QCOMPARE(window->content_stack->currentIndex(), 8);
    QCOMPARE(window->my_snippets_page->title_input->text(), "Binary search");
}

void TestCommandPalette::opened_rows_come_back_first()
{
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type("idempotence");
    QTest::keyClick(palette()->palette_input, Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(palette()->palette_input->text(), "idempotence"); // kept, selected to type over
    // The kept text is selected, so a single Backspace empties the box. The events are then
    // processed by hand, as type() would do.
    QTest::keyClick(palette()->palette_input, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    // With an empty box the term just opened comes before the pages, whose first is "Home".
    QCOMPARE(rows().mid(0, 2), QStringList({"Idempotence", "Home"}));
    Session session = database->get_session();
    // Read from the database and not from the list, to show that the opened row was stored and not
    // just remembered by the box.
    QCOMPARE(read_recent_items(session.database()).front().kind, "term");
}

// Opening another snippet would overwrite the form, so the page must ask first. Cancel has to keep
// the typed title, and the question must come exactly once.
void TestCommandPalette::unsaved_edits_are_asked_about()
{
    MySnippetsPage* page = window->my_snippets_page;
    window->switch_page(8);
    page->title_input->setText("Typed but not saved");
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type("binary search");
    {
        ModalAnswerer answerer({press(QMessageBox::Cancel)});
        QTest::keyClick(palette()->palette_input, Qt::Key_Return);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(answerer.seen.front().contains("Unsaved Changes"));
    }
    QCOMPARE(page->title_input->text(), "Typed but not saved");
}

// `fault` names the damage done before the box opens and `found` a row that must still be listed.
// An empty `found` leaves the rows unchecked: for those queries it is enough that nothing fails.
// Quotes, AND, a star, parentheses and NEAR all have a meaning in FTS5's query syntax, so typed
// text passed on as it is could be a syntax error.
void TestCommandPalette::faults_show_an_inline_line_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("found");
    QTest::newRow("quotes") << ""
                            << "\"quokka"
                            << "Quick sort";
    QTest::newRow("AND") << ""
                         << "quokka AND"
                         << "";
    QTest::newRow("star and parentheses") << ""
                                          << "(quok*)"
                                          << "Quick sort";
    QTest::newRow("NEAR") << ""
                          << "NEAR(quokka marker)"
                          << "";
    QTest::newRow("10,000 characters") << "" << QString(10000, 'x') << "";
    QTest::newRow("dropped index") << "drop"
                                   << "quokka"
                                   << "Quick sort";
    QTest::newRow("deleted file") << "delete"
                                  << "quokka"
                                  << "Quick sort";
    QTest::newRow("writes refused") << "read-only"
                                    << "quokka"
                                    << "Quick sort";
}

// All these faults must be got over quietly: the status line stays hidden, no dialog appears, and
// Enter does no harm even when no row was found.
void TestCommandPalette::faults_show_an_inline_line()
{
    QFETCH(QString, fault);
    QFETCH(QString, query);
    QFETCH(QString, found);
    Connection other(database->database_path());
    if (fault == "drop")
        other.execute("DROP TABLE user_snippets_words");
    else if (fault == "delete")
        QVERIFY(QFile::remove(database->database_path()));
    else if (fault == "read-only") {
        // query_only belongs to the connection, which the sessions share, so it stays on after
        // this session ends and is turned off again below.
        Session session = database->get_session();
        session.database().execute("PRAGMA query_only = ON");
    }
    ModalAnswerer answerer;
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type(query);
    if (fault == "drop")
        QTRY_VERIFY(!palette()->busy()); // built again off the GUI thread
    QVERIFY2(palette()->palette_status->isHidden(), qPrintable(palette()->palette_status->text()));
    if (!found.isEmpty())
        QVERIFY(rows().contains(found));
    QTest::keyClick(palette()->palette_input, Qt::Key_Return);
    QVERIFY(window->isVisible());
    // The answerer records the dialogs that appear, so an empty list means none did.
    QCOMPARE(answerer.seen, QStringList());
    if (fault == "read-only") {
        // Opening a row also stores it as recent, which is a write. That write is refused here,
        // yet the snippet must still open.
        QCOMPARE(window->my_snippets_page->title_input->text(), "Quick sort");
        Session session = database->get_session();
        session.database().execute("PRAGMA query_only = OFF");
    }
}

// A lock must cost only the records: the pages do not come from the file, so they are still found
// and opened, and the reason is shown in the status line.
void TestCommandPalette::a_locked_file_still_finds_pages()
{
    Connection other(database->database_path());
    // EXCLUSIVE keeps other connections from reading as well as writing; IMMEDIATE, used further
    // down, only keeps them from writing.
    other.execute("BEGIN EXCLUSIVE");
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type("glos");
    QVERIFY(palette()->palette_status->isVisible());
    QVERIFY(palette()->palette_status->text().startsWith("Search unavailable: "));
    QVERIFY(palette()->palette_status->text().contains("locked"));
    QCOMPARE(rows().front(), "Glossary");
    QTest::keyClick(palette()->palette_input, Qt::Key_Return);
    QCOMPARE(window->content_stack->currentIndex(), 7);
    other.execute("ROLLBACK");

    // Once the lock is gone the records are read and found again.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    // Clears the "glos" kept from the last opening, so that the search is for "quick" alone.
    palette()->palette_input->clear();
    type("quick");
    QVERIFY(palette()->palette_status->isHidden());
    QCOMPARE(rows().front(), "Quick sort");
}

void TestCommandPalette::opens_at_once_while_the_records_are_read()
{
    // The window from init() has read its records already, so a new one is needed. It is reset
    // first because a plain assignment would build the new window while the old one still lived.
    window.reset();
    window = std::make_unique<MainWindow>();
    // Another program's lock keeps the records from being read until it is released.
    Connection other(database->database_path());
    // Taken after the window is built and before it is shown, since showing it starts the reading
    // that the lock is meant to hold up.
    other.execute("BEGIN EXCLUSIVE");
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(palette()->isVisible());
    QVERIFY(palette()->busy());
    QCOMPARE(palette()->palette_status->text(), "Loading...");
    QVERIFY(palette()->palette_status->isVisible());
    type("glos"); // the pages are there at once
    QCOMPARE(rows().front(), "Glossary");
    // Typing and finding a page must not hide the message while the records are still missing.
    QCOMPARE(palette()->palette_status->text(), "Loading...");

    other.execute("ROLLBACK");
    palette()->palette_input->clear();
    type("quick");
    // The rows fill in once read, for the text the box holds then.
    QTRY_COMPARE(rows().value(0), "Quick sort");
    QVERIFY(palette()->palette_status->isHidden());
}

// While the index is being built, titles must still be found without it, and text inside the code
// must be found once it is ready.
void TestCommandPalette::says_indexing_and_finds_short_fields_meanwhile()
{
    // Another program drops the index and then holds the write lock, so the building waits.
    Connection other(database->database_path());
    other.execute("DROP TABLE user_snippets_words");
    // The write lock lets the records be read, so "Quick sort" can be listed by its title, but
    // keeps the index from being written until the ROLLBACK.
    other.execute("BEGIN IMMEDIATE");
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type("quick");
    QTRY_COMPARE(palette()->palette_status->text(), "Indexing...");
    QVERIFY(palette()->palette_status->isVisible());
    // value(0) gives an empty string when no row is listed, where front() would be undefined. That
    // also makes it fit for QTRY_COMPARE, which may look at an empty list several times before the
    // rows arrive.
    QCOMPARE(rows().value(0), "Quick sort");
    QVERIFY(palette()->busy());

    other.execute("ROLLBACK");
    QTRY_VERIFY(!palette()->busy());
    QVERIFY(palette()->palette_status->isHidden());
    palette()->palette_input->clear();
    type("quokka");
    QCOMPARE(rows().value(0), "Quick sort"); // by its code, in the index built again
}

// Follows three kinds of writes: a save from the page, changes through the program's own
// connection, and an insert by another connection. The first two must be taken in by the time the
// box opens, so busy() is checked without waiting; only the third may take time.
void TestCommandPalette::written_rows_are_found_without_reading_all_again()
{
    MySnippetsPage* page = window->my_snippets_page;
    window->switch_page(8);
    page->prepare_new_snippet();
    page->title_input->setText("Merge sort");
    page->code_editor->setPlainText("void merge_marker();");
    ModalAnswerer answerer;
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(!palette()->busy()); // the one row saved is read again, on the spot
    type("merge sort");
    QCOMPARE(rows().value(0), "Merge sort");
    QTest::keyClick(palette()->palette_input, Qt::Key_Escape);

    { // renamed and deleted through the same connection the pages use
        Session session = database->get_session();
        std::optional<UserSnippet> snippet = session.get<UserSnippet>(1);
        snippet->title = "Quicker sort";
        session.update(*snippet);
        // Snippet 2 is "Binary search", which must no longer be listed below.
        session.remove(*session.get<UserSnippet>(2));
        session.commit();
    }
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(!palette()->busy());
    palette()->palette_input->clear();
    type("sort");
    QCOMPARE(rows().mid(0, 2), QStringList({"Merge sort", "Quicker sort"}));
    palette()->palette_input->clear();
    type("binary search");
    QVERIFY(!rows().contains("Binary search"));
    QTest::keyClick(palette()->palette_input, Qt::Key_Escape);

    // Another program's write: every record is read again, off the GUI thread.
    Connection other(database->database_path());
    other.execute("INSERT INTO user_snippets (title, code, created_at) "
                  "VALUES ('Heap sort', 'heapify()', '2024-02-01')");
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    palette()->palette_input->clear();
    type("heap sort");
    QTRY_COMPARE(rows().value(0), "Heap sort");
    // The answerer has been there since the save, so a count of one shows that none of the later
    // steps brought up a dialog.
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY(answerer.seen.front().contains("Success"));
}

// `breaking` is SQL run from outside on the search index before a snippet is saved.
void TestCommandPalette::saving_works_whatever_state_the_index_is_in_data()
{
    QTest::addColumn<QString>("breaking");
    QTest::addColumn<bool>("mended"); // whether the index can be built again
    // Dropping the index leaves the triggers on user_snippets, which still try to write to it, so
    // a plain insert of a snippet would fail.
    QTest::newRow("index dropped, triggers left") << "DROP TABLE user_snippets_words" << true;
    QTest::newRow("a table of the index dropped")
        << "DROP TABLE user_snippets_words_docsize" << true;
    // Here an insert succeeds but no longer reaches the index, so the loss has to be noticed
    // before the new code can be found.
    QTest::newRow("triggers dropped") << "DROP TRIGGER user_snippets_words_inserted" << true;
    QTest::newRow("another version's index")
        << "DROP TABLE user_snippets_words; CREATE VIRTUAL TABLE user_snippets_words USING "
           "fts5(code, content='user_snippets', content_rowid='id')"
        << true;
    // FTS5 cannot open, nor drop, an index without its data table.
    QTest::newRow("the index's data dropped") << "DROP TABLE user_snippets_words_data" << false;
}

// The snippet matters more than the index: saving must succeed in each state, with "Success" as
// its one dialog, and the index is mended afterwards where that is possible.
void TestCommandPalette::saving_works_whatever_state_the_index_is_in()
{
    QFETCH(QString, breaking);
    QFETCH(bool, mended);
    {
        // The block closes this connection before the save, so it holds nothing open on the file
        // while the program writes.
        Connection other(database->database_path());
        other.execute(breaking.toUtf8().constData());
    }
    MySnippetsPage* page = window->my_snippets_page;
    window->switch_page(8);
    page->prepare_new_snippet();
    page->title_input->setText("Radix sort");
    page->code_editor->setPlainText("int radix_marker = 10;");
    {
        ModalAnswerer answerer;
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY2(answerer.seen.front().contains("Success"), qPrintable(answerer.seen.front()));
    }
    {
        Session session = database->get_session();
        // Two snippets from init() and the new one. The cast is needed because QCOMPARE wants the
        // same type on both sides.
        QCOMPARE(session.count<UserSnippet>(), qint64(3));
    }

    // The box finds it by its title at once, and by its code once the index is built again.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    // "radix_mark" occurs only in the code, so finding it proves that the index was built again;
    // without an index only the title can be searched.
    type(mended ? "radix_mark" : "radix sort");
    QTRY_VERIFY(!palette()->busy());
    QTRY_COMPARE(rows().value(0), "Radix sort");
    Connection check(database->database_path());
    if (!mended) {
        // The index stays broken here and the status line says so, so the checks of a whole index
        // below do not apply.
        QVERIFY(palette()->palette_status->text().startsWith("Search unavailable: "));
        return;
    }
    QVERIFY(palette()->palette_status->isHidden());
    QVERIFY(search_index_whole(check));
    // FTS5's own check, written as an insert into the table. The rank of 1 makes it compare the
    // index with the rows of user_snippets too, and a difference comes back as an error from this
    // statement.
    check.execute("INSERT INTO user_snippets_words(user_snippets_words, rank) "
                  "VALUES ('integrity-check', 1)");
}

// An import too large to index in its own transaction ends first; the box then reads and indexes
// the new snippets off the GUI thread, unasked, so Ctrl+K finds them by their code.
void TestCommandPalette::a_large_import_is_indexed_after_it()
{
    QByteArray json = "[";
    // As many snippets as one transaction may index, so that the one added after the loop goes
    // over the limit by exactly one: 5,000 and 1 make the 5,001 expected below. Each object ends
    // with a comma, which the last one must not have.
    for (qint64 i = 0; i < index_rows_per_transaction; ++i)
        json += R"({"title": "Imported )" + QByteArray::number(i) + R"(", "code": "x"},)";
    json += R"({"title": "Wombat sort", "code": "int wombat_marker;"}])";
    const QString path = sandbox->home() + "/large.json";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
    // Closed before the import reads it, as part of the text may still be in QFile's buffer until
    // then.
    file.close();
    MySnippetsPage* page = window->my_snippets_page;
    window->switch_page(8);
    ModalAnswerer answerer({choose_file(path)});
    QTest::mouseClick(page->btn_import, Qt::LeftButton);
    // The file dialog answered by choose_file() leaves no entry, so the first one is the import's
    // report.
    QTRY_COMPARE(answerer.seen.size(), 1);
    QVERIFY2(answerer.seen.front().contains("Imported 5001 snippets"),
             qPrintable(answerer.seen.front()));
    QTRY_VERIFY(!palette()->busy());
    Connection check(database->database_path());
    // Checked before Ctrl+K is pressed, which shows that the indexing did not wait for the box to
    // be opened.
    QVERIFY(search_index_whole(check));
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    type("wombat_mark");
    QCOMPARE(rows().value(0), "Wombat sort");
}

// Supplies main() with a QApplication. The .moc file has to be included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCommandPalette)
#include "tst_command_palette.moc"
