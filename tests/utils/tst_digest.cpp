/*
 * Checks md5_hex and sha256_hex against known digests, written in lower-case hexadecimal. One
 * table serves both functions, so each input goes through both.
 */
#include "utils/digest.h"

#include <QtTest>

class TestDigest : public QObject {
    Q_OBJECT

private slots:
    void digests_data();
    void digests();
};

void TestDigest::digests_data()
{
    // Published test vectors (RFC 1321, FIPS 180-2 examples) and a non-ASCII text.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("md5");
    QTest::addColumn<QByteArray>("sha256");

    // With no input the digest comes from the padding alone.
    QTest::newRow("empty")
        << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e")
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661")
                       << QByteArray(
                              "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72")
                         << QByteArray(
                                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("message digest")
        << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0")
        << QByteArray("f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650");
    // Both digests work on blocks of 64 bytes and append at least 9 bytes of padding and length.
    // These 56 bytes would need 65, so the padding runs into a second block.
    QTest::newRow("two blocks")
        << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QByteArray("8215ef0796a20bcaaae116d3876c664a")
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 80 bytes make one full block and leave 16 bytes for the last one.
    QTest::newRow("eighty digits")
        << QByteArray("1234567890").repeated(8) << QByteArray("57edf4a22be3c955ac49da2e2107b67a")
        << QByteArray("f371bc4a311f2b009eef952dd83ca80e2b60026c8e935592d0f9c308453c813e");
    QTest::newRow("é") << QByteArray("\xC3\xA9") << QByteArray("66ddcd97cfdeabb2f6fb8a999b4bc76f")
                       << QByteArray(
                              "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
    // A million bytes are exactly 15,625 blocks, so the padding fills a block of its own.
    QTest::newRow("a million a")
        << QByteArray(1'000'000, 'a') << QByteArray("7707d6ae4e027c70eea2a935c2296f21")
        << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

void TestDigest::digests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, md5);
    QFETCH(QByteArray, sha256);
    // The length is passed along so that the view does not depend on a closing NUL.
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    QCOMPARE(QByteArray::fromStdString(md5_hex(view)), md5);
    QCOMPARE(QByteArray::fromStdString(sha256_hex(view)), sha256);
}

QTEST_APPLESS_MAIN(TestDigest)
#include "tst_digest.moc"
