/*
 * Checks the base64 functions against fixed pairs, against Qt's encoder and against each other.
 * Encoding is compared byte for byte. For decoding, one table serves twice: decode_base64 takes
 * each text whole, then Base64Decoder takes it in pieces, and both must give the same answer. In
 * the tables an empty optional means that the text is refused, while an optional holding an empty
 * array means that it decodes to no bytes.
 */
#include "utils/base64.h"

#include <QtTest>

#include <optional>

namespace {

// Borrows the array's bytes with an explicit length, so NUL bytes count as data. The view is good
// only while the array lives; a temporary such as text.first(cut) lasts until the end of the full
// expression that made it.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Every byte value, in an order that puts each next to many others.
QByteArray all_bytes(int length)
{
    QByteArray bytes(length, '\0');
    // 167 is odd, so it shares no factor with 256 and any 256 consecutive steps give each byte
    // value once: 13, 180, 91 and so on. The largest length used here, 100,000, keeps the product
    // far below the limit of int.
    for (int i = 0; i < length; ++i)
        bytes[i] = char((i * 167 + 13) & 0xFF);
    return bytes;
}

} // namespace

// Qt Test runs a slot whose name ends in _data first, then runs the slot of the same name without
// the ending once for each row added.
class TestBase64 : public QObject {
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void encodes_like_qt_data();
    void encodes_like_qt();
    void decodes_leniently_data();
    void decodes_leniently();
    void decodes_in_pieces_data();
    void decodes_in_pieces();
    void decodes_what_it_encodes();
    void decodes_wrapped_lines();
    void text_must_be_utf8_data();
    void text_must_be_utf8();
};

void TestBase64::encodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    // C3 A9 is 11000011 10101001, cut into 110000 111010 1001 and filled up with two zero bits:
    // 48, 58 and 36, which are w, 6 and k.
    QTest::newRow("é") << QByteArray("\xC3\xA9") << QByteArray("w6k=");
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // These three bytes split into the six-bit values 62, 62, 63 and 63, the only two that are not
    // letters or digits.
    QTest::newRow("plus and slash") << QByteArray("\xFB\xEF\xFF") << QByteArray("++//");
    // Built from a count because a literal would end at its first NUL. Three bytes fill AAAA and
    // the fourth needs AA==.
    QTest::newRow("zero bytes") << QByteArray(4, '\0') << QByteArray("AAAAAA==");
}

void TestBase64::encodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(encode_base64(view(bytes))), expected);
}

void TestBase64::encodes_like_qt_data()
{
    QTest::addColumn<int>("length");
    // The lengths leave 1, 2 and 0 bytes after the last group of three, first without and then
    // with a whole round of byte values before them; 100,000 leaves 1.
    for (const int length : {1, 2, 3, 256, 257, 258, 100'000})
        QTest::addRow("%d bytes", length) << length;
}

void TestBase64::encodes_like_qt()
{
    QFETCH(int, length);
    const QByteArray bytes = all_bytes(length);
    QCOMPARE(QByteArray::fromStdString(encode_base64(view(bytes))), bytes.toBase64());
}

void TestBase64::decodes_leniently_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    const std::optional<QByteArray> hello = QByteArray("Hello");
    const std::optional<QByteArray> refused;

    QTest::newRow("empty") << QByteArray() << std::optional(QByteArray());
    QTest::newRow("padded") << QByteArray("SGVsbG8=") << hello;
    QTest::newRow("blanks everywhere") << QByteArray(" S G V s b G 8 = ") << hello;
    QTest::newRow("line breaks everywhere") << QByteArray("\nSG\r\nVsb\nG8\n=\n") << hello;
    QTest::newRow("tabs") << QByteArray("\tSGVs\tbG8=\t") << hello;
    // The last group holds three characters, enough bits for "lo", but a short group counts only
    // when padding closes it.
    QTest::newRow("padding missing") << QByteArray("SGVsbG8") << refused;
    QTest::newRow("two characters unpadded") << QByteArray("SGVsbG") << refused;
    // Padding that closes a group ends the text: QUJD would be ABC, yet nothing after the = is
    // decoded or checked.
    QTest::newRow("more data after padding") << QByteArray("SGVsbG8=QUJD") << hello;
    QTest::newRow("junk after padding") << QByteArray("SGVsbG8=!!\xFF") << hello;
    QTest::newRow("extra padding") << QByteArray("SGVsbG8===") << hello;
    QTest::newRow("= at the start") << QByteArray("=SGVsbG8=") << hello;
    // No group is open at this =, so it closes nothing and decoding goes on.
    QTest::newRow("= at a group boundary")
        << QByteArray("QUJD=QUJD") << std::optional(QByteArray("ABCABC"));
    QTest::newRow("= after the first character")
        << QByteArray("Q=UJD") << std::optional(QByteArray("ABC"));
    // After two characters a single = is not enough to close the group. The V that follows
    // continues it as SGVs, and the = has no effect.
    QTest::newRow("= inside a group is forgotten") << QByteArray("SG=VsbG8=") << hello;
    // Here both = arrive, so bG closes as the one byte "l" and the 8 is never used.
    QTest::newRow("two = end after two characters")
        << QByteArray("SGVsbG==8=") << std::optional(QByteArray("Hell"));
    QTest::newRow("whole group then =") << QByteArray("QUJD=") << std::optional(QByteArray("ABC"));
    // One character carries six bits, less than a byte, so no amount of padding makes it valid.
    QTest::newRow("single character") << QByteArray("Q") << refused;
    QTest::newRow("single character and =") << QByteArray("Q=") << refused;
    QTest::newRow("single character and ==") << QByteArray("Q==") << refused;
    QTest::newRow("single character after a group") << QByteArray("QUJDQ") << refused;
    QTest::newRow("single character and = after a group") << QByteArray("QUJDQ=") << refused;
    // 9 is 111101 and 8 is 111100. They differ only in the two low bits that a group of three
    // characters leaves over, so the bytes are the same.
    QTest::newRow("unused bits need not be zero") << QByteArray("SGVsbG9=") << hello;
    QTest::newRow("url-safe characters are skipped") << QByteArray("SGV-sbG_8=") << hello;
    // The literal is split because a hex escape takes every hex digit that follows, and the b of
    // bG8 is one.
    QTest::newRow("non-ASCII bytes are skipped") << QByteArray("SGVs\xC3\xA9"
                                                               "bG8=")
                                                 << hello;
    // Nothing here belongs to the alphabet, so no group is left open and the result is empty, not
    // refused.
    QTest::newRow("only junk") << QByteArray(" -_\n\xFF") << std::optional(QByteArray());
    QTest::newRow("FF byte") << QByteArray("/w==") << std::optional(QByteArray("\xFF"));
}

void TestBase64::decodes_leniently()
{
    QFETCH(QByteArray, text);
    QFETCH(std::optional<QByteArray>, expected);
    const std::optional<std::string> decoded = decode_base64(view(text));
    // A failed comparison returns from the test, so below this line *expected is read only when
    // both sides hold a value.
    QCOMPARE(decoded.has_value(), expected.has_value());
    if (decoded)
        QCOMPARE(QByteArray::fromStdString(*decoded), *expected);
}

void TestBase64::decodes_in_pieces_data()
{
    decodes_leniently_data();
}

void TestBase64::decodes_in_pieces()
{
    // Every cut into two pieces, and byte by byte, gives what the whole text gives.
    QFETCH(QByteArray, text);
    QFETCH(std::optional<QByteArray>, expected);
    // Both ends are included: at 0 the first piece is empty, at text.size() the second, and
    // feeding an empty piece must change nothing.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        Base64Decoder decoder;
        std::string out;
        decoder.feed(view(text.first(cut)), out);
        decoder.feed(view(text.sliced(cut)), out);
        QCOMPARE(decoder.complete(), expected.has_value());
        // What out holds after a refused text is left open, so it is compared only for accepted
        // text.
        if (expected)
            QCOMPARE(QByteArray::fromStdString(out), *expected);
    }
    Base64Decoder decoder;
    std::string out;
    for (const char byte : text)
        decoder.feed(std::string_view(&byte, 1), out);
    QCOMPARE(decoder.complete(), expected.has_value());
    if (expected)
        QCOMPARE(QByteArray::fromStdString(out), *expected);
}

void TestBase64::decodes_what_it_encodes()
{
    for (int length = 0; length < 300; ++length) {
        const QByteArray bytes = all_bytes(length);
        const std::optional<std::string> decoded = decode_base64(encode_base64(view(bytes)));
        QVERIFY(decoded);
        QCOMPARE(QByteArray::fromStdString(*decoded), bytes);
    }
}

void TestBase64::decodes_wrapped_lines()
{
    // The shape `base64` writes: lines of 76 characters.
    const QByteArray bytes = all_bytes(10'000);
    const QByteArray encoded = bytes.toBase64();
    QByteArray wrapped;
    // 10,000 bytes encode to 13,336 characters: 175 full lines and one of 36, where mid stops at
    // the end. As 76 is a multiple of 4, each break falls between groups; the lenient table has
    // breaks inside them.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        wrapped += encoded.mid(at, 76) + '\n';
    const std::optional<std::string> decoded = decode_base64(view(wrapped));
    QVERIFY(decoded);
    QCOMPARE(QByteArray::fromStdString(*decoded), bytes);
}

void TestBase64::text_must_be_utf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<QByteArray>>("expected");

    const std::optional<QByteArray> refused;
    QTest::newRow("ASCII") << QByteArray("SGVsbG8=") << std::optional(QByteArray("Hello"));
    QTest::newRow("byte-order mark kept")
        << QByteArray("77u/SGk=") << std::optional(QByteArray("\xEF\xBB\xBFHi"));
    QTest::newRow("four-byte character")
        << QByteArray("8J+YgA==") << std::optional(QByteArray("\xF0\x9F\x98\x80"));
    // decode_base64 accepts this same text, since any byte is fine there.
    QTest::newRow("FF byte") << QByteArray("/w==") << refused;
    QTest::newRow("stray continuation byte") << QByteArray("gA==") << refused;
    // E2 82 begins a three-byte sequence whose last byte never comes.
    QTest::newRow("truncated sequence") << QByteArray("4oI=") << refused;
    // C0 AF spells "/" in two bytes although one is enough, which UTF-8 forbids.
    QTest::newRow("overlong sequence") << QByteArray("wK8=") << refused;
    // ED A0 80 would be U+D800, half of a UTF-16 pair and not a character.
    QTest::newRow("encoded surrogate") << QByteArray("7aCA") << refused;
    // F4 90 80 80 would be U+110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("9JCAgA==") << refused;
    QTest::newRow("padding missing") << QByteArray("SGVsbG8") << refused;
}

void TestBase64::text_must_be_utf8()
{
    QFETCH(QByteArray, text);
    QFETCH(std::optional<QByteArray>, expected);
    const std::optional<std::string> decoded = decode_base64_text(view(text));
    QCOMPARE(decoded.has_value(), expected.has_value());
    if (decoded)
        QCOMPARE(QByteArray::fromStdString(*decoded), *expected);
}

QTEST_APPLESS_MAIN(TestBase64)
#include "tst_base64.moc"
