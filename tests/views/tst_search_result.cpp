/*
 * Checks what a search result shows, as a label and as detail HTML, and which texts are long
 * enough to search for. A result wraps either a tutorial or a snippet; two helpers build them with
 * a fixed id and body, so the rows vary just the texts that reach the output. Expected strings are
 * written out in full, so a change in markup, colour or spacing fails the row concerned.
 */
#include "utils/theme_manager.h"
#include "views/search_result.h"

#include <QtTest>

namespace {

const Palette& palette_named(const QString& name)
{
    return ThemeManager(name).current_palette();
}

SearchResult tutorial(const QString& language, const QString& topic)
{
    return {LanguageTutorial{1, language, topic, "# text"}};
}

// Takes Text rather than QString so that rows can pass std::nullopt, which for the language gives
// a different result from an empty string.
SearchResult snippet(const Text& title, const Text& language, const Text& tags)
{
    return {Snippet{2, title, "code", language, tags}};
}

} // namespace

// Lets a SearchResult be a cell of test data that QFETCH can read back; the macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SearchResult)

class TestSearchResult : public QObject {
    Q_OBJECT

private slots:
    void detail_html_data();
    void detail_html();
    void label_data();
    void label();
    void searchable_from_two_code_points_data();
    void searchable_from_two_code_points();
};

void TestSearchResult::detail_html_data()
{
    QTest::addColumn<SearchResult>("result");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("html");

    // The box depends on the theme alone, so one string per theme serves both tutorials and
    // snippets.
    const QString dark_box = "<div style='background-color:#1a1a1a; padding:20px; "
                             "border-radius:8px; border: 1px solid #2d2d2d'>FRAGMENT</div>";
    const QString light_box = "<div style='background-color:#ffffff; padding:20px; "
                              "border-radius:8px; border: 1px solid #dddddd'>FRAGMENT</div>";
    QTest::newRow("tutorial dark") << tutorial("Python", "Loops") << "dark"
                                   << "<h2 style='color:#00a8ff'>Python: Loops</h2>" + dark_box;
    QTest::newRow("tutorial light") << tutorial("Python", "Loops") << "light"
                                    << "<h2 style='color:#00a8ff'>Python: Loops</h2>" + light_box;
    // + binds tighter than <<, so the joined pieces form a single html cell.
    QTest::newRow("snippet with tags dark")
        << snippet("Sort", "Python", "list, sort") << "dark"
        << "<h2 style='color:#00a8ff'>Sort (Python)</h2>" + dark_box +
               "<p><i style='color:#b0b0b0'>Tags: list, sort</i></p>";
    QTest::newRow("snippet with tags light")
        << snippet("Sort", "Python", "list, sort") << "light"
        << "<h2 style='color:#00a8ff'>Sort (Python)</h2>" + light_box +
               "<p><i style='color:#666666'>Tags: list, sort</i></p>";
    QTest::newRow("null tags") << snippet("Sort", "Python", std::nullopt) << "dark"
                               << "<h2 style='color:#00a8ff'>Sort (Python)</h2>" + dark_box;
    // Empty tags drop the whole tags line, just as null ones do.
    QTest::newRow("empty tags") << snippet("Sort", "Python", "") << "dark"
                                << "<h2 style='color:#00a8ff'>Sort (Python)</h2>" + dark_box;
    // For the language the two differ: empty keeps the brackets, "Sort ()", and null leaves them
    // out, "Sort".
    QTest::newRow("empty language") << snippet("Sort", "", "x") << "dark"
                                    << "<h2 style='color:#00a8ff'>Sort ()</h2>" + dark_box +
                                           "<p><i style='color:#b0b0b0'>Tags: x</i></p>";
    QTest::newRow("null language and tags")
        << snippet("Sort", std::nullopt, std::nullopt) << "light"
        << "<h2 style='color:#00a8ff'>Sort</h2>" + light_box;
    // Title and tags are escaped, so "Vec<T>" is shown as typed instead of being read as a tag.
    QTest::newRow("markup in texts shows as text")
        << snippet("Vec<T> & <b>", "C++", "<i>a</i>") << "dark"
        << "<h2 style='color:#00a8ff'>Vec&lt;T&gt; &amp; &lt;b&gt; (C++)</h2>" + dark_box +
               "<p><i style='color:#b0b0b0'>Tags: &lt;i&gt;a&lt;/i&gt;</i></p>";
    // Escaping must leave these alone: Hebrew letters, a no-break space and a line separator come
    // out as the same characters, not as entities or plain blanks.
    QTest::newRow("unicode kept") << tutorial("\u05E2\u05D1\u05E8\u05D9\u05EA", "a\u00A0b\u2028c")
                                  << "dark"
                                  << "<h2 style='color:#00a8ff'>\u05E2\u05D1\u05E8\u05D9\u05EA: "
                                     "a\u00A0b\u2028c</h2>" +
                                         dark_box;
}

void TestSearchResult::detail_html()
{
    QFETCH(SearchResult, result);
    QFETCH(QString, theme);
    QFETCH(QString, html);
    QCOMPARE(result.detail_html("FRAGMENT", palette_named(theme)), html);
}

void TestSearchResult::label_data()
{
    QTest::addColumn<SearchResult>("result");
    QTest::addColumn<QString>("label");

    QTest::newRow("tutorial") << tutorial("Go", "Maps") << "\U0001F4C4 [Tutorial] Go: Maps";
    QTest::newRow("snippet") << snippet("Sort", "Python", "x")
                             << "\u2702\uFE0F [Snippet] Python: Sort";
    // An empty language still brings its colon, giving ": Sort"; the null one below loses both.
    QTest::newRow("snippet, empty language")
        << snippet("Sort", "", "x") << "\u2702\uFE0F [Snippet] : Sort";
    QTest::newRow("snippet, null language")
        << snippet("Sort", std::nullopt, std::nullopt) << "\u2702\uFE0F [Snippet] Sort";
}

void TestSearchResult::label()
{
    QFETCH(SearchResult, result);
    QFETCH(QString, label);
    QCOMPARE(result.label(), label);
}

void TestSearchResult::searchable_from_two_code_points_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("searchable");

    QTest::newRow("empty") << "" << false;
    QTest::newRow("one letter") << "a" << false;
    QTest::newRow("two letters") << "ab" << true;
    QTest::newRow("two spaces") << "  " << true;
    // The length in UTF-16 units is 2 here, D83E DD80, yet it is one code point and so too short.
    QTest::newRow("one emoji, two UTF-16 units") << "\U0001F980" << false;
    QTest::newRow("emoji and letter") << "\U0001F980a" << true;
    QTest::newRow("two emoji") << "\U0001F980\U0001F980" << true;
    // Looks like one letter but counts as two code points.
    QTest::newRow("letter and combining mark") << "e\u0301" << true;
    // Each unpaired surrogate counts as a code point of its own, so two reach the limit.
    QTest::newRow("lone high surrogates") << QString(2, QChar(0xD800)) << true;
}

void TestSearchResult::searchable_from_two_code_points()
{
    QFETCH(QString, text);
    QFETCH(bool, searchable);
    QCOMPARE(is_searchable(text), searchable);
}

QTEST_GUILESS_MAIN(TestSearchResult)
#include "tst_search_result.moc"
