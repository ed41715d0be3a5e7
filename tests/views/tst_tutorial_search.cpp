/*
 * Tests the search behind a tutorial list: distinct values sorted by code point, the text search
 * with its language and topic filters, and the HTML made for one tutorial. The data functions fill
 * tables of inputs and expected results, and the test function of the same base name runs once for
 * each row. A search answers with indices into the list it was built from, so expected results are
 * lists of positions. No database or window is involved.
 */
#include "views/tutorial_search.h"

#include <QtTest>

namespace {

// The first field stays empty, as these records are made in memory and the tests do not look at
// it.
LanguageTutorial tutorial(const QString& language, const QString& topic, const QString& content)
{
    return {std::nullopt, language, topic, content};
}

} // namespace

class TestTutorialSearch : public QObject {
    Q_OBJECT

private slots:
    void sorts_by_code_point_data();
    void sorts_by_code_point();
    void matching_data();
    void matching();
    void matches_characters_not_code_units();
    void html_has_heading_then_body_in_the_palette_data();
    void html_has_heading_then_body_in_the_palette();
};

void TestTutorialSearch::sorts_by_code_point_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("sorted");
    // The second "SQL" is dropped. "SQL" sorts before "Scala" because Q (U+0051) is below c
    // (U+0063), and "bash" comes last because lower-case letters follow all the capitals.
    QTest::newRow("upper case first") << QStringList{"Scala", "SQL", "Go", "SQL", "bash"}
                                      << QStringList{"Go", "SQL", "Scala", "bash"};
    QTest::newRow("empty text first") << QStringList{"C", "", "C"} << QStringList{"", "C"};
    // UTF-16 order would put the emoji (a surrogate pair) before the full-width letter.
    QTest::newRow("beyond the basic plane") << QStringList{"\U0001F600", "\uFF21", "\u00e9"}
                                            << QStringList{"\u00e9", "\uFF21", "\U0001F600"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

void TestTutorialSearch::sorts_by_code_point()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, sorted);
    QCOMPARE(distinct_sorted_by_code_point(values), sorted);
}

// The numbers in `found` are positions in the list of five tutorials built in matching().
// Reordering or inserting a tutorial there means changing these rows too.
void TestTutorialSearch::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language"); // "*": no filter
    QTest::addColumn<QString>("topic");
    QTest::addColumn<std::vector<size_t>>("found");

    QTest::newRow("everything") << ""
                                << "*"
                                << "*" << std::vector<size_t>{0, 1, 2, 3, 4};
    // Index 0 matches by its topic "Loops", index 1 by its content "No loops here.".
    QTest::newRow("topic, any case") << "LOOPS"
                                     << "*"
                                     << "*" << std::vector<size_t>{0, 1};
    // Only the language of tutorial 2 holds this word, so a hit would mean that the text search
    // reads the language as well.
    QTest::newRow("language not searched") << "kotlin"
                                           << "*"
                                           << "*" << std::vector<size_t>{};
    // The blank is part of the search text: it is found in "range xs" and in "val x = 1".
    QTest::newRow("nothing trimmed") << " x"
                                     << "*"
                                     << "*" << std::vector<size_t>{0, 2};
    // The capitals match the lower-case accented word in tutorial 3, which folding of ASCII
    // letters alone would miss.
    QTest::newRow("unicode lower-casing") << "\u00c9T\u00c9"
                                          << "*"
                                          << "*" << std::vector<size_t>{3};
    QTest::newRow("language exact") << ""
                                    << "Go"
                                    << "*" << std::vector<size_t>{0, 3};
    QTest::newRow("language case-sensitive") << ""
                                             << "go"
                                             << "*" << std::vector<size_t>{};
    // Tutorial 3 is Go as well, but its topic is "Basics": a tutorial has to pass both filters.
    QTest::newRow("both filters") << ""
                                  << "Go"
                                  << "Loops" << std::vector<size_t>{0};
    // Unlike the search text, a topic filter respects case, so "loops" does not select "Loops".
    QTest::newRow("topic filter exact") << ""
                                        << "*"
                                        << "loops" << std::vector<size_t>{};
    // An empty language is a real filter value that selects tutorial 4; it does not mean "no
    // filter".
    QTest::newRow("empty language") << ""
                                    << ""
                                    << "*" << std::vector<size_t>{4};
}

void TestTutorialSearch::matching()
{
    QFETCH(QString, text);
    QFETCH(QString, language);
    QFETCH(QString, topic);
    QFETCH(std::vector<size_t>, found);

    const TutorialSearch search({tutorial("Go", "Loops", "for i := range xs {}"),
                                 tutorial("Python", "Functions", "No loops here."),
                                 tutorial("Kotlin", "Variables", "val x = 1"),
                                 tutorial("Go", "Basics", "L'\u00e9t\u00e9 arrive."),
                                 tutorial("", "Basics", "")});
    // Turns the "*" of the table into an absent filter, which leaves the empty string free to be a
    // filter value.
    const auto filter = [](const QString& value) {
        return value == "*" ? std::nullopt : std::optional<QString>(value);
    };
    QCOMPARE(search.matching(text, filter(language), filter(topic)), found);
}

void TestTutorialSearch::matches_characters_not_code_units()
{
    const TutorialSearch search(
        {tutorial("Go", "Emoji", QString::fromUtf8("smile \U0001F642, \u05E9\u05DC\u05D5\u05DD"))});
    const std::vector<size_t> first{0};
    // The empty braces are absent filters, so the text alone decides.
    QCOMPARE(search.matching(QString::fromUtf8("\U0001F642,"), {}, {}), first);
    QCOMPARE(search.matching(QString::fromUtf8(" \u05E9\u05DC"), {}, {}), first);
    // Half of the emoji's surrogate pair is no character of the text.
    QCOMPARE(search.matching(QString(QChar(0xD83D)), {}, {}), std::vector<size_t>{});
}

void TestTutorialSearch::html_has_heading_then_body_in_the_palette_data()
{
    // `theme` is an index into THEMES, so these rows depend on the order of that table.
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("text_colour");
    QTest::newRow("dark") << 0 << "#e0e0e0";
    QTest::newRow("light") << 1 << "#333333";
}

void TestTutorialSearch::html_has_heading_then_body_in_the_palette()
{
    QFETCH(int, theme);
    QFETCH(QString, text_colour);
    const LanguageTutorial go = tutorial("Go", "Loops <&>", "Plain text.");
    const QString html = tutorial_html(go, THEMES[static_cast<size_t>(theme)].palette);
    // The topic's `<&>` is expected unchanged in the heading. The heading's colour is the same for
    // both themes; the colour of the body comes from the palette.
    const QString prefix =
        "<div style='margin-bottom: 20px;'><h1 style='color:#00a8ff; "
        "font-size: 24px; margin: 0;'>Go - Loops <&></h1></div><div style='color: " +
        text_colour + ";'>";
    // On failure the whole HTML is printed, since a bare "false" would not show where the prefix
    // differs.
    QVERIFY2(html.startsWith(prefix), qPrintable(html));
    QVERIFY(html.endsWith("</div>"));
    QVERIFY(html.contains("Plain text."));
}

QTEST_APPLESS_MAIN(TestTutorialSearch)
#include "tst_tutorial_search.moc"
