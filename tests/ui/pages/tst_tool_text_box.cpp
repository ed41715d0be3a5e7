#include "ui/pages/tool_text_box.h"
#include "views/long_line_layout.h"

#include <QClipboard>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest>

namespace {

// What a user sees after the text arrived: laid out at the box's width, the scroll bar there
// exactly when the text is taller than the box, the bar's policy as before.
void check_laid_out(ToolTextBox& box)
{
    QCOMPARE(box.document()->pageSize().width(), qreal(box.viewport()->width()));
    QCOMPARE(box.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    const bool taller = box.document()->size().height() > box.viewport()->height();
    QCOMPARE(box.verticalScrollBar()->isVisible(), taller);
}

} // namespace

class TestToolTextBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void paste_data();
    void paste();
    void replace_text_undoably();
    void show_text();
    void hidden_box_takes_text_as_well();
    void keys_move_through_a_long_paragraph();
    void keys_scroll_a_read_only_long_paragraph();

private:
    std::unique_ptr<ToolTextBox> box;
};

void TestToolTextBox::init()
{
    box = std::make_unique<ToolTextBox>();
    box->resize(500, 300);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
}

void TestToolTextBox::cleanup()
{
    box.reset();
}

void TestToolTextBox::paste_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("from_menu");
    const QString long_line(200'000, 'x');
    QTest::newRow("a word") << QStringLiteral("hello") << false;
    QTest::newRow("one line that just fits") << QString(20, 'x') << false;
    QTest::newRow("one line of 200,000 characters") << long_line << false;
    QTest::newRow("the same from the context menu") << long_line << true;
    QTest::newRow("5,000 lines from the context menu")
        << QStringLiteral("line\n").repeated(5'000) << true;
}

// The text arrives exactly, the box ends up as a plain QTextEdit would show it, with the cursor
// at the end of the paste in view, and one undo takes the paste back.
void TestToolTextBox::paste()
{
    QFETCH(QString, text);
    QFETCH(bool, from_menu);
    box->setPlainText(QStringLiteral("before "));
    box->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(text);
    if (from_menu)
        box->paste(); // what the context menu's Paste calls
    else
        QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(box->toPlainText() == "before " + text);
    check_laid_out(*box);
    // The cursor is at the end, and so is the text shown at the bottom right of the box.
    const QPoint bottom_right = box->viewport()->rect().bottomRight();
    QCOMPARE(box->cursorForPosition(bottom_right).position(), box->textCursor().position());

    QTest::keyClick(box.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("before "));
    check_laid_out(*box);
}

void TestToolTextBox::replace_text_undoably()
{
    const QString long_line(200'000, 'y');
    box->setPlainText(QStringLiteral("typed"));
    box->replace_text_undoably(long_line);
    QVERIFY(box->toPlainText() == long_line);
    check_laid_out(*box);

    box->replace_text_undoably(QStringLiteral("short"));
    QCOMPARE(box->toPlainText(), QStringLiteral("short"));
    check_laid_out(*box);

    QTest::keyClick(box.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(box->toPlainText() == long_line);
    QTest::keyClick(box.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("typed"));
}

void TestToolTextBox::show_text()
{
    box->setReadOnly(true);
    const QString long_line(200'000, 'z');
    box->show_text(long_line);
    QVERIFY(box->toPlainText() == long_line);
    check_laid_out(*box);
    QVERIFY(!box->document()->isUndoAvailable());

    box->show_text(QString());
    QCOMPARE(box->toPlainText(), QString());
    check_laid_out(*box);
}

void TestToolTextBox::hidden_box_takes_text_as_well()
{
    ToolTextBox hidden;
    hidden.replace_text_undoably(QStringLiteral("a"));
    hidden.show_text(QStringLiteral("b"));
    QCOMPARE(hidden.toPlainText(), QStringLiteral("b"));
    hidden.resize(400, 200);
    hidden.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden));
    check_laid_out(hidden);
}

// Qt finds the lines of a paragraph in the paragraph's own layout, which a long paragraph leaves
// empty: Up would leave the paragraph, and the view would jump to its top.
void TestToolTextBox::keys_move_through_a_long_paragraph()
{
    const QString text = "short\n" + QString(LongLineLayout::long_paragraph + 999, 'x');
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
    const auto key = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(box.get(), key, modifiers);
        return box->textCursor().position();
    };
    const int end = box->textCursor().position();
    const int view = box->verticalScrollBar()->value();
    const QRect input_method_cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(box->viewport()->rect().contains(input_method_cursor));
    QCOMPARE(box->cursorForPosition(input_method_cursor.center()).position(), end);
    const int last_line = key(Qt::Key_Home);
    QVERIFY(last_line < end);
    QCOMPARE(key(Qt::Key_End), end);
    const int up = key(Qt::Key_Up);
    QCOMPARE(box->verticalScrollBar()->value(), view); // the line above was in view already
    const int line_above = key(Qt::Key_Home);
    QVERIFY(line_above > 6 && line_above < last_line);
    QCOMPARE(up - line_above, end - last_line); // the same column
    QCOMPARE(key(Qt::Key_Down), last_line);

    box->moveCursor(QTextCursor::End);
    QCOMPARE(key(Qt::Key_Up, Qt::ShiftModifier), up);
    QCOMPARE(box->textCursor().selectedText(), QString(end - up, 'x'));

    key(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(box->cursorForPosition(QPoint(0, 0)).position(), 0);
    key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box.get(), "yz");
    QVERIFY(box->toPlainText() == text + "yz");
    const QPoint bottom_right = box->viewport()->rect().bottomRight();
    QCOMPARE(box->cursorForPosition(bottom_right).position(), box->textCursor().position());
    const int bottom = box->verticalScrollBar()->value();
    const int page_up = key(Qt::Key_PageUp);
    QVERIFY(page_up < last_line - 5 * (last_line - line_above));
    QVERIFY(box->verticalScrollBar()->value() < bottom);
}

void TestToolTextBox::keys_scroll_a_read_only_long_paragraph()
{
    box->setReadOnly(true);
    box->show_text(QString(LongLineLayout::long_paragraph + 999, 'x'));
    QScrollBar* bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QTest::keyClick(box.get(), Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(box.get(), Qt::Key_PageUp);
    QVERIFY(bar->value() < bar->maximum());
    QTest::keyClick(box.get(), Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(TestToolTextBox)
#include "tst_tool_text_box.moc"
