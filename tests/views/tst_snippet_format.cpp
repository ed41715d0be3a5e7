/*
 * Checks that snippet_timestamp writes a time point as local time, with microseconds where there
 * are any, and that snippet_label joins title and language. The timestamp tests set TZ and call
 * tzset before formatting, so the expected texts do not depend on the machine's zone; cleanup
 * takes the variable away again.
 */
#include "views/snippet_format.h"

#include <QtTest>

#include <ctime>

namespace {

// 2024-03-05 14:07:09 UTC plus `micros` microseconds.
std::chrono::system_clock::time_point at(long long micros)
{
    return std::chrono::system_clock::time_point(std::chrono::seconds(1709647629) +
                                                 std::chrono::microseconds(micros));
}

} // namespace

class TestSnippetFormat : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void timestamp_data();
    void timestamp();
    void timestamps_sort_by_time();
    void label_data();
    void label();
};

void TestSnippetFormat::cleanup()
{
    qunsetenv("TZ");
    tzset();
}

void TestSnippetFormat::timestamp_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<long long>("micros");
    QTest::addColumn<QString>("text");
    QTest::newRow("microseconds") << QByteArray("UTC0") << 120LL << "2024-03-05T14:07:09.000120";
    // A zero fraction is left out altogether, not written as six zeros.
    QTest::newRow("whole second, no fraction")
        << QByteArray("UTC0") << 0LL << "2024-03-05T14:07:09";
    QTest::newRow("last microsecond")
        << QByteArray("UTC0") << 999999LL << "2024-03-05T14:07:09.999999";
    // POSIX zone offsets count westward, so -5:30 lies east of UTC: 14:07:09 plus 5:30 is
    // 19:37:09.
    QTest::newRow("local time, no zone written")
        << QByteArray("IST-5:30") << 1LL << "2024-03-05T19:37:09.000001";
    // 15 hours west: 14:07:09 minus 15 hours is 23:07:09 on the day before.
    QTest::newRow("west of UTC, day before") << QByteArray("XST15") << 0LL << "2024-03-04T23:07:09";
}

void TestSnippetFormat::timestamp()
{
    QFETCH(QByteArray, zone);
    QFETCH(long long, micros);
    QFETCH(QString, text);
    qputenv("TZ", zone);
    // Makes the C library reread TZ; otherwise it could keep the zone of the row before.
    tzset();
    QCOMPARE(snippet_timestamp(at(micros)), text);
}

void TestSnippetFormat::timestamps_sort_by_time()
{
    // The instants below read 14:07:08.999999, 14:07:09, 14:07:09.000001 and 14:07:10. They are
    // listed in time order, so sorting must change nothing.
    qputenv("TZ", "UTC0");
    tzset();
    // SQLite orders the texts byte by byte; a whole second sorts before its own fractions.
    const QStringList texts{snippet_timestamp(at(-1)), snippet_timestamp(at(0)),
                            snippet_timestamp(at(1)), snippet_timestamp(at(1000000))};
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    QCOMPARE(sorted, texts);
}

void TestSnippetFormat::label_data()
{
    QTest::addColumn<Text>("title");
    QTest::addColumn<Text>("language");
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << Text("Quick sort") << Text("C") << "Quick sort (C)";
    QTest::newRow("blanks kept") << Text("A") << Text(" C ") << "A ( C )";
    QTest::newRow("empty language") << Text("A") << Text("") << "A ()";
    // A null language is written like an empty one.
    QTest::newRow("null language") << Text("A") << Text() << "A ()";
}

void TestSnippetFormat::label()
{
    QFETCH(Text, title);
    QFETCH(Text, language);
    QFETCH(QString, label);
    QCOMPARE(snippet_label(UserSnippet{1, title, language, "code", "", ""}), label);
}

QTEST_GUILESS_MAIN(TestSnippetFormat)
#include "tst_snippet_format.moc"
