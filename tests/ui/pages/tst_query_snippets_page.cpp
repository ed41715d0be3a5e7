/*
 * Drives a page that lists stored query snippets, narrows them by typed text and two combo boxes,
 * and shows the one that is clicked. Every test opens its own page through the shared fixture
 * `pages`, and cleanup closes it before the next. Input arrives as simulated typing, choosing and
 * clicking; results are read from the widgets and from current_results, which must stay in step
 * with the rows of the list. Expected detail HTML is built by calling the view and highlighting
 * functions directly, so those tests check which snippet, lexer and palette were used, not the
 * markup itself.
 */
#include "support/reference_page_support.h"
#include "ui/pages/query_snippets_page.h"
#include "utils/highlighting.h"
#include "views/query_snippet_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

QuerySnippet snippet(Text description, Text code, Text category, Text function_type)
{
    // The id is left empty here; once the page has loaded the rows,
    // lists_every_snippet_in_database_order expects 1, 2, 3 and so on.
    return {std::nullopt, std::move(description), std::move(code), std::move(category),
            std::move(function_type)};
}

// A small library in database order: filters, search and lexers can all be told apart.
std::vector<QuerySnippet> library()
{
    // Order and wording both matter. Tests click rows by number (1 is Redis, 2 is Cypher),
    // "aggregate" occurs only in types and code, and "Top-sellers" is the one description without
    // a blank. Changing a text can turn a "finds nothing" case into one that finds something.
    return {
        snippet("Count orders per customer", "SELECT customer_id, count(*) FROM orders", "SQL",
                "Aggregate"),
        snippet("Cache a session", "SET session:1 alice", "Redis", "Insert"),
        snippet("Friends of friends", "MATCH (a)-[:KNOWS*2]->(b) RETURN b", "Cypher", "Join"),
        snippet("Join orders with customers", "SELECT * FROM orders JOIN customers", "SQL", "Join"),
        snippet("Lower-case category", "select 1", "sql", "Select"),
        snippet("Bulk load upserted rows", "SELECT upsert_marker", "SQL", "Upsert"),
        snippet("Top-sellers", "db.orders.aggregate([])", "MongoDB", "Aggregate"),
    };
}

} // namespace

// Qt Test runs the private slots in turn, calls cleanup after each run, and repeats a test once
// for every row added by the slot of the same name ending in _data.
class TestQuerySnippetsPage : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void builds_the_layout();
    void filters_offer_sorted_distinct_values_data();
    void filters_offer_sorted_distinct_values();
    void lists_every_snippet_in_database_order();
    void an_empty_database_gives_an_empty_page();
    void search_and_filters_data();
    void search_and_filters();
    void click_shows_the_snippet_data();
    void click_shows_the_snippet();
    void absent_texts_show_as_empty_pieces();
    void markup_in_texts_is_rendered();
    void only_a_mouse_click_shows_a_snippet();
    void shown_snippet_stays_while_filtering_and_theming();
    void a_row_without_a_snippet_is_ignored();
    void copes_with_a_megabyte_of_code();
    void long_code_lines_scroll_sideways();

private:
    PageUnderTest<QuerySnippetsPage, QuerySnippet> pages;
};

void TestQuerySnippetsPage::cleanup()
{
    // Runs after failed tests and after every data row too, so a page left open by an early return
    // does not reach the next test.
    pages.close();
}

void TestQuerySnippetsPage::builds_the_layout()
{
    QuerySnippetsPage& page = pages.open(library());
    check_page_frame(page, 3, "Query Snippets");
    // A failed check inside a helper returns only from the helper. The test has to stop here
    // itself before it uses a layout that may not be as expected.
    if (QTest::currentTestFailed())
        return;
    auto* layout = qobject_cast<QVBoxLayout*>(page.layout());

    // layout() gives null when the item holds a widget, and the cast gives null for another kind
    // of layout; the next check catches both.
    auto* filters = qobject_cast<QHBoxLayout*>(layout->itemAt(1)->layout());
    QVERIFY(filters);
    QCOMPARE(filters->spacing(), 15);
    QCOMPARE(filters->count(), 3);
    QCOMPARE(filters->itemAt(0)->widget(), page.search_input);
    QCOMPARE(filters->itemAt(1)->widget(), page.category_filter);
    QCOMPARE(filters->itemAt(2)->widget(), page.type_filter);
    QCOMPARE(page.search_input->placeholderText(), "Search snippets...");
    // Without an object name, no style sheet rule that selects by name applies to this box.
    QVERIFY(page.search_input->objectName().isEmpty());
    QCOMPARE(page.category_filter->currentText(), "All Categories");
    QCOMPARE(page.type_filter->currentText(), "All Types");

    check_list_and_detail(layout, 2, page.results_list, page.detail_view);
}

void TestQuerySnippetsPage::filters_offer_sorted_distinct_values_data()
{
    // "values" are in the order of insertion, duplicates included; "offered" is what a combo box
    // lists after its leading "All ..." entry.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("offered");
    // "SQL" goes in twice and is offered once. 'S' (0x53) comes before 's' (0x73), so "sql" is a
    // value of its own and ends up last.
    QTest::newRow("upper before lower case") << QStringList{"SQL", "Redis", "sql", "Cypher", "SQL"}
                                             << QStringList{"Cypher", "Redis", "SQL", "sql"};
    // "\xEF\xBF\xBD" is U+FFFD; the emoji lies beyond U+FFFF, so it sorts last by code point
    // although its first UTF-16 unit is smaller.
    QTest::newRow("code point order beyond ASCII")
        << QStringList{"\xF0\x9F\x98\x80 Emoji", "\xEF\xBF\xBD", "\xC3\x89mile", "Zeta", "alpha"}
        << QStringList{"Zeta", "alpha", "\xC3\x89mile", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80 Emoji"};
    // Values are not trimmed: " SQL", "SQL" and "SQL " stay three entries. The blank (0x20) sorts
    // before 'S', and a text that is the beginning of another comes before it.
    QTest::newRow("prefix first, blanks kept") << QStringList{"SQL Server", "SQL", " SQL", "SQL "}
                                               << QStringList{" SQL", "SQL", "SQL ", "SQL Server"};
}

void TestQuerySnippetsPage::filters_offer_sorted_distinct_values()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, offered);
    // Categories and function types take the same values; absent and empty ones are left out.
    std::vector<QuerySnippet> snippets{snippet("absent", "x", std::nullopt, std::nullopt),
                                       snippet("empty", "x", QString(""), QString(""))};
    // Each value serves as category and as function type, so a single expected list covers both
    // combo boxes.
    for (const QString& value : values)
        snippets.push_back(snippet("d", "x", value, value));
    QuerySnippetsPage& page = pages.open(snippets);

    QCOMPARE(item_texts(page.category_filter), QStringList{"All Categories"} + offered);
    QCOMPARE(item_texts(page.type_filter), QStringList{"All Types"} + offered);
    QCOMPARE(page.category_filter->currentIndex(), 0);
    QCOMPARE(page.type_filter->currentIndex(), 0);
    // The two snippets that add nothing to the filters are still listed: five values in the first
    // data row make seven rows here.
    QCOMPARE(page.results_list->count(), static_cast<int>(snippets.size()));
}

void TestQuerySnippetsPage::lists_every_snippet_in_database_order()
{
    QuerySnippetsPage& page = pages.open(library());
    QCOMPARE(row_texts(page.results_list),
             (QStringList{"SQL | Count orders per customer", "Redis | Cache a session",
                          "Cypher | Friends of friends", "SQL | Join orders with customers",
                          "sql | Lower-case category", "SQL | Bulk load upserted rows",
                          "MongoDB | Top-sellers"}));
    QCOMPARE(page.all_data.size(), size_t(7));
    QCOMPARE(page.current_results.size(), size_t(7));
    // Ids count up from 1 in the order of insertion, so matching id k + 1 at index k shows that
    // nothing was reordered on the way to the list.
    for (size_t k = 0; k < page.current_results.size(); ++k)
        QCOMPARE(page.current_results[k].id, qint64(k + 1));
}

void TestQuerySnippetsPage::an_empty_database_gives_an_empty_page()
{
    QuerySnippetsPage& page = pages.open({});
    QCOMPARE(item_texts(page.category_filter), QStringList{"All Categories"});
    QCOMPARE(item_texts(page.type_filter), QStringList{"All Types"});
    QCOMPARE(page.results_list->count(), 0);
    QVERIFY(page.current_results.empty());
    // There is no row whose position could be looked up, so the click goes to a fixed point near
    // the top of the list, where a first row would be.
    QTest::mouseClick(page.results_list->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(page.detail_view->toPlainText().isEmpty());
}

void TestQuerySnippetsPage::search_and_filters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("descriptions");

    // The leading entries of the combo boxes stand for "no restriction"; an empty "typed" likewise
    // leaves every snippet in.
    const QString all_categories = "All Categories";
    const QString all_types = "All Types";
    // "Friends of friends" has the function type "Join" but no such word in its description or
    // category, so it must not turn up here.
    QTest::newRow("description, any case")
        << "JOIN" << all_categories << all_types << QStringList{"Join orders with customers"};
    QTest::newRow("category, any case")
        << "redis" << all_categories << all_types << QStringList{"Cache a session"};
    QTest::newRow("sql finds both spellings of the category")
        << "sql" << all_categories << all_types
        << QStringList{"Count orders per customer", "Join orders with customers",
                       "Lower-case category", "Bulk load upserted rows"};
    QTest::newRow("never the code") << "match (a)" << all_categories << all_types << QStringList{};
    // "aggregate" is the type of two snippets and also stands in the code of "Top-sellers";
    // neither place is searched.
    QTest::newRow("never the function type")
        << "aggregate" << all_categories << all_types << QStringList{};
    // Six descriptions contain a blank. "Top-sellers" does not, although its row reads "MongoDB |
    // Top-sellers", so the search looks at the fields and not at the row's label.
    QTest::newRow("a blank is searched for")
        << " " << all_categories << all_types
        << QStringList{"Count orders per customer", "Cache a session",
                       "Friends of friends",        "Join orders with customers",
                       "Lower-case category",       "Bulk load upserted rows"};
    QTest::newRow("leading blank")
        << " orders" << all_categories << all_types
        << QStringList{"Count orders per customer", "Join orders with customers"};
    // One description ends in "customer" and another goes on with "customers", so the blank finds
    // no match. Trimming the text first would list both.
    QTest::newRow("trailing blank") << "customer " << all_categories << all_types << QStringList{};
    // Typed text ignores case, but a chosen category is compared exactly: "sql" is not among these
    // three, and the next case finds it alone.
    QTest::newRow("category exactly")
        << ""
        << "SQL" << all_types
        << QStringList{"Count orders per customer", "Join orders with customers",
                       "Bulk load upserted rows"};
    QTest::newRow("lower-case category apart")
        << ""
        << "sql" << all_types << QStringList{"Lower-case category"};
    QTest::newRow("type alone finds what the text does not")
        << "" << all_categories << "Upsert" << QStringList{"Bulk load upserted rows"};
    QTest::newRow("type across categories")
        << "" << all_categories << "Aggregate"
        << QStringList{"Count orders per customer", "Top-sellers"};
    // The filters are combined with "and": "SQL" alone leaves three snippets and "Join" alone two,
    // with one in common.
    QTest::newRow("category and type") << ""
                                       << "SQL"
                                       << "Join" << QStringList{"Join orders with customers"};
    QTest::newRow("all three") << "orders"
                               << "SQL"
                               << "Aggregate" << QStringList{"Count orders per customer"};
    QTest::newRow("nothing matches") << "zzz"
                                     << "Redis" << all_types << QStringList{};
}

void TestQuerySnippetsPage::search_and_filters()
{
    QFETCH(QString, typed);
    QFETCH(QString, category);
    QFETCH(QString, type);
    QFETCH(QStringList, descriptions);
    QuerySnippetsPage& page = pages.open(library());

    // The three controls are set one after the other, and only the state after the last is
    // compared, so each step has to keep the restrictions set before it.
    type_text(page.search_input, typed);
    choose(page.category_filter, category);
    choose(page.type_filter, type);

    QStringList listed;
    for (const QuerySnippet& shown : page.current_results)
        listed << *shown.description;
    QCOMPARE(listed, descriptions);
    QCOMPARE(page.results_list->count(), static_cast<int>(page.current_results.size()));
    // Row k must show result k, because a click is turned into a snippet by its row. Dereferencing
    // both texts is allowed since library() fills them in for every snippet.
    for (size_t k = 0; k < page.current_results.size(); ++k)
        QCOMPARE(page.results_list->item(static_cast<int>(k))->text(),
                 *page.current_results[k].category + " | " + *page.current_results[k].description);
}

void TestQuerySnippetsPage::click_shows_the_snippet_data()
{
    QTest::addColumn<QString>("theme");
    // The column holds an optional text, so that an absent category can be told from an empty one;
    // the two get rows of their own below.
    QTest::addColumn<Text>("category");
    QTest::addColumn<QString>("lexer");

    // Categories are looked up by their exact spelling. "sql", "mongodb" and "SQL " with its
    // trailing blank are unknown and fall back to "text", as do empty and absent ones.
    const QList<std::pair<Text, QString>> lexers{
        {QString("SQL"), "sql"},
        {QString("Cypher"), "cypher"},
        {QString("GraphQL"), "graphql"},
        {QString("MongoDB"), "js"},
        {QString("Redis"), "redis"},
        {QString("Python"), "python"},
        {QString("Django ORM"), "python"},
        {QString("SQLAlchemy"), "python"},
        {QString("C# Entity Framework"), "csharp"},
        {QString("Rust"), "rust"},
        {QString("Kusto"), "kusto"},
        {QString("sql"), "text"},
        {QString("mongodb"), "text"},
        {QString("SQL "), "text"},
        {QString("Elixir"), "text"},
        {QString(""), "text"},
        {std::nullopt, "text"},
    };
    // Two themes times 17 categories give 34 runs. The quotes in the row names keep "SQL", "SQL "
    // and the empty category distinguishable in the test output.
    for (const QString theme : {"dark", "light"})
        for (const auto& [category, lexer] : lexers)
            QTest::addRow("%s, %s", qPrintable(theme),
                          category ? qPrintable("'" + *category + "'") : "absent")
                << theme << category << lexer;
}

void TestQuerySnippetsPage::click_shows_the_snippet()
{
    QFETCH(QString, theme);
    QFETCH(Text, category);
    QFETCH(QString, lexer);
    const QuerySnippet shown =
        snippet("Orders of <b>one</b> customer",
                "SELECT * FROM orders\nWHERE customer_id = 7 AND total < 5", category, "Filter");
    // The snippet under test is the second row, so a page that showed the first one whatever was
    // clicked would fail. The theme is set only after opening, which makes the click responsible
    // for picking up the palette.
    QuerySnippetsPage& page = pages.open({snippet("Other", "x", "SQL", "Select"), shown});
    theme_manager->get_style(theme);

    click_row(page.results_list, 1);

    const Palette& palette = theme_manager->current_palette();
    const QString code =
        highlight_code(*shown.code_example, lexer, palette[PaletteKey::HIGHLIGHT_STYLE]);
    // toHtml returns Qt's own rewriting of the HTML that was set, so the expected HTML is passed
    // through rendered before the two are compared.
    QCOMPARE(page.detail_view->toHtml(), rendered(query_snippet_html(shown, palette, code)));
    QCOMPARE(QuerySnippetsPage::_highlight_code(shown.code_example, category,
                                                palette[PaletteKey::HIGHLIGHT_STYLE]),
             code);
}

void TestQuerySnippetsPage::absent_texts_show_as_empty_pieces()
{
    QuerySnippetsPage& page =
        pages.open({snippet(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
                    snippet("Described", std::nullopt, std::nullopt, "Select"),
                    snippet(std::nullopt, "GET key", "Redis", std::nullopt)});
    // The separator stays even when a side is missing: no category and no description leave just "
    // | ".
    QCOMPARE(row_texts(page.results_list), (QStringList{" | ", " | Described", "Redis | "}));
    QCOMPARE(item_texts(page.category_filter), (QStringList{"All Categories", "Redis"}));
    QCOMPARE(item_texts(page.type_filter), (QStringList{"All Types", "Select"}));

    const QStringList headings{" - ", " - Select", "Redis - "};
    for (int row = 0; row < 3; ++row) {
        click_row(page.results_list, row);
        const QString shown = page.detail_view->toPlainText();
        // Both sides are trimmed, so blanks at the ends of the heading do not count: " - " is
        // compared as "-".
        QCOMPARE(shown.section('\n', 0, 0).trimmed(), headings[row].trimmed());
        QVERIFY(shown.section('\n', 1, 1).startsWith("Description:"));
        QVERIFY(!shown.contains("null"));
    }
    // The loop ended on row 2, so the view now holds the Redis snippet, the only one of the three
    // with code.
    QVERIFY(page.detail_view->toPlainText().contains("GET key"));

    // Snippets without a category or type drop out as soon as a filter is chosen.
    choose(page.type_filter, "Select");
    QCOMPARE(row_texts(page.results_list), QStringList{" | Described"});
    // "Select" is still chosen and the Redis snippet has no type, so the two filters together
    // leave nothing. Going back to "All Types" brings it in again.
    choose(page.category_filter, "Redis");
    QCOMPARE(page.results_list->count(), 0);
    choose(page.type_filter, "All Types");
    QCOMPARE(row_texts(page.results_list), QStringList{"Redis | "});
}

void TestQuerySnippetsPage::markup_in_texts_is_rendered()
{
    QuerySnippetsPage& page = pages.open(
        {snippet("Rows <b>with</b> a total &gt; 5", "SELECT 1 WHERE 2 < 3", "SQL", "Filter")});
    click_row(page.results_list, 0);
    const QString shown = page.detail_view->toPlainText();
    // The description is inserted as rich text: the <b> tags vanish and &gt; becomes ">". The code
    // in the same snippet must keep its "<" as a character.
    QVERIFY2(shown.contains("Description: Rows with a total > 5"), qPrintable(shown));
    // The code is text, whatever characters it holds.
    QVERIFY2(shown.contains("SELECT 1 WHERE 2 < 3"), qPrintable(shown));
}

void TestQuerySnippetsPage::only_a_mouse_click_shows_a_snippet()
{
    QuerySnippetsPage& page = pages.open(library());
    click_row(page.results_list, 0);
    const QString first = page.detail_view->toHtml();
    QVERIFY(first.contains("Count orders per customer"));

    page.results_list->setFocus();
    QTest::keyClick(page.results_list, Qt::Key_Down);
    QTest::keyClick(page.results_list, Qt::Key_Return);
    // Proves that the Down key reached the list and moved from row 0 to row 1. Without this, the
    // unchanged view below would also pass if the keys had been lost.
    QCOMPARE(page.results_list->currentRow(), 1);
    QCOMPARE(page.detail_view->toHtml(), first);

    click_row(page.results_list, 2);
    QVERIFY(page.detail_view->toPlainText().contains("Friends of friends"));
}

void TestQuerySnippetsPage::shown_snippet_stays_while_filtering_and_theming()
{
    QuerySnippetsPage& page = pages.open(library());
    click_row(page.results_list, 1);
    const QString shown = page.detail_view->toHtml();

    type_text(page.search_input, "orders");
    QCOMPARE(page.results_list->count(), 2);
    // "orders" is still in the search box and the Cypher snippet does not contain it, so the list
    // runs empty. The view must survive that as well as the theme change that follows.
    choose(page.category_filter, "Cypher");
    QCOMPARE(page.results_list->count(), 0);
    theme_manager->get_style("light");
    QCOMPARE(page.detail_view->toHtml(), shown);

    // The next click renders with the palette of that moment.
    choose(page.category_filter, "Redis");
    // With "orders" typed, the Redis filter still lists nothing. Clearing the box brings the
    // session snippet back, now as row 0 instead of row 1.
    page.search_input->clear();
    click_row(page.results_list, 0);
    const Palette& light = theme_manager->current_palette();
    const QuerySnippet& cached = page.current_results[0];
    // "friendly" is the highlighting style expected for the light theme, and "redis" the lexer for
    // the category "Redis".
    QCOMPARE(page.detail_view->toHtml(),
             rendered(query_snippet_html(
                 cached, light, highlight_code(*cached.code_example, "redis", "friendly"))));
}

void TestQuerySnippetsPage::a_row_without_a_snippet_is_ignored()
{
    QuerySnippetsPage& page = pages.open(library());
    click_row(page.results_list, 0);
    const QString shown = page.detail_view->toHtml();
    // Added behind the page's back: the list now has eight rows and current_results seven, so the
    // last row's index, 7, is one past the end of the results.
    page.results_list->addItem("stray row");
    click_row(page.results_list, page.results_list->count() - 1);
    QCOMPARE(page.detail_view->toHtml(), shown);
    // The slot must also cope with no item at all, and leave the view as it was.
    page.display_result(nullptr);
    QCOMPARE(page.detail_view->toHtml(), shown);
}

void TestQuerySnippetsPage::copes_with_a_megabyte_of_code()
{
    QString code;
    // size() counts UTF-16 units, so the loop stops at the first full line that reaches 1,048,576
    // of them. Each line mixes in a no-break space, a line separator, an emoji and Hebrew letters.
    for (int line = 0; code.size() < 1 << 20; ++line)
        code += QString("SELECT %1, '\u00a0\u2028 \U0001F600 \u05e9\u05dc\u05d5\u05dd' FROM t;\n")
                    .arg(line);
    const QString description = QString(4096, QChar(0x05D0)) + " \U0001F600";
    QuerySnippetsPage& page = pages.open({snippet(description, code, "SQL", "Select")});
    type_text(page.search_input, QString(QChar(0x05D0)));
    QCOMPARE(page.results_list->count(), 1);

    click_row(page.results_list, 0);
    const QString shown = page.detail_view->toPlainText();
    QVERIFY(shown.contains(description));
    // The code ends in a line break, so section -2 is the last full line and -1 is empty. Only
    // "SELECT n, '" is looked for, because toPlainText turns the no-break space and line separator
    // that follow into other characters.
    QVERIFY(shown.contains(code.section('\n', -2, -2).section(',', 0, 0) + ", '"));
}

// A code line wider than the view is neither cut nor wrapped: the view scrolls to its end.
void TestQuerySnippetsPage::long_code_lines_scroll_sideways()
{
    // 7 + 40 * 11 + 39 * 2 + 8 = 533 characters, far more than fit in the view.
    const QString line = "SELECT " + QStringList(40, "column_name").join(", ") + " FROM t;";
    QuerySnippetsPage& page = pages.open({snippet("Wide", "SELECT 1;\n" + line, "SQL", "Select")});
    click_row(page.results_list, 0);
    QTextBrowser* view = page.detail_view;
    QTextBlock block = view->document()->begin();
    // Looks for a block whose text equals the whole line, so a line that was cut or split over
    // blocks is not found and the loop ends on an invalid block.
    while (block.isValid() && block.text() != line)
        block = block.next();
    QVERIFY(block.isValid());
    // A wrapped block would be laid out in several lines.
    QCOMPARE(block.layout()->lineCount(), 1);
    QScrollBar* across = view->horizontalScrollBar();
    QVERIFY(across->isVisible());
    across->setValue(across->maximum());
    const int middle = view->cursorRect(QTextCursor(block)).center().y();
    // With the view scrolled fully to the right, this asks which character lies two pixels from
    // its right edge, at the height of the long line.
    const QTextCursor end = view->cursorForPosition(QPoint(view->viewport()->width() - 2, middle));
    QCOMPARE(end.block(), block);
    // One character of leeway: position 532 or 533 of 533 counts as the end of the line.
    QVERIFY2(end.positionInBlock() >= line.size() - 1,
             qPrintable(QString::number(end.positionInBlock())));
}

QTEST_MAIN(TestQuerySnippetsPage)
#include "tst_query_snippets_page.moc"
