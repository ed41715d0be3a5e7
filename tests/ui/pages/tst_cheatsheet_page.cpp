// The language tutorials page driven through its widgets: typing, choosing filter values and
// clicking rows, in both themes.
#include "database/manager.h"
#include "support/test_support.h"
#include "ui/pages/cheatsheet_page.h"
#include "utils/resource_utils.h"
#include "utils/theme_manager.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

// Reads the items in index order, so a comparison with the result checks their order as well as
// their texts, the first "All ..." entry included.
QStringList items_of(const QComboBox* box)
{
    QStringList items;
    for (int k = 0; k < box->count(); ++k)
        items << box->itemText(k);
    return items;
}

// Gives the row texts from top to bottom, so the tests also check the order of the results and not
// just which ones are there.
QStringList rows_of(const QListWidget* list)
{
    QStringList rows;
    for (int k = 0; k < list->count(); ++k)
        rows << list->item(k)->text();
    return rows;
}

// The colour in which the detail view draws the first fragment holding `text`.
QString colour_of(const QTextBrowser* view, const QString& text)
{
    // A fragment is a run of text in one format, so `text` must lie within a single run: words
    // drawn in two colours are not found as one. The match is case-sensitive. With no match the
    // result is an empty string, which equals no "#rrggbb" name and so fails the caller's
    // comparison.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat().foreground().color().name();
    return {};
}

// Clicks through the viewport as a mouse would. A failed QVERIFY marks the test as failed but by
// default leaves only this helper, so the calling test runs on to its next check.
void click_row(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    // visualItemRect() is in viewport coordinates, so a row scrolled out of sight would put the
    // click outside the visible area.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

void choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text, Qt::MatchExactly);
    // Without this check a missing text would give index -1, and the loop below would press Up at
    // item 0 without end.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setFocus();
    // Steps there with the keyboard, one item at a time, as a user would.
    while (box->currentIndex() != index)
        QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

// Copies the files directly in `from` and skips its subfolders. QFile::copy() does not overwrite,
// so `to` must not hold files of the same names yet.
void copy_folder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& file : QDir(from).entryInfoList(QDir::Files))
        QVERIFY(QFile::copy(file.filePath(), to + '/' + file.fileName()));
}

// Holds one sample of each thing the click test looks up: a table with the cell "counting" for the
// text colour, a fenced block with "for" for the keyword colour, and "i < 3" for a character that
// HTML would need escaped.
const QString GO_LOOPS = QStringLiteral("# Loops\n\n"
                                        "| Form | Use |\n|---|---|\n| range | counting |\n\n"
                                        "```go\nfor i := 0; i < 3; i++ {\n}\n```\n");

} // namespace

// Each test function, and each data row, runs on its own sandbox, database and theme manager from
// init(). The page is left to the test, which stores its tutorials first and then calls
// build_page().
class TestCheatsheetPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout_is_exact();
    void fallback_tutorials_fill_the_filters();
    void empty_database_lists_nothing();
    void typing_searches_topic_and_content_data();
    void typing_searches_topic_and_content();
    void filters_narrow_and_widen();
    void click_shows_heading_and_coloured_body_data();
    void click_shows_heading_and_coloured_body();
    void only_a_click_shows_and_the_view_stays();
    void theme_change_reaches_the_next_click();
    void unknown_scheme_abandons_the_click();
    void odd_tutorials_show_data();
    void odd_tutorials_show();

private:
    void add_tutorials(const std::vector<LanguageTutorial>& tutorials);
    void build_page();

    // Set once, before the first Sandbox exists; init() copies the highlight files from here for
    // every test.
    QString source_resources;
    // Declared in the order of creation, so the members would also be destroyed in reverse: the
    // page first and the sandbox last, as in cleanup().
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<CheatsheetPage> page;
};

void TestCheatsheetPage::initTestCase()
{
    source_resources = resource_root();
}

void TestCheatsheetPage::init()
{
    // The sandbox comes first because the highlight files are copied into its resource folder.
    sandbox = std::make_unique<Sandbox>();
    copy_folder(source_resources + "/tovi/resources/highlight",
                sandbox->resources() + "/tovi/resources/highlight");
    database = std::make_unique<DatabaseManager>();
    // The global is a plain pointer to an object that `database` owns; the same holds for
    // theme_manager and `themes` below.
    db_manager = database.get();
    themes = std::make_unique<ThemeManager>();
    theme_manager = themes.get();
}

void TestCheatsheetPage::cleanup()
{
    // Takes things down in reverse order of creation, so the page is gone before the managers and
    // the managers before the sandbox folder.
    page.reset();
    themes.reset();
    database.reset();
    sandbox.reset();
}

// Stores all records in one session with a single commit. The tests expect the rows in the order
// given here, as with "Go | Loops" before "Go | Basics" in filters_narrow_and_widen().
void TestCheatsheetPage::add_tutorials(const std::vector<LanguageTutorial>& tutorials)
{
    ::Session session = db_manager->get_session();
    for (const LanguageTutorial& tutorial : tutorials)
        session.add(tutorial);
    session.commit();
}

void TestCheatsheetPage::build_page()
{
    page = std::make_unique<CheatsheetPage>();
    page->resize(1000, 700);
    page->show();
    // Mouse and key events need a window that is really on screen, so nothing is sent before it is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

void TestCheatsheetPage::layout_is_exact()
{
    build_page();
    QCOMPARE(page->layout()->contentsMargins(), QMargins(40, 40, 40, 40));
    QCOMPARE(page->findChild<QLabel*>("page_header")->text(), "Language Tutorials");
    QCOMPARE(page->search_input->placeholderText(), "Search tutorials...");
    QVERIFY(page->search_input->objectName().isEmpty());
    QCOMPARE(page->results_list->objectName(), "tutorial_list");
    QCOMPARE(page->detail_view->objectName(), "tutorial_detail");
    QCOMPARE(page->results_list->frameShape(), QFrame::NoFrame);
    QCOMPARE(page->detail_view->frameShape(), QFrame::NoFrame);
    auto* splitter = page->findChild<QSplitter*>();
    QCOMPARE(splitter->orientation(), Qt::Horizontal);
    QCOMPARE(splitter->handleWidth(), 1);
    // In a horizontal splitter widget 0 is on the left, so these two checks put the list to the
    // left of the detail view.
    QCOMPARE(splitter->widget(0), page->results_list);
    QCOMPARE(splitter->widget(1), page->detail_view);
    QVERIFY(page->detail_view->isReadOnly());
}

void TestCheatsheetPage::fallback_tutorials_fill_the_filters()
{
    db_manager->seed_initial_data(); // no seed files here: the fallback tutorials only
    build_page();
    // The names are in character code order, not dictionary order: "SQL" comes before "Scala"
    // because 'Q' is 0x51 and 'c' is 0x63.
    QCOMPARE(items_of(page->lang_filter),
             (QStringList{"All Languages", "Bash", "C", "Git", "Go", "HTML", "Javascript", "Julia",
                          "Kotlin", "PHP", "Python", "Ruby", "Rust", "SQL", "Scala", "Swift",
                          "Typescript"}));
    QCOMPARE(items_of(page->topic_filter),
             (QStringList{"All Topics", "Basics", "Conditionals", "Data Structures", "Functions",
                          "Loops", "Variables"}));
    QCOMPARE(page->lang_filter->currentIndex(), 0);
    QCOMPARE(page->topic_filter->currentIndex(), 0);
    // With both filters on their first entry and an empty search box, every loaded tutorial has a
    // row.
    QCOMPARE(page->results_list->count(), static_cast<int>(page->all_data.size()));
    QCOMPARE(page->current_results.size(), page->all_data.size());

    // "loops" in capitals finds every Loops tutorial; the topic filter matches only exact text.
    QTest::keyClicks(page->search_input, "LOOPS");
    int loops = 0;
    for (const LanguageTutorial& tutorial : page->current_results) {
        QVERIFY(tutorial.topic->contains("loops", Qt::CaseInsensitive) ||
                tutorial.content->contains("loops", Qt::CaseInsensitive));
        // Adds 1 for each tutorial whose topic is exactly "Loops". Results found only through
        // their content add 0, so the count may be lower than the number of results.
        loops += tutorial.topic == "Loops";
    }
    // One for each of the 16 languages listed above, with "All Languages" left out.
    QCOMPARE(loops, 16);
}

void TestCheatsheetPage::empty_database_lists_nothing()
{
    build_page();
    QCOMPARE(items_of(page->lang_filter), QStringList{"All Languages"});
    QCOMPARE(items_of(page->topic_filter), QStringList{"All Topics"});
    QCOMPARE(page->results_list->count(), 0);
    // The list has no rows, so the click lands on empty space and must leave the detail view
    // blank.
    QTest::mouseClick(page->results_list->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(page->detail_view->toPlainText(), "");
}

void TestCheatsheetPage::typing_searches_topic_and_content_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    // "Go | Loops" matches by its topic, "Python | Functions" by its content "No loops here."
    QTest::newRow("topic and content, any case")
        << "LOOPS" << QStringList{"Go | Loops", "Python | Functions"};
    // A Kotlin tutorial is stored, but the word stands in neither its topic nor its content, so no
    // row is left.
    QTest::newRow("language is not searched") << "kotlin" << QStringList{};
    // " = " with its blanks occurs only in "val x = 1". Trimmed to "=" it would also find the ":="
    // in the Go loop and give two rows.
    QTest::newRow("blank is not trimmed") << " = " << QStringList{"Kotlin | Variables"};
    // The capitals with accents must match the small letters in the content of "Go | Basics",
    // which folding ASCII letters alone would not do.
    QTest::newRow("unicode lower-casing") << "\u00c9T\u00c9" << QStringList{"Go | Basics"};
}

void TestCheatsheetPage::typing_searches_topic_and_content()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    add_tutorials({{std::nullopt, "Go", "Loops", "for i := range xs {}"},
                   {std::nullopt, "Python", "Functions", "No loops here."},
                   {std::nullopt, "Kotlin", "Variables", "val x = 1"},
                   {std::nullopt, "Go", "Basics", "L'\u00e9t\u00e9 arrive."}});
    build_page();
    QTest::keyClicks(page->search_input, typed);
    QCOMPARE(rows_of(page->results_list), rows);
    // Checked before the loop, so that every index used there lies within current_results.
    QCOMPARE(page->current_results.size(), static_cast<size_t>(rows.size()));
    // Row k of the list and entry k of current_results must be the same tutorial, since both are
    // expected in the same order.
    for (int k = 0; k < rows.size(); ++k)
        QCOMPARE(*page->current_results[static_cast<size_t>(k)].language + " | " +
                     *page->current_results[static_cast<size_t>(k)].topic,
                 rows[k]);
}

void TestCheatsheetPage::filters_narrow_and_widen()
{
    add_tutorials({{std::nullopt, "Go", "Loops", "a"},
                   {std::nullopt, "Rust", "Loops", "b"},
                   {std::nullopt, "Go", "Basics", "c"},
                   {std::nullopt, "", "Basics", "d"}});
    build_page();
    // An empty language gets an item of its own, which sorts before "Go".
    QCOMPARE(items_of(page->lang_filter), (QStringList{"All Languages", "", "Go", "Rust"}));

    // Goes from index 0 to index 2 with two presses of Down, passing the empty language on the
    // way.
    choose(page->lang_filter, "Go");
    QCOMPARE(rows_of(page->results_list), (QStringList{"Go | Loops", "Go | Basics"}));
    // Both filters apply together: "Rust | Loops" has the topic but not the language, "Go |
    // Basics" the language but not the topic.
    choose(page->topic_filter, "Loops");
    QCOMPARE(rows_of(page->results_list), QStringList{"Go | Loops"});
    choose(page->lang_filter, "All Languages");
    QCOMPARE(rows_of(page->results_list), (QStringList{"Go | Loops", "Rust | Loops"}));
    // Two presses of Up, by way of "Basics". The language filter already stands on its first
    // entry, so both are open before the empty language is chosen.
    choose(page->topic_filter, "All Topics");
    choose(page->lang_filter, "");
    QCOMPARE(rows_of(page->results_list), QStringList{" | Basics"});
}

void TestCheatsheetPage::click_shows_heading_and_coloured_body_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("text_colour");
    QTest::addColumn<QString>("keyword_colour");
    QTest::newRow("dark") << "dark"
                          << "#e0e0e0"
                          << "#66d9ef";
    QTest::newRow("light") << "light"
                           << "#333333"
                           << "#007020";
}

void TestCheatsheetPage::click_shows_heading_and_coloured_body()
{
    QFETCH(QString, theme);
    QFETCH(QString, text_colour);
    QFETCH(QString, keyword_colour);
    add_tutorials(
        {{std::nullopt, "Rust", "Basics", "let"}, {std::nullopt, "Go", "Loops", GO_LOOPS}});
    build_page();
    // Called for its effect and not for its return value: the click below draws with the colours
    // of this theme.
    theme_manager->get_style(theme);

    // Row 1 is the Go tutorial, stored second; using it shows that the click opens the row pointed
    // at and not simply the first.
    click_row(page->results_list, 1);
    const QTextDocument* shown = page->detail_view->document();
    QCOMPARE(shown->firstBlock().text(), "Go - Loops");
    // The heading has the same colour in both themes, so it is no column of the data table.
    QCOMPARE(colour_of(page->detail_view, "Go - Loops"), "#00a8ff");
    QCOMPARE(colour_of(page->detail_view, "counting"), text_colour);
#if TOVI_WITH_CMARK_GFM
    QVERIFY(page->detail_view->toHtml().contains("<table"));
#endif
#if TOVI_WITH_SOURCE_HIGHLIGHT && TOVI_WITH_CMARK_GFM
    // The search is case-sensitive, so it passes over the table heading "Form" and stops at the
    // keyword in the code block.
    QCOMPARE(colour_of(page->detail_view, "for"), keyword_colour);
#else
    Q_UNUSED(keyword_colour);
#endif
    QVERIFY(page->detail_view->toPlainText().contains("i < 3"));
}

void TestCheatsheetPage::only_a_click_shows_and_the_view_stays()
{
    add_tutorials({{std::nullopt, "Go", "Loops", "Loop text"},
                   {std::nullopt, "Rust", "Basics", "Basic text"}});
    build_page();

    page->results_list->setFocus();
    // The arrow keys move the current row, which alone must not show a tutorial.
    QTest::keyClick(page->results_list, Qt::Key_Down);
    QTest::keyClick(page->results_list, Qt::Key_Down);
    QCOMPARE(page->detail_view->toPlainText(), "");

    click_row(page->results_list, 0);
    const QString shown = page->detail_view->toHtml();
    QVERIFY(page->detail_view->toPlainText().startsWith("Go - Loops"));
    // The search takes the shown tutorial out of the list, yet the detail view must keep it.
    QTest::keyClicks(page->search_input, "basic");
    QCOMPARE(rows_of(page->results_list), QStringList{"Rust | Basics"});
    QCOMPARE(page->detail_view->toHtml(), shown);

    // An item that is no row of the list is ignored.
    QListWidgetItem stray("Go | Loops");
    page->display_result(&stray);
    QCOMPARE(page->detail_view->toHtml(), shown);
}

void TestCheatsheetPage::theme_change_reaches_the_next_click()
{
    add_tutorials({{std::nullopt, "Go", "Loops", "Loop text"}});
    build_page();
    click_row(page->results_list, 0);
    // No theme has been asked for yet, and the text already has the colour of the dark theme.
    QCOMPARE(colour_of(page->detail_view, "Loop text"), "#e0e0e0");

    theme_manager->get_style("light");
    // Changing the theme does not redraw the text on show; only the click after it does.
    QCOMPARE(colour_of(page->detail_view, "Loop text"), "#e0e0e0");
    click_row(page->results_list, 0);
    QCOMPARE(colour_of(page->detail_view, "Loop text"), "#333333");
}

void TestCheatsheetPage::unknown_scheme_abandons_the_click()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter: there is no scheme to miss");
#endif
    add_tutorials({{std::nullopt, "Go", "Loops", "Loop text"}});
    build_page();
    // The first click works and leaves a known text in the view, against which the failed click is
    // compared.
    click_row(page->results_list, 0);
    const QString shown = page->detail_view->toHtml();

    // Removes the sandbox's copy, made anew by init() for each test, and not the source file.
    QVERIFY(QFile::remove(sandbox->resources() + "/tovi/resources/highlight/friendly.style"));
    theme_manager->get_style("light");
    click_row(page->results_list, 0);
    // The click under the light theme needs the removed file, so it must leave the earlier HTML
    // exactly as it was.
    QCOMPARE(page->detail_view->toHtml(), shown);
    QVERIFY(page->isVisible());
}

void TestCheatsheetPage::odd_tutorials_show_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty content") << "Go"
                                   << ""
                                   << "Go - Basics";
    // The expected text leaves out the blank before the dash, so the check holds whether or not
    // the view keeps it.
    QTest::newRow("empty language") << ""
                                    << "x"
                                    << "- Basics";
    QTest::newRow("one line") << "Go"
                              << "fmt.Println(1)"
                              << "fmt.Println(1)";
    // The block runs to the end of the content when no closing fence follows, and its code must
    // still be shown.
    QTest::newRow("unclosed fence") << "Go"
                                    << "```go\nfunc main() {"
                                    << "func main() {";
    QTest::newRow("html inside") << "HTML"
                                 << "Use <b>bold</b>."
                                 << "Use <b>bold</b>.";
    // A fence that names no known language must still show its body.
    QTest::newRow("unknown fence") << "Go"
                                   << "```klingon\nQapla'\n```"
                                   << "Qapla'";
    // The expected text begins after the no-break space, because toPlainText() turns that
    // character into an ordinary blank.
    QTest::newRow("odd unicode") << "Go"
                                 << "caf\u00e9\u00a0\U0001F600 \u05e9\u05dc\u05d5\u05dd"
                                 << "\U0001F600 \u05e9\u05dc\u05d5\u05dd";
    // Appends whole pieces until at least 1,000,000 characters are reached, so the last fence is
    // closed.
    QString big;
    while (big.size() < 1'000'000)
        big += "Some text with `code` and a [link](x).\n\n```go\nx := 1\n```\n\n";
    QTest::newRow("a megabyte") << "Go" << big << "x := 1";
}

void TestCheatsheetPage::odd_tutorials_show()
{
    QFETCH(QString, language);
    QFETCH(QString, content);
    QFETCH(QString, shown);
    add_tutorials({{std::nullopt, language, "Basics", content}});
    build_page();
    click_row(page->results_list, 0);
    // The message is cut to 300 characters, since the shown text can be a megabyte long.
    QVERIFY2(page->detail_view->toPlainText().contains(shown),
             qPrintable(page->detail_view->toPlainText().left(300)));
}

QTEST_MAIN(TestCheatsheetPage)
#include "tst_cheatsheet_page.moc"
