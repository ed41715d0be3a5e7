/*
 * Checks slice_end, which picks where to cut a long text so that it can go into a QTextDocument
 * piece by piece. One table of cases pins the cut made from position 0. The other cuts whole texts
 * from front to back, taking the end of one slice as the start of the next, and compares the
 * result with a document filled by a single insert.
 */
#include "utils/text_slices.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

class TestTextSlices : public QObject {
    Q_OBJECT

private slots:
    void cuts_where_nothing_splits_data();
    void cuts_where_nothing_splits();
    void slices_make_the_same_document_data();
    void slices_make_the_same_document();
};

void TestTextSlices::cuts_where_nothing_splits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("end");

    QTest::newRow("after the last line break within reach") << "ab\ncd\nef" << 7 << 6;
    QTest::newRow("no break: at the length") << "abcdefgh" << 5 << 5;
    QTest::newRow("the rest when it is shorter") << "ab\ncd" << 100 << 5;
    // The emoji takes two UTF-16 units, at 4 and 5, so a cut at 5 would halve it and the end falls
    // back to 4.
    QTest::newRow("not inside a surrogate pair") << "abcd\U0001F600e" << 5 << 4;
    QTest::newRow("not between CR and LF") << "abcd\r\nef" << 5 << 4;
    QTest::newRow("a lone CR may end a slice") << "abcd\ref" << 5 << 5;
}

void TestTextSlices::cuts_where_nothing_splits()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(int, end);
    QCOMPARE(slice_end(text, 0, length), end);
}

void TestTextSlices::slices_make_the_same_document_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");

    const QString odd = "a\r\nb\rc\u2028d\u00a0e\U0001F600f\u05e9\n\n";
    QTest::newRow("odd text, short slices") << odd.repeated(50) << 3;
    // A repeat is three units long: the first slice ends at 7, but 14 falls inside an emoji, so
    // the second ends at 13.
    QTest::newRow("one long line") << QString("x\U0001F600").repeated(1000) << 7;
    QTest::newRow("CR LF at every turn") << QString("ab\r\n").repeated(500) << 2;
}

void TestTextSlices::slices_make_the_same_document()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QTextDocument whole;
    QTextCursor(&whole).insertText(text);
    QTextDocument sliced;
    QTextCursor cursor(&sliced);
    for (qsizetype done = 0; done < text.size();) {
        const qsizetype end = slice_end(text, done, length);
        // A slice that gained nothing would keep this loop running forever.
        QVERIFY(end > done);
        cursor.insertText(text.mid(done, end - done));
        done = end;
    }
    QCOMPARE(sliced.blockCount(), whole.blockCount());
    // toRawText keeps the no-break space and U+2028, which toPlainText would replace.
    QCOMPARE(sliced.toRawText(), whole.toRawText());
}

QTEST_MAIN(TestTextSlices)
#include "tst_text_slices.moc"
