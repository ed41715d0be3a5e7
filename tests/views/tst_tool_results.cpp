#include "views/tool_results.h"

#include <QCryptographicHash>
#include <QtTest>

#include <functional>

namespace {

// Long inputs are worked a mebibyte at a time; these lie across such boundaries.
constexpr qsizetype mebibyte = qsizetype{1} << 20;

// Text whose UTF-8 has characters of one to four bytes cut by every mebibyte boundary.
QString mixed_text(qsizetype characters)
{
    const QString pieces[] = {QStringLiteral("a"), QString::fromUtf8("\u00e9"),
                              QString::fromUtf8("\u20ac"), QString::fromUtf8("\U0001F600"),
                              QString::fromUtf8("\u05e9")};
    QString text;
    for (qsizetype k = 0; text.size() < characters; ++k)
        text += pieces[k % 5];
    return text;
}

using Tool = std::function<QString(const QByteArray&, const JobProgress*)>;

} // namespace

Q_DECLARE_METATYPE(Tool)

class TestToolResults : public QObject {
    Q_OBJECT

private slots:
    void long_inputs_give_the_whole_result();
    void tool_input_of_a_long_text();
    void a_cancelled_stop_ends_each_tool_data();
    void a_cancelled_stop_ends_each_tool();
};

// Worked a piece at a time, each tool gives what it gives for the whole input at once.
void TestToolResults::long_inputs_give_the_whole_result()
{
    for (const qsizetype size : {3 * mebibyte - 1, 3 * mebibyte, 3 * mebibyte + 1}) {
        QByteArray bytes(size, 'x');
        for (qsizetype k = 0; k < size; k += 7)
            bytes[k] = char(k % 251);
        QCOMPARE(base64_encoded(bytes), QString::fromLatin1(bytes.toBase64()));
        QCOMPARE(
            digest_of(bytes, Digest::md5),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        QCOMPARE(digest_of(bytes, Digest::sha256),
                 QString::fromLatin1(
                     QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }

    // Decoded a mebibyte of Base64 at a time, with line breaks in it, and turned into text a
    // mebibyte at a time: no character is cut, and a leading byte-order mark stays.
    const QString text = QChar(0xFEFF) + mixed_text(2 * mebibyte);
    QByteArray encoded = text.toUtf8().toBase64();
    for (qsizetype k = 76; k < encoded.size(); k += 77)
        encoded.insert(k, '\n');
    QCOMPARE(base64_decoded(encoded), text);
}

void TestToolResults::tool_input_of_a_long_text()
{
    QString raw = mixed_text(3 * mebibyte);
    raw[mebibyte - 1] = QChar(0xD83D); // an emoji across the first slice's end
    raw[mebibyte] = QChar(0xDE00);
    raw[2 * mebibyte] = QChar(QChar::ParagraphSeparator);
    raw[2 * mebibyte + 1] = QChar(0xD800); // a lone surrogate
    raw[2 * mebibyte + 2] = u'a';
    QString typed = raw;
    typed[2 * mebibyte] = u'\n';
    QCOMPARE(tool_input(raw), typed.toUtf8());
}

void TestToolResults::a_cancelled_stop_ends_each_tool_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QByteArray>("input");
    QByteArray many_values = "[";
    for (int k = 0; k < 20000; ++k)
        many_values += "1,";
    many_values += "2]";
    const QByteArray long_text(2 * mebibyte, 'A');
    QTest::newRow("format") << Tool(formatted_json) << many_values;
    QTest::newRow("encode") << Tool(base64_encoded) << long_text;
    QTest::newRow("decode") << Tool(base64_decoded) << long_text;
    QTest::newRow("md5") << Tool([](const QByteArray& utf8, const JobProgress* stop) {
        return digest_of(utf8, Digest::md5, stop);
    }) << long_text;
    QTest::newRow("sha256") << Tool([](const QByteArray& utf8, const JobProgress* stop) {
        return digest_of(utf8, Digest::sha256, stop);
    }) << long_text;
    QTest::newRow("the input") << Tool([](const QByteArray& utf8, const JobProgress* stop) {
        return QString::fromUtf8(tool_input(QString::fromLatin1(utf8), stop));
    }) << long_text;
}

// A worker nobody waits for any more ends instead of working on; not cancelled, the same stop
// changes nothing.
void TestToolResults::a_cancelled_stop_ends_each_tool()
{
    QFETCH(Tool, tool);
    QFETCH(QByteArray, input);
    JobProgress stop;
    const QString whole = tool(input, nullptr);
    QCOMPARE(tool(input, &stop), whole);
    stop.cancel();
    QVERIFY_THROWS_EXCEPTION(JobCancelled, tool(input, &stop));
}

QTEST_GUILESS_MAIN(TestToolResults)
#include "tst_tool_results.moc"
