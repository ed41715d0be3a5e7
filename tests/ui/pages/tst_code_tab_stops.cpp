/*
 * Checks that code indented by tabs is drawn in line with code indented by spaces, for highlighted
 * HTML and plain text. Each row sets up a browser with keep_code_tab_stops(), changes its font
 * afterwards, shows it, and compares x positions measured through cursorRect().
 */
#include "ui/pages/code_tab_stops.h"
#include "utils/highlighting.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Where the last character of line `line` is drawn.
int last_character_x(QTextEdit& view, int line)
{
    QTextCursor cursor(view.document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    // One step back from the end puts the cursor before the last character, so the line must not
    // be empty.
    cursor.movePosition(QTextCursor::Left);
    return view.cursorRect(cursor).x();
}

} // namespace

class TestCodeTabStops : public QObject {
    Q_OBJECT

private slots:
    void tab_lines_up_with_four_spaces_data();
    void tab_lines_up_with_four_spaces();
};

void TestCodeTabStops::tab_lines_up_with_four_spaces_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::newRow("highlighted fragment") << true << "Sans Serif" << 10;
    QTest::newRow("highlighted fragment, larger font") << true << "Sans Serif" << 22;
    QTest::newRow("plain text, proportional") << false << "Sans Serif" << 10;
    QTest::newRow("plain text, monospace, larger") << false << "monospace" << 18;
}

// A tab-indented line starts where the same line indented by four spaces does, also after the
// view's font changes.
void TestCodeTabStops::tab_lines_up_with_four_spaces()
{
    QFETCH(bool, html);
    QFETCH(QString, family);
    QFETCH(int, points);
    QTextBrowser view;
    view.resize(600, 400);
    keep_code_tab_stops(&view, html ? CodeFont::preformatted_html : CodeFont::view);
    view.setFont(QFont(family, points));
    const QString code = QStringLiteral("    x = 1\n\tx = 1\n        y\n\t\ty");
    if (html)
        view.setHtml(highlight_code(code, QStringLiteral("python")));
    else
        view.setPlainText(code);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Without this, two lines that had both lost their indentation would compare equal.
    QVERIFY(last_character_x(view, 0) > 20);
    QCOMPARE(last_character_x(view, 1), last_character_x(view, 0));
    QCOMPARE(last_character_x(view, 3), last_character_x(view, 2));
}

QTEST_MAIN(TestCodeTabStops)
#include "tst_code_tab_stops.moc"
