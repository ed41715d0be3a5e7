/*
 * Drives the glossary page with simulated typing and clicks and compares its list, the results
 * behind it and its detail view with expected values. Most tests open the page on the same ten
 * terms from glossary(), while two bring a single term of their own. Rows of the list and entries
 * of current_results share their indexes, and several tests depend on that to find the term behind
 * a row. Expected detail text is built with the same glossary_term_html() view function and the
 * palette in force, then passed through rendered() before the comparison.
 */
#include "support/reference_page_support.h"
#include "ui/pages/glossary_page.h"
#include "views/glossary_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The first field stays empty because the term has no id yet. The example may be null or an empty
// string, and the tests use both.
GlossaryTerm term(const QString& name, const QString& definition, Text example = std::nullopt)
{
    return {std::nullopt, name, definition, std::move(example)};
}

// Stored out of order; listed in code-point order of the term.
std::vector<GlossaryTerm> glossary()
{
    // The definitions are chosen for the filter tests: "function" occurs only in Closure's, in
    // capitals, and "int scores" only in an example. Changing a text here can change the rows that
    // filter_data() expects.
    return {
        term("array", "Lower-case twin of Array.", "let a = []"),
        term("Zip", "Pairs up the elements of two sequences.", "zip(a, b)"),
        term("Array", "A fixed-size sequence of elements stored contiguously.", "int scores[5];"),
        term("Closure", "A FUNCTION that captures variables of its scope.",
             "make_counter() returns a closure"),
        term("_private", "A name kept inside its module.", ""),
        term("9p", "A network file protocol.", std::nullopt),
        term("Arr", "A prefix of Array.", "arr"),
        term("\xC3\xA9tat", "French for state; stands after every ASCII term.", "etat"),
        term("\xF0\x9F\x98\x80", "An emoji, beyond U+FFFF.", std::nullopt),
        term("\xEF\xBF\xBD", "U+FFFD, before the emoji.", std::nullopt),
    };
}

} // namespace

class TestGlossaryPage : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void builds_the_layout();
    void lists_every_term_in_code_point_order();
    void filter_data();
    void filter();
    void clearing_the_filter_lists_every_term_again();
    void click_shows_the_term_data();
    void click_shows_the_term();
    void markup_in_texts_is_rendered();
    void only_a_mouse_click_shows_a_term();
    void shown_term_stays_while_filtering_and_theming();
    void a_row_without_a_term_is_ignored();
    void copes_with_long_terms_and_definitions();

private:
    // Owns the open page. The reference that open() returns must not be used after close(), which
    // cleanup() calls after every test and data row, failed ones included.
    PageUnderTest<GlossaryPage, GlossaryTerm> pages;
};

void TestGlossaryPage::cleanup()
{
    pages.close();
}

void TestGlossaryPage::builds_the_layout()
{
    GlossaryPage& page = pages.open(glossary());
    // A failed check inside a helper returns only from the helper, so the test has to ask for the
    // failure itself and stop before using the layout.
    check_page_frame(page, 3, "Programming Glossary");
    if (QTest::currentTestFailed())
        return;
    auto* layout = qobject_cast<QVBoxLayout*>(page.layout());

    QCOMPARE(layout->itemAt(1)->widget(), page.search_input);
    QCOMPARE(page.search_input->placeholderText(), "Search terms...");
    QCOMPARE(page.search_input->objectName(), "page_search_input");

    check_list_and_detail(layout, 2, page.terms_list, page.detail_view);
}

void TestGlossaryPage::lists_every_term_in_code_point_order()
{
    GlossaryPage& page = pages.open(glossary());
    // Upper case sorts before "_" and "_" before lower case: Z is 0x5A, "_" is 0x5F and a is 0x61.
    // The last two entries tell code points from UTF-16 units: U+FFFD is below U+1F600, but the
    // emoji's first unit, 0xD83D, is below 0xFFFD, so a plain comparison of units would swap them.
    const QStringList order{"9p",       "Arr",   "Array",       "Closure",      "Zip",
                            "_private", "array", "\xC3\xA9tat", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80"};
    QCOMPARE(row_texts(page.terms_list), order);
    QStringList held;
    for (const GlossaryTerm& shown : page.all_terms)
        held << *shown.term;
    QCOMPARE(held, order);
    QCOMPARE(page.current_results.size(), page.all_terms.size());
}

void TestGlossaryPage::filter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("term, any case") << "ARR" << QStringList{"Arr", "Array", "array"};
    QTest::newRow("definition, any case") << "function" << QStringList{"Closure"};
    QTest::newRow("never the example") << "int scores" << QStringList{};
    // The blank is part of the search: " array" is found in "A prefix of Array." and "Lower-case
    // twin of Array.", but not in the entry for Array itself, whose name has no blank before it.
    QTest::newRow("leading blank is searched for") << " array" << QStringList{"Arr", "array"};
    // "Zip" is the whole name, with no blank after it, so a search that trimmed its input would
    // wrongly list it.
    QTest::newRow("trailing blank is searched for") << "zip " << QStringList{};
    QTest::newRow("non-ASCII lower-cased") << "\xC3\x89TAT" << QStringList{"\xC3\xA9tat"};
    QTest::newRow("beyond U+FFFF") << "\xF0\x9F\x98\x80" << QStringList{"\xF0\x9F\x98\x80"};
    QTest::newRow("matches nothing") << "no such thing" << QStringList{};
}

void TestGlossaryPage::filter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    GlossaryPage& page = pages.open(glossary());
    type_text(page.search_input, typed);
    QCOMPARE(row_texts(page.terms_list), listed);
    // The visible rows and current_results have to shrink together, because a click looks up its
    // term by row.
    QStringList behind;
    for (const GlossaryTerm& shown : page.current_results)
        behind << *shown.term;
    QCOMPARE(behind, listed);
}

void TestGlossaryPage::clearing_the_filter_lists_every_term_again()
{
    GlossaryPage& page = pages.open(glossary());
    const QStringList every = row_texts(page.terms_list);
    type_text(page.search_input, "clo");
    QCOMPARE(row_texts(page.terms_list), QStringList{"Closure"});
    // Empties the field by keyboard, as a user would, so the list has to refill from an ordinary
    // edit.
    QTest::keyClick(page.search_input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(page.search_input, Qt::Key_Backspace);
    QCOMPARE(row_texts(page.terms_list), every);
    QCOMPARE(page.current_results.size(), size_t(every.size()));
}

void TestGlossaryPage::click_shows_the_term_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("example_block");
    // Three kinds of example in two themes give six rows. A null and an empty example must both
    // leave out the example block.
    for (const QString theme : {"dark", "light"}) {
        QTest::addRow("%s, with example", qPrintable(theme)) << theme << "Closure" << true;
        QTest::addRow("%s, null example", qPrintable(theme)) << theme << "9p" << false;
        QTest::addRow("%s, empty example", qPrintable(theme)) << theme << "_private" << false;
    }
}

void TestGlossaryPage::click_shows_the_term()
{
    QFETCH(QString, theme);
    QFETCH(QString, name);
    QFETCH(bool, example_block);
    GlossaryPage& page = pages.open(glossary());
    // Called for its effect, not its result: it makes the theme current, and the click below
    // renders with that theme's palette.
    theme_manager->get_style(theme);
    // The name must be one of the listed terms, since indexOf() gives -1 otherwise and the row is
    // used as an index below.
    const int row = row_texts(page.terms_list).indexOf(name);

    click_row(page.terms_list, row);

    const GlossaryTerm& shown = page.current_results[static_cast<size_t>(row)];
    QCOMPARE(*shown.term, name);
    // toHtml() returns HTML that Qt writes anew from the document, not the source that was set, so
    // the expected HTML has to go through rendered() too.
    QCOMPARE(page.detail_view->toHtml(),
             rendered(glossary_term_html(shown, theme_manager->current_palette())));
    const QString text = page.detail_view->toPlainText();
    QVERIFY(text.startsWith(name + "\nDefinition: " + *shown.definition));
    QCOMPARE(text.contains("Example:"), example_block);
}

void TestGlossaryPage::markup_in_texts_is_rendered()
{
    GlossaryPage& page =
        pages.open({term("Tag", "Marks <b>bold</b> text &amp; more.", "<i>x</i> &lt; y")});
    click_row(page.terms_list, 0);
    const QString text = page.detail_view->toPlainText();
    QVERIFY2(text.contains("Definition: Marks bold text & more."), qPrintable(text));
    QVERIFY2(text.contains("x < y"), qPrintable(text));
    bool bold_word = false;
    // Qt splits a block into fragments wherever the character format changes, so the marked word
    // stands in a fragment of its own. If no such fragment exists, bold_word stays false and the
    // test fails.
    for (QTextBlock block = page.detail_view->document()->begin(); block.isValid();
         block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().text() == "bold")
                bold_word = fragment.fragment().charFormat().fontWeight() == QFont::Bold;
    QVERIFY(bold_word);
}

void TestGlossaryPage::only_a_mouse_click_shows_a_term()
{
    GlossaryPage& page = pages.open(glossary());
    click_row(page.terms_list, 0);
    const QString first = page.detail_view->toHtml();
    page.terms_list->setFocus();
    QTest::keyClick(page.terms_list, Qt::Key_Down);
    QTest::keyClick(page.terms_list, Qt::Key_Return);
    // Proves that the Down key reached the list and moved the current row; otherwise an unchanged
    // detail view would mean nothing.
    QCOMPARE(page.terms_list->currentRow(), 1);
    QCOMPARE(page.detail_view->toHtml(), first);
}

void TestGlossaryPage::shown_term_stays_while_filtering_and_theming()
{
    GlossaryPage& page = pages.open(glossary());
    click_row(page.terms_list, 3);
    const QString shown = page.detail_view->toHtml();
    QVERIFY(page.detail_view->toPlainText().startsWith("Closure"));

    type_text(page.search_input, "no such thing");
    QCOMPARE(page.terms_list->count(), 0);
    // A change of theme does not redraw the term on show. It keeps its old colours until the next
    // click, which the second half of the test checks.
    theme_manager->get_style("light");
    QCOMPARE(page.detail_view->toHtml(), shown);

    page.search_input->clear();
    // With the filter cleared, row 3 is Closure again, so only the palette can make the new HTML
    // differ from the old.
    click_row(page.terms_list, 3);
    QVERIFY(page.detail_view->toHtml() != shown);
    QCOMPARE(page.detail_view->toHtml(),
             rendered(glossary_term_html(page.current_results[3], THEMES[1].palette)));
}

void TestGlossaryPage::a_row_without_a_term_is_ignored()
{
    GlossaryPage& page = pages.open(glossary());
    click_row(page.terms_list, 0);
    const QString shown = page.detail_view->toHtml();
    // Puts a row into the widget alone. With ten terms its index is 10, one past the end of
    // current_results, and the click must leave the detail view as it was.
    page.terms_list->addItem("stray row");
    click_row(page.terms_list, page.terms_list->count() - 1);
    QCOMPARE(page.detail_view->toHtml(), shown);
    page.display_term(nullptr);
    QCOMPARE(page.detail_view->toHtml(), shown);
}

void TestGlossaryPage::copes_with_long_terms_and_definitions()
{
    // 99 Hebrew letters and an emoji make 100 code points but 101 UTF-16 units, as the emoji takes
    // two.
    const QString long_term = QString(99, QChar(0x05E9)) + "\U0001F600";
    QString definition;
    // size() counts UTF-16 units, so the definition ends at 102400 units or slightly more, always
    // after a whole sentence.
    while (definition.size() < 100 * 1024)
        definition += "Right-to-left \u05e9\u05dc\u05d5\u05dd, no-break\u00a0space, \U0001F600. ";
    GlossaryPage& page = pages.open({term(long_term, definition, QString(10000, 'x'))});
    // The word occurs only in the definition, so the search has to go through the long text to
    // list the term.
    type_text(page.search_input, "\u05e9\u05dc\u05d5\u05dd");
    QCOMPARE(row_texts(page.terms_list), QStringList{long_term});

    click_row(page.terms_list, 0);
    const QString text = page.detail_view->toPlainText();
    QVERIFY(text.startsWith(long_term + "\nDefinition: Right-to-left"));
    QVERIFY(text.contains(QString(10000, 'x')));
}

QTEST_MAIN(TestGlossaryPage)
#include "tst_glossary_page.moc"
