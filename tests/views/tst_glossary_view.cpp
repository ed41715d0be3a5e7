/*
 * Checks the exact HTML that glossary_term_html makes from a term and a palette, in the dark and
 * the light theme. The heading and definition are there in all cases, and the example part follows
 * only when the term has an example.
 */
#include "views/glossary_view.h"

#include <QtTest>

class TestGlossaryView : public QObject {
    Q_OBJECT

private slots:
    void detail_html_data();
    void detail_html();
};

void TestGlossaryView::detail_html_data()
{
    // An index into THEMES: 0 is dark and 1 is light.
    QTest::addColumn<int>("theme");
    QTest::addColumn<Text>("example");
    QTest::addColumn<QString>("html");
    // The definition already holds HTML and passes through unchanged; escaping it again would show
    // its tags as text.
    const QString dark_head = "<h2 style='color:#00a8ff'>Closure</h2>\n"
                              "<div style='color: #e0e0e0; font-size: 16px; line-height: 1.6;'>"
                              "<p><b>Definition:</b> A <b>function</b> &amp; its scope.</p></div>";
    const QString light_head = "<h2 style='color:#00a8ff'>Closure</h2>\n"
                               "<div style='color: #333333; font-size: 16px; line-height: 1.6;'>"
                               "<p><b>Definition:</b> A <b>function</b> &amp; its scope.</p></div>";
    // The line break before the example belongs to the example part, so a term without one ends
    // right after the definition.
    QTest::newRow("dark, example")
        << 0 << Text("x =&gt; y")
        << dark_head + "\n<div style='margin-top: 20px;'><b style='color:#00a8ff'>Example:</b>\n"
                       "<div style='background-color:#1a1a1a; padding:15px; border-radius:5px; "
                       "border: 1px solid #2d2d2d; margin-top: 10px; font-family: monospace;'>"
                       "x =&gt; y</div></div>";
    QTest::newRow("light, example")
        << 1 << Text("x =&gt; y")
        << light_head + "\n<div style='margin-top: 20px;'><b style='color:#00a8ff'>Example:</b>\n"
                        "<div style='background-color:#ffffff; padding:15px; border-radius:5px; "
                        "border: 1px solid #dddddd; margin-top: 10px; font-family: monospace;'>"
                        "x =&gt; y</div></div>";
    // A null example and an empty one both drop the whole part, its label included, so no empty
    // box is drawn.
    QTest::newRow("dark, null example") << 0 << Text() << dark_head;
    QTest::newRow("light, empty example") << 1 << Text("") << light_head;
}

void TestGlossaryView::detail_html()
{
    QFETCH(int, theme);
    QFETCH(Text, example);
    QFETCH(QString, html);
    // The fields are filled by position, and the id 1 leaves no trace in the HTML.
    const GlossaryTerm term{1, "Closure", "A <b>function</b> &amp; its scope.", example};
    QCOMPARE(glossary_term_html(term, THEMES[theme].palette), html);
}

QTEST_APPLESS_MAIN(TestGlossaryView)
#include "tst_glossary_view.moc"
