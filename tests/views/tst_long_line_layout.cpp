#include "views/long_line_layout.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

constexpr qreal page_width = 480;

// A paragraph just over the long length, built from `unit` repeated.
QString long_paragraph(const QString& unit)
{
    const auto times = LongLineLayout::long_paragraph / unit.size() + 1;
    return unit.repeated(times);
}

struct Fixture {
    QTextDocument document;
    LongLineLayout* layout;

    explicit Fixture(const QString& text)
    {
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WrapAnywhere);
        document.setDefaultTextOption(option);
        layout = new LongLineLayout(&document);
        document.setDocumentLayout(layout);
        document.setPlainText(text);
        document.setPageSize(QSizeF(page_width, -1));
    }
};

// The length of the first line a QTextLayout gives `text` at the page's width.
int first_line_length(const QTextDocument& document, const QString& text)
{
    QTextLayout layout(text, document.defaultFont());
    layout.setTextOption(document.defaultTextOption());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(page_width - 2 * document.documentMargin());
    layout.endLayout();
    return line.textLength();
}

// Walks the lines of `block` as the layout shows them, line under line, and checks that each is
// as long as Qt makes a line that starts there, give or take `slack`: where Qt splits a run into
// items of 4,096 characters depends on where its layout began, and at such a split the advances
// of a fallback font (emoji) can differ by a fraction of a pixel.
void verify_lines(const Fixture& fixture, const QTextBlock& block, int slack = 0)
{
    const QString text = block.text();
    const QRectF box = fixture.layout->blockBoundingRect(block);
    QRectF line = fixture.layout->cursor_rect(block.position());
    QCOMPARE(line.top(), box.top());
    int start = 0;
    int lines = 0;
    while (line.bottom() < box.bottom()) {
        // The next line starts at the first position drawn below this one.
        int low = start + 1;
        int high = std::min(start + 1000, static_cast<int>(text.size()));
        while (low < high) {
            const int middle = (low + high) / 2;
            if (fixture.layout->cursor_rect(block.position() + middle).top() > line.top())
                high = middle;
            else
                low = middle + 1;
        }
        const QRectF next = fixture.layout->cursor_rect(block.position() + low);
        QCOMPARE(next.top(), line.bottom());
        const int expected = first_line_length(fixture.document, text.mid(start, 1000));
        QVERIFY2(std::abs(low - start - expected) <= slack,
                 qPrintable(
                     QString("line at %1: %2, not %3").arg(start).arg(low - start).arg(expected)));
        start = low;
        line = next;
        ++lines;
    }
    QVERIFY(lines > 100);
    QCOMPARE(line.bottom(), box.bottom());
    QVERIFY(first_line_length(fixture.document, text.mid(start)) == text.size() - start);
}

} // namespace

class TestLongLineLayout : public QObject {
    Q_OBJECT

private slots:
    void breaks_lines_as_one_layout_would_data();
    void breaks_lines_as_one_layout_would();
    void edits_keep_the_breaks();
    void points_and_positions_agree();
    void moves_a_line_at_a_time_across_paragraphs();
    void lines_keep_the_paragraph_direction();
    void random_edits_keep_the_layout_whole();
    void tells_a_long_paragraph();
    void lays_out_short_paragraphs_when_reached();
};

void TestLongLineLayout::breaks_lines_as_one_layout_would_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("slack");
    QTest::newRow("ASCII") << QString("{\"id\":1234,\"name\":\"x\"},") << 0;
    QTest::newRow("emoji across slice ends") << QString("abc\U0001F600de") << 2;
    QTest::newRow("wide and combining") << QString("\u6F22\u5B57e\u0301 \u00A0x") << 0;
    QTest::newRow("right to left")
        << QString("abc \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 ") << 0;
    QTest::newRow("tabs and separators") << QString("a\tb\u2028c") << 0;
}

void TestLongLineLayout::breaks_lines_as_one_layout_would()
{
    QFETCH(QString, unit);
    QFETCH(int, slack);
    const Fixture fixture("short first\n" + long_paragraph(unit) + "\nshort last");
    const QTextBlock block = fixture.document.findBlockByNumber(1);
    QVERIFY(fixture.layout->in_long_paragraph(block.position()));
    QVERIFY(!fixture.layout->in_long_paragraph(0));
    verify_lines(fixture, block, slack);
    const QRectF last = fixture.layout->blockBoundingRect(block.next());
    QCOMPARE(fixture.layout->documentSize().height(),
             last.bottom() + fixture.document.documentMargin());
}

void TestLongLineLayout::edits_keep_the_breaks()
{
    // Letters of very different widths, so that a line's length depends on where it starts.
    Fixture fixture(long_paragraph("WWWWWWWWWWWWiiiiiiiiiiiiiiiiiiiiiiii.,;:MMMMM") + "\nshort");
    QTextCursor cursor(&fixture.document);
    cursor.setPosition(40000);
    cursor.insertText("\U0001F600 inserted \u6F22");
    verify_lines(fixture, fixture.document.firstBlock());

    // A combining mark at the start of a line joins the last letter of the line before.
    const int line_start = fixture.layout->moved(50000, QTextCursor::StartOfLine, 0);
    cursor.setPosition(line_start);
    cursor.insertText("\u0301");
    verify_lines(fixture, fixture.document.firstBlock());

    cursor.setPosition(20000);
    cursor.setPosition(20700, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    verify_lines(fixture, fixture.document.firstBlock());

    cursor.setPosition(fixture.document.firstBlock().length() - 1);
    cursor.insertText("typed at the end");
    verify_lines(fixture, fixture.document.firstBlock());
    const QTextBlock last = fixture.document.lastBlock();
    QCOMPARE(fixture.layout->blockBoundingRect(last).top(),
             fixture.layout->blockBoundingRect(fixture.document.firstBlock()).bottom());

    cursor.setPosition(100);
    cursor.setPosition(30000, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const QTextBlock block = fixture.document.firstBlock();
    QVERIFY(!fixture.layout->in_long_paragraph(0));
    QVERIFY(block.layout()->lineCount() > 1); // a short paragraph is Qt's own layout again
    QCOMPARE(fixture.layout->blockBoundingRect(block).height(),
             block.layout()->boundingRect().height());
}

void TestLongLineLayout::points_and_positions_agree()
{
    const Fixture fixture("before\n" + long_paragraph("ab\U0001F600cd\u6F22 ") + "\nafter");
    const int end = fixture.document.characterCount() - 1;
    for (const int position : {0, 3, 7, 8, 9, 40001, 60000, end - 7, end - 3, end}) {
        const QRectF cursor = fixture.layout->cursor_rect(position);
        QVERIFY2(cursor.isValid(), qPrintable(QString::number(position)));
        const int hit = fixture.layout->hitTest(QPointF(cursor.left() + 0.5, cursor.center().y()),
                                                Qt::FuzzyHit);
        QCOMPARE(hit, position);
    }
    QCOMPARE(fixture.layout->hitTest(QPointF(-10, -10), Qt::FuzzyHit), 0);
    QCOMPARE(fixture.layout->hitTest(QPointF(page_width * 2, 1e9), Qt::FuzzyHit), end);
}

void TestLongLineLayout::moves_a_line_at_a_time_across_paragraphs()
{
    const Fixture fixture("01234\n" + long_paragraph("0123456789") + "\n56789");
    const QTextBlock block = fixture.document.findBlockByNumber(1);
    const int start = block.position();
    const int in_first_line = start + 5;
    const int down = fixture.layout->moved(in_first_line, QTextCursor::Down, 0);
    const qreal line_height = fixture.layout->cursor_rect(start).height();
    QCOMPARE(fixture.layout->cursor_rect(down).top(),
             fixture.layout->cursor_rect(in_first_line).top() + line_height);
    QCOMPARE(fixture.layout->cursor_rect(down).left(),
             fixture.layout->cursor_rect(in_first_line).left());
    QCOMPARE(fixture.layout->moved(down, QTextCursor::Up, 0), in_first_line);
    QCOMPARE(fixture.layout->moved(start + 2, QTextCursor::Up, 0), 2); // into the first line
    const int end = start + block.length() - 1;
    QCOMPARE(fixture.layout->moved(end, QTextCursor::Down, 0),
             end + 1 + 5); // to the last line's end
    QCOMPARE(fixture.layout->moved(end, QTextCursor::EndOfLine, 0), end);
    const int page = fixture.layout->moved(in_first_line, QTextCursor::Down, 10 * line_height);
    QCOMPARE(fixture.layout->cursor_rect(page).top(),
             fixture.layout->cursor_rect(in_first_line).top() + 10 * line_height);
}

// A right-to-left paragraph starts each line at the right, whatever letter the line begins with.
void TestLongLineLayout::lines_keep_the_paragraph_direction()
{
    const Fixture fixture(long_paragraph("\u05E9\u05DC\u05D5\u05DD abc "));
    int latin_starts = 0;
    for (int position = 1; position < LongLineLayout::long_paragraph; position += 997) {
        const int start = fixture.layout->moved(position, QTextCursor::StartOfLine, 0);
        latin_starts += fixture.document.characterAt(start).script() == QChar::Script_Latin;
        QVERIFY2(fixture.layout->cursor_rect(start).left() > page_width / 2,
                 qPrintable(QString::number(start)));
    }
    QVERIFY(latin_starts > 0);
}

// Edits of every kind, undone and redone: the paragraphs stay stacked without gaps, and every
// position is drawn where a click finds it.
void TestLongLineLayout::random_edits_keep_the_layout_whole()
{
    Fixture fixture(long_paragraph("abc \u05E9\u05DC \U0001F600 WWiii.") + "\nend");
    QRandomGenerator random(7);
    const QStringList pieces = {"x", "\n", "\u0301", "\U0001F600", "long words here ", "\n\n"};
    for (int round = 0; round < 150; ++round) {
        QTextCursor cursor(&fixture.document);
        const int length = fixture.document.characterCount() - 1;
        cursor.setPosition(random.bounded(length + 1));
        switch (random.bounded(4)) {
        case 0:
            cursor.insertText(pieces[random.bounded(pieces.size())]);
            break;
        case 1:
            cursor.setPosition(std::min(length, cursor.position() + random.bounded(2000)),
                               QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 2:
            fixture.document.undo();
            break;
        default:
            fixture.document.redo();
            break;
        }
        qreal bottom = fixture.document.documentMargin();
        for (QTextBlock block = fixture.document.begin(); block.isValid(); block = block.next()) {
            const QRectF box = fixture.layout->blockBoundingRect(block);
            QCOMPARE(box.top(), bottom);
            QVERIFY(box.height() > 0);
            bottom = box.bottom();
        }
        QCOMPARE(fixture.layout->documentSize().height(),
                 bottom + fixture.document.documentMargin());
        const int position = random.bounded(fixture.document.characterCount());
        if (fixture.document.characterAt(position).isLowSurrogate())
            continue;
        const QRectF cursor_box = fixture.layout->cursor_rect(position);
        const QPointF point(cursor_box.left() + 0.5, cursor_box.center().y());
        const int hit = fixture.layout->hitTest(point, Qt::FuzzyHit);
        QVERIFY2(std::abs(hit - position) <= 2,
                 qPrintable(QString("%1 %2").arg(hit).arg(position)));
    }
}

void TestLongLineLayout::tells_a_long_paragraph()
{
    QTextDocument document;
    document.setPlainText(QString(LongLineLayout::long_paragraph, 'x'));
    QVERIFY(!LongLineLayout::has_long_paragraph(&document));
    document.setPlainText("a\n" + QString(LongLineLayout::long_paragraph, 'x'));
    QVERIFY(!LongLineLayout::has_long_paragraph(&document));
    document.setPlainText("a\n" + QString(LongLineLayout::long_paragraph + 1, 'x') + "\nb");
    QVERIFY(LongLineLayout::has_long_paragraph(&document));
}

void TestLongLineLayout::lays_out_short_paragraphs_when_reached()
{
    // Thousands of short lines, such as formatted JSON, beside lines that wrap, lines of other
    // scripts and fonts, tabs and empty lines: each paragraph's height, told before its lines are
    // laid out, is the height of its lines once they are.
    QStringList lines;
    for (int i = 0; i < LongLineLayout::many_paragraphs; ++i)
        lines << QString("    \"key %1\": [1, 2.5, null],").arg(i);
    lines << QString(200, 'w') << ""
          << "\u05e9\u05dc\u05d5\u05dd"
          << "emoji \U0001F600"
          << "\tindented" << QString("no-break\u00a0space") << "}";
    Fixture fixture(lines.join('\n'));
    QVERIFY(LongLineLayout::suits(&fixture.document));
    QCOMPARE(fixture.document.lastBlock().layout()->lineCount(), 0);

    qreal top = fixture.document.documentMargin();
    for (QTextBlock block = fixture.document.begin(); block.isValid(); block = block.next()) {
        const QRectF told = fixture.layout->blockBoundingRect(block);
        const QTextLayout* lines_of = block.layout(); // laid out now, as for the text cursor
        QVERIFY(lines_of->lineCount() > 0);
        QCOMPARE(told.top(), top);
        QCOMPARE(told.height(), lines_of->boundingRect().height());
        top += told.height();
    }
    QCOMPARE(fixture.document.begin().layout()->lineCount(), 1);
    const QTextBlock wide = fixture.document.findBlockByNumber(LongLineLayout::many_paragraphs);
    const int wide_lines = wide.layout()->lineCount();
    QVERIFY(wide_lines > 1);

    // At another width the lines are laid out again when next reached.
    fixture.document.setPageSize(QSizeF(page_width / 2, -1));
    const qreal height = fixture.layout->blockBoundingRect(wide).height();
    QCOMPARE(height, wide.layout()->boundingRect().height());
    QVERIFY(wide.layout()->lineCount() > wide_lines);
    const QTextBlock first = fixture.document.begin();
    fixture.layout->blockBoundingRect(first);
    QCOMPARE(first.layout()->lineAt(0).width(),
             page_width / 2 - 2 * fixture.document.documentMargin());
}

QTEST_MAIN(TestLongLineLayout)
#include "tst_long_line_layout.moc"
