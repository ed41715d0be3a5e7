/*
 * Checks a page that searches tutorials and snippets as text is typed, lists the hits and shows
 * the one that is clicked. For every test and data row, init builds a sandbox, a database, a theme
 * manager and a filled set of tables, then the page; cleanup takes them down in reverse. The page
 * and the helpers reach the database and the theme through the globals db_manager and
 * theme_manager, which init points at the fixture's objects. Expected hits are written as short
 * codes such as "t1" or "s3", compared with all_results through entries() and with the visible
 * rows through label_of().
 */
#include "database/manager.h"
#include "support/test_support.h"
#include "ui/pages/search_page.h"
#include "utils/highlighting.h"
#include "utils/resource_utils.h"
#include "utils/theme_manager.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Tutorial 6 holds one 'y' more, 10,001 in a row, so a search for this text finds it, while two
// more letters make the text too long to match.
const QString long_text(10000, 'y');

// Rows of the two searched tables; the snippets table is only ever filled by the database file.
void fill_tables()
{
    // Uses the global manager, so init has to set db_manager before it calls this.
    Session session = db_manager->get_session();
    // The indented second line gives this tutorial the only run of two spaces in the searched
    // texts, which the "two spaces" case relies on.
    session.add(LanguageTutorial{1, "Python", "Loops", "for x in range(3):\n    print(x)"});
    session.add(LanguageTutorial{2, "Rust", "Basics", "fn main() {}\n// crab \U0001F980 rust"});
    // Supplies the characters that are special in SQL or in LIKE patterns: quotes, a percent sign,
    // a backslash and an underscore.
    session.add(LanguageTutorial{3, "SQL", "Wildcards",
                                 "WHERE name LIKE '50%' AND path = 'C:\\dir' -- snake_case"});
    session.add(
        LanguageTutorial{4, "Deutsch", "Stra\u00DFe", "\u00C4\u00D6\u00DC gr\u00F6\u00DFe"});
    session.add(LanguageTutorial{5, "Hebrew", "\u05E2\u05D1\u05E8\u05D9\u05EA",
                                 "\u05E9\u05DC\u05D5\u05DD\u00A0world\u2028next"});
    session.add(LanguageTutorial{6, "Long", "Text", long_text + 'y'});
    session.add(Snippet{1, "Sort a list", "sorted(xs)", "Python", "list, sort"});
    // Absent language and tags here, and empty tags in the next snippet: both must be searchable
    // and must display without a tags line.
    session.add(Snippet{2, "Bell\u0007 and tab\there", "<b>bold?</b>", std::nullopt, std::nullopt});
    session.add(Snippet{3, "Loop over map", "for k, v := range m {}", "Go", ""});
    session.commit();
}

// "t<id>" or "s<id>" per entry of all_results.
QStringList entries(const SearchPage& page)
{
    QStringList codes;
    // The order of all_results is kept, so comparisons also check the ranking. The ids are
    // dereferenced, which holds because every record comes from a stored row with an id.
    for (const SearchResult& result : page.all_results)
        codes << std::visit([](const auto& record) { return QString::number(*record.id); },
                            result.record)
                     .prepend(result.is_tutorial() ? 't' : 's');
    return codes;
}

QStringList rows(const SearchPage& page)
{
    QStringList labels;
    for (int row = 0; row < page.results_list->count(); ++row)
        labels << page.results_list->item(row)->text();
    return labels;
}

QString label_of(const QString& code)
{
    // The labels are spelled out in full, so a changed prefix or separator fails the tests. "s2"
    // has no language and therefore no "language: " part.
    static const QMap<QString, QString> labels{
        {"t1", "\U0001F4C4 [Tutorial] Python: Loops"},
        {"t2", "\U0001F4C4 [Tutorial] Rust: Basics"},
        {"t3", "\U0001F4C4 [Tutorial] SQL: Wildcards"},
        {"t4", "\U0001F4C4 [Tutorial] Deutsch: Stra\u00DFe"},
        {"t5", "\U0001F4C4 [Tutorial] Hebrew: \u05E2\u05D1\u05E8\u05D9\u05EA"},
        {"t6", "\U0001F4C4 [Tutorial] Long: Text"},
        {"s1", "\u2702\uFE0F [Snippet] Python: Sort a list"},
        {"s2", "\u2702\uFE0F [Snippet] Bell\u0007 and tab\there"},
        {"s3", "\u2702\uFE0F [Snippet] Go: Loop over map"},
    };
    // An unknown code gives an empty string, which equals no row's label and so fails the
    // comparison.
    return labels.value(code);
}

void click_row(SearchPage& page, int row)
{
    // visualItemRect is in viewport coordinates, hence the click on the viewport and not on the
    // list. Nothing is scrolled, so the row has to be visible already.
    const QRect rect = page.results_list->visualItemRect(page.results_list->item(row));
    QTest::mouseClick(page.results_list->viewport(), Qt::LeftButton, {}, rect.center());
}

// What a rich-text view makes of `html`, to compare with what the page's view holds.
QString rendered(const QString& html)
{
    // toHtml does not return the HTML that was set but Qt's own form of it; sending the expected
    // HTML the same way makes the two comparable.
    QTextBrowser browser;
    browser.setHtml(html);
    return browser.toHtml();
}

} // namespace

class TestSearchPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void widgets_and_empty_start();
    void search_follows_the_match_rule_data();
    void search_follows_the_match_rule();
    void each_keystroke_searches_once();
    void short_text_empties_the_list_and_keeps_the_view();
    void empty_snippets_table_gives_tutorials_only();
    void locked_file_fails_the_keystroke_not_the_page();
    void click_shows_the_hit_in_the_current_theme_data();
    void click_shows_the_hit_in_the_current_theme();
    void theme_change_reaches_the_next_click_only();
    void keyboard_moves_show_nothing();

private:
    QString installed_resources; // the program's own, with the highlighter's definitions
    // Owned here and rebuilt for each run; the globals db_manager and theme_manager only point
    // into these objects.
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<SearchPage> page;
};

void TestSearchPage::initTestCase()
{
    // Read once before the first init creates a Sandbox; the click test later makes it the
    // resource root again.
    installed_resources = resource_root();
}

void TestSearchPage::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    // Has to come before fill_tables and before the page, both of which work through the global;
    // the same goes for theme_manager and the page.
    db_manager = database.get();
    themes = std::make_unique<ThemeManager>();
    theme_manager = themes.get();
    fill_tables();
    page = std::make_unique<SearchPage>();
    page->resize(800, 600);
    page->show();
    // Simulated clicks need a window that is shown and laid out. If this check fails, Qt Test
    // skips the test function itself.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

void TestSearchPage::cleanup()
{
    // The page goes first, while the theme manager and database it uses still exist; the sandbox
    // goes last.
    page.reset();
    themes.reset();
    database.reset();
    sandbox.reset();
}

void TestSearchPage::widgets_and_empty_start()
{
    QCOMPARE(page->search_input->objectName(), "page_search_input");
    QCOMPARE(page->search_input->placeholderText(), "Search for tutorials or snippets...");
    QCOMPARE(page->results_list->objectName(), "tutorial_list");
    QCOMPARE(page->results_list->frameShape(), QFrame::NoFrame);
    QCOMPARE(page->detail_view->objectName(), "tutorial_detail");
    QCOMPARE(page->detail_view->frameShape(), QFrame::NoFrame);

    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->itemAt(0)->widget(), page->search_input);
    auto* splitter = qobject_cast<QSplitter*>(layout->itemAt(1)->widget());
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QCOMPARE(splitter->widget(0), page->results_list);
    QCOMPARE(splitter->widget(1), page->detail_view);

    // Opening the page must not run a search: before anything is typed there are no hits, although
    // the tables are filled.
    QCOMPARE(page->search_input->text(), "");
    QCOMPARE(page->results_list->count(), 0);
    QVERIFY(page->all_results.empty());
    QVERIFY(page->detail_view->toPlainText().isEmpty());
}

void TestSearchPage::search_follows_the_match_rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("hits");

    // Tutorials come before snippets, each kind by ascending id; the shorter lists below follow
    // the same order.
    const QStringList everything{"t1", "t2", "t3", "t4", "t5", "t6", "s1", "s2", "s3"};
    QTest::newRow("language, both kinds") << "py" << QStringList{"t1", "s1"};
    QTest::newRow("ASCII upper case") << "PY" << QStringList{"t1", "s1"};
    QTest::newRow("mixed case") << "pY" << QStringList{"t1", "s1"};
    QTest::newRow("topic and title") << "LOOP" << QStringList{"t1", "s3"};
    QTest::newRow("title and tags, one row") << "sort" << QStringList{"s1"};
    // Tutorial 2 has the word in its language and in its text, yet must be listed once.
    QTest::newRow("several columns, one row") << "rust" << QStringList{"t2"};
    QTest::newRow("snippet code is not searched") << "sorted" << QStringList{};
    // The percent sign is passed on as a LIKE wildcard and not escaped, so two of them match every
    // row. The underscore in the next case likewise stands for one arbitrary character.
    QTest::newRow("two percent signs") << "%%" << everything;
    QTest::newRow("two underscores") << "__" << everything;
    // The wildcard may match nothing at all, so "ma%in" finds "main".
    QTest::newRow("percent inside") << "ma%in" << QStringList{"t2"};
    QTest::newRow("underscore is any one character") << "l_op" << QStringList{"t1", "s3"};
    QTest::newRow("two spaces") << "  " << QStringList{"t1"};
    // Texts of one character are not searched. "p" would otherwise find at least "Python", and the
    // lone quote and backslash below would find tutorial 3.
    QTest::newRow("one character") << "p" << QStringList{};
    QTest::newRow("lone quote") << "'" << QStringList{};
    QTest::newRow("quote inside") << "'5" << QStringList{"t3"};
    QTest::newRow("lone backslash") << "\\" << QStringList{};
    QTest::newRow("backslash inside") << ":\\d" << QStringList{"t3"};
    // No row contains this text. Any hit would mean that it had been read as part of the
    // statement.
    QTest::newRow("SQL in the text") << "') OR 1=1 --" << QStringList{};
    QTest::newRow("bell character, null language and tags") << "l\u0007" << QStringList{"s2"};
    QTest::newRow("tab character") << "b\th" << QStringList{"s2"};
    QTest::newRow("10,000 characters") << long_text << QStringList{"t6"};
    QTest::newRow("10,001 characters") << long_text + "yy" << QStringList{};
    QTest::newRow("non-ASCII, same case") << "\u00C4\u00D6\u00DC" << QStringList{"t4"};
    // Only ASCII letters are matched regardless of case: the lower-case umlauts do not find the
    // upper-case ones stored in tutorial 4.
    QTest::newRow("non-ASCII, other case") << "\u00E4\u00F6\u00FC" << QStringList{};
    QTest::newRow("ASCII folded, sharp s kept") << "STRA\u00DFE" << QStringList{"t4"};
    QTest::newRow("non-ASCII upper case not folded") << "GR\u00D6\u00DFE" << QStringList{};
    // The emoji takes two UTF-16 units but counts as one character, so it is too short to search
    // for even though tutorial 2 contains it.
    QTest::newRow("one emoji") << "\U0001F980" << QStringList{};
    QTest::newRow("emoji and more") << "\U0001F980 r" << QStringList{"t2"};
    // The no-break space is neither trimmed nor treated as an ordinary blank; it has to match
    // itself.
    QTest::newRow("no-break space") << "\u00A0w" << QStringList{"t5"};
    QTest::newRow("line separator") << "\u2028n" << QStringList{"t5"};
    QTest::newRow("right to left") << "\u05E2\u05D1" << QStringList{"t5"};
}

void TestSearchPage::search_follows_the_match_rule()
{
    QFETCH(QString, text);
    QFETCH(QStringList, hits);

    page->search_input->setText("%%"); // a full list first, so that every search must clear it
    page->search_input->setText(text);
    QCOMPARE(entries(*page), hits);
    QStringList labels;
    for (const QString& hit : hits)
        labels << label_of(hit);
    QCOMPARE(rows(*page), labels);
}

void TestSearchPage::each_keystroke_searches_once()
{
    // Clearing a QListWidget resets its model, and each search clears the list once, so the resets
    // count the searches.
    QSignalSpy runs(page->results_list->model(), &QAbstractItemModel::modelReset);
    QTest::keyClicks(page->search_input, "py");
    // The first key counts too: "p" is too short to find anything but still clears the list.
    QCOMPARE(runs.count(), 2);
    QCOMPARE(entries(*page), QStringList({"t1", "s1"}));

    page->perform_search("rust"); // exactly the text given, not the box's
    QCOMPARE(entries(*page), QStringList{"t2"});
    QCOMPARE(page->search_input->text(), "py");

    QTest::keyClick(page->search_input, Qt::Key_Backspace);
    // Two keystrokes, the direct call and the Backspace make four. The box holds "p" again, so the
    // list ends up empty.
    QCOMPARE(runs.count(), 4);
    QCOMPARE(rows(*page), QStringList{});
    QVERIFY(page->all_results.empty());
}

void TestSearchPage::short_text_empties_the_list_and_keeps_the_view()
{
    page->search_input->setText("py");
    click_row(*page, 0);
    const QString shown = page->detail_view->toHtml();
    // Makes sure that something is shown; two empty views would pass the comparisons below as
    // well.
    QVERIFY(page->detail_view->toPlainText().startsWith("Python: Loops"));

    page->search_input->setText("p");
    QCOMPARE(page->results_list->count(), 0);
    QVERIFY(page->all_results.empty());
    QCOMPARE(page->detail_view->toHtml(), shown);
    page->search_input->setText("rust"); // a new search leaves the view alone too
    QCOMPARE(page->detail_view->toHtml(), shown);
}

// Another process holding the file locked makes the keystroke's search fail at once, with an
// empty list; once the lock is gone the next keystroke finds again.
void TestSearchPage::locked_file_fails_the_keystroke_not_the_page()
{
    // Fills the list first, so that finding it empty after the failure shows that the old hits
    // were removed.
    page->perform_search("py");
    QVERIFY(!page->all_results.empty());
    {
        // The inner block closes this second connection before the last search, and the rollback
        // has released its lock by then.
        Connection other(database->database_path());
        other.execute("BEGIN EXCLUSIVE");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, page->perform_search("rust"));
        QCOMPARE(page->results_list->count(), 0);
        QVERIFY(page->all_results.empty());
        other.execute("ROLLBACK");
    }
    page->perform_search("rust");
    QCOMPARE(entries(*page), QStringList{"t2"});
}

void TestSearchPage::empty_snippets_table_gives_tutorials_only()
{
    Session session = db_manager->get_session();
    session.remove_all<Snippet>();
    session.commit();
    // With the snippets in place this text finds "t1" and "s1".
    page->search_input->setText("py");
    QCOMPARE(entries(*page), QStringList{"t1"});
}

void TestSearchPage::click_shows_the_hit_in_the_current_theme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("text");
    // Index of the row to click among the hits for "text": "loop" finds t1 and s3, so row 1 is the
    // snippet.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("lexer");
    QTest::addColumn<QString>("html");

    // The highlighted fragment comes from highlight_code with the lower-cased language and the
    // theme's scheme; "FRAGMENT" marks where it goes.
    const QString dark_box = "<div style='background-color:#1a1a1a; padding:20px; "
                             "border-radius:8px; border: 1px solid #2d2d2d'>FRAGMENT</div>";
    const QString light_box = "<div style='background-color:#ffffff; padding:20px; "
                              "border-radius:8px; border: 1px solid #dddddd'>FRAGMENT</div>";
    QTest::newRow("tutorial, dark") << "dark"
                                    << "py" << 0 << "python"
                                    << "<h2 style='color:#00a8ff'>Python: Loops</h2>" + dark_box;
    QTest::newRow("tutorial, light") << "light"
                                     << "py" << 0 << "python"
                                     << "<h2 style='color:#00a8ff'>Python: Loops</h2>" + light_box;
    // The tags line has a colour of its own per theme, #b0b0b0 in dark and #666666 in light; the
    // heading's colour is the same in both.
    QTest::newRow("snippet with tags, dark")
        << "dark"
        << "py" << 1 << "python"
        << "<h2 style='color:#00a8ff'>Sort a list (Python)</h2>" + dark_box +
               "<p><i style='color:#b0b0b0'>Tags: list, sort</i></p>";
    QTest::newRow("snippet with tags, light")
        << "light"
        << "py" << 1 << "python"
        << "<h2 style='color:#00a8ff'>Sort a list (Python)</h2>" + light_box +
               "<p><i style='color:#666666'>Tags: list, sort</i></p>";
    QTest::newRow("snippet with empty tags")
        << "light"
        << "loop" << 1 << "go"
        << "<h2 style='color:#00a8ff'>Loop over map (Go)</h2>" + light_box;
    // Without a language the heading has no bracketed part, and the highlighter is given an empty
    // lexer name.
    QTest::newRow("snippet with null language and tags")
        << "dark"
        << "bell" << 0 << ""
        << "<h2 style='color:#00a8ff'>Bell\u0007 and tab\there</h2>" + dark_box;
    QTest::newRow("unknown theme renders dark")
        << "sepia"
        << "py" << 0 << "python"
        << "<h2 style='color:#00a8ff'>Python: Loops</h2>" + dark_box;
}

void TestSearchPage::click_shows_the_hit_in_the_current_theme()
{
    QFETCH(QString, theme);
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(QString, lexer);
    QFETCH(QString, html);

    set_resource_root(installed_resources); // colours, where the highlighter is built in
    // Set directly and not through get_style, so that the unknown name "sepia" reaches the page
    // just as it is.
    theme_manager->current_theme = theme;
    page->search_input->setText(text);
    click_row(*page, row);
    const SearchResult& result = page->all_results.at(static_cast<size_t>(row));
    const QString style = theme == "light" ? "friendly" : "monokai";
    const QString fragment = highlight_code(*result.text(), lexer, style);
    // The replacement works on a copy of the template, and the result goes through rendered as the
    // view's own content did.
    QCOMPARE(page->detail_view->toHtml(), rendered(QString(html).replace("FRAGMENT", fragment)));
    QCOMPARE(SearchPage::_highlight_code(result.text(), result.language(), style), fragment);
    // Missing values must leave a gap, not a word such as "null" or "None" in the text.
    QVERIFY(!page->detail_view->toPlainText().contains("null", Qt::CaseInsensitive));
    QVERIFY(!page->detail_view->toPlainText().contains("None"));
}

void TestSearchPage::theme_change_reaches_the_next_click_only()
{
    page->search_input->setText("py");
    // Row 1 is the snippet with tags, whose line shows by its colour which theme it was rendered
    // in.
    click_row(*page, 1);
    const QString dark = page->detail_view->toHtml();
    QVERIFY(dark.contains("#b0b0b0"));

    // Called for its side effect: it makes "light" the current theme, which the next click then
    // reads.
    theme_manager->get_style("light");
    QCOMPARE(page->detail_view->toHtml(), dark);
    click_row(*page, 1);
    QVERIFY(page->detail_view->toHtml().contains("#666666"));
    QVERIFY(!page->detail_view->toHtml().contains("#b0b0b0"));
}

void TestSearchPage::keyboard_moves_show_nothing()
{
    page->search_input->setText("%%");
    page->results_list->setFocus();
    QTest::keyClick(page->results_list, Qt::Key_Down);
    QTest::keyClick(page->results_list, Qt::Key_Down);
    // Shows that the arrow keys did select a row, so the empty view is not just the result of lost
    // key presses.
    QVERIFY(page->results_list->currentRow() >= 0);
    QVERIFY(page->detail_view->toPlainText().isEmpty());
    QTest::keyClick(page->results_list, Qt::Key_Return);
    QVERIFY(page->detail_view->toPlainText().isEmpty());
}

// Provides main() with a QApplication and runs the class. The .moc include after it is needed
// because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestSearchPage)
#include "tst_search_page.moc"
