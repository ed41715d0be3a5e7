/*
 * Pins the lexer names, sort order and HTML that the query snippet view builds from its data. Qt
 * Test pairs each test slot with the slot of the same name plus _data: the _data slot fills a
 * table and the test slot runs once per row. Column names have to match the QFETCH variable names,
 * and cells are streamed in the order of the addColumn calls.
 */
#include "views/query_snippet_view.h"

#include <QtTest>

class TestQuerySnippetView : public QObject {
    Q_OBJECT

private slots:
    void lexer_for_category_data();
    void lexer_for_category();
    void code_point_order_data();
    void code_point_order();
    void detail_html_data();
    void detail_html();
};

void TestQuerySnippetView::lexer_for_category_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QString>("lexer");
    // Matching is exact: "SQL" gives "sql", while "sql", "Sql" and " SQL" fall back to "text", so
    // case and blanks count.
    const char* table[][2] = {
        {"SQL", "sql"},
        {"Cypher", "cypher"},
        {"GraphQL", "graphql"},
        {"MongoDB", "js"},
        {"Redis", "redis"},
        {"Python", "python"},
        {"Django ORM", "python"},
        {"SQLAlchemy", "python"},
        {"C# Entity Framework", "csharp"},
        {"Rust", "rust"},
        {"Kusto", "kusto"},
        {"sql", "text"},
        {"Sql", "text"},
        {" SQL", "text"},
        {"django orm", "text"},
        {"JavaScript", "text"},
        {"", "text"},
    };
    for (const auto& [category, lexer] : table)
        QTest::addRow("'%s'", category) << category << false << lexer;
    // A separate flag marks the missing category, because the column holds a QString and the ""
    // row already stands for present but empty.
    QTest::newRow("absent") << QString() << true << "text";
}

void TestQuerySnippetView::lexer_for_category()
{
    QFETCH(QString, category);
    QFETCH(bool, absent);
    QFETCH(QString, lexer);
    // The leading :: reaches the free function, which this slot of the same name would otherwise
    // hide.
    QCOMPARE(::lexer_for_category(absent ? Text() : Text(category)), lexer);
}

void TestQuerySnippetView::code_point_order_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::newRow("upper case first") << "Z"
                                      << "a";
    QTest::newRow("prefix first") << "SQL"
                                  << "SQL Server";
    QTest::newRow("digits before letters") << "9"
                                           << "A";
    QTest::newRow("ASCII before Latin-1") << "z"
                                          << "\xC3\xA9";
    // Comparing UTF-16 units would fail here: U+1F600 is stored as D83D DE00, and D83D is below
    // FFFD, though the code point is higher.
    QTest::newRow("U+FFFD before U+1F600") << "\xEF\xBF\xBD"
                                           << "\xF0\x9F\x98\x80";
    QTest::newRow("U+E000 before U+10000") << "\xEE\x80\x80"
                                           << "\xF0\x90\x80\x80";
    QTest::newRow("U+D7FF before U+10000") << "\xED\x9F\xBF"
                                           << "\xF0\x90\x80\x80";
    // Both share the high surrogate D83D, so the low ones, DE00 and DE01, decide.
    QTest::newRow("U+1F600 before U+1F601") << "\xF0\x9F\x98\x80"
                                            << "\xF0\x9F\x98\x81";
}

void TestQuerySnippetView::code_point_order()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QVERIFY(code_point_less(left, right));
    QVERIFY(!code_point_less(right, left));
    // Nothing is less than itself, as a sort needs from a strict order.
    QVERIFY(!code_point_less(left, left));
}

void TestQuerySnippetView::detail_html_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("html");
    QTest::newRow("dark")
        << 0
        << "<h2 style='color:#00a8ff'>SQL - Join</h2>\n"
           "<p><b style='color:#00a8ff'>Description:</b> Orders <i>with</i> customers</p>\n"
           "<div style='background-color:#1a1a1a; padding:15px; border-radius:5px; "
           "border: 1px solid #2d2d2d'><pre>CODE</pre></div>";
    QTest::newRow("light")
        << 1
        << "<h2 style='color:#00a8ff'>SQL - Join</h2>\n"
           "<p><b style='color:#00a8ff'>Description:</b> Orders <i>with</i> customers</p>\n"
           "<div style='background-color:#ffffff; padding:15px; border-radius:5px; "
           "border: 1px solid #dddddd'><pre>CODE</pre></div>";
}

void TestQuerySnippetView::detail_html()
{
    QFETCH(int, theme);
    QFETCH(QString, html);
    // The italic tags in the description are expected to come through as markup. The code field
    // must not appear, since the rendered code is passed in separately.
    const QuerySnippet snippet{1, "Orders <i>with</i> customers", "unused", "SQL", "Join"};
    QCOMPARE(query_snippet_html(snippet, THEMES[theme].palette, "<pre>CODE</pre>"), html);

    // Null texts become empty strings, while the separators and headings around them stay.
    const QuerySnippet absent{};
    QCOMPARE(query_snippet_label(absent), " | ");
    QVERIFY(query_snippet_html(absent, THEMES[theme].palette, "")
                .startsWith("<h2 style='color:#00a8ff'> - </h2>\n<p><b style='color:#00a8ff'>"
                            "Description:</b> </p>"));
}

QTEST_APPLESS_MAIN(TestQuerySnippetView)
#include "tst_query_snippet_view.moc"
