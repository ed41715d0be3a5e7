/*
 * Checks that exporting user snippets, importing the file and exporting the stored rows again
 * gives an identical file, for JSON and for CSV. The first file is either a ready fixture or an
 * export of 300 generated snippets written straight from memory, so the database plays no part in
 * it. The import then fills the new database that init() made for this row, and stored() reads the
 * rows back for the second export. Comparing whole files also covers the order of the records and
 * the form of each value.
 */
#include "database/manager.h"
#include "support/test_support.h"
#include "utils/export_utils.h"
#include "views/snippet_import.h"

#include <QtTest>

#include <memory>

namespace {

// Snippets with the text that trips up encoders and CSV: no-break spaces, U+2028, emoji,
// right-to-left text, quotation marks, commas, CR LF inside fields, a byte-order mark inside.
std::vector<UserSnippet> odd_snippets(int count)
{
    // Neighbours in this list are combined below, so each record mixes two kinds of odd text.
    const QString odd[] = {
        QString::fromUtf8("no\u00a0break\u202fspace"),
        QString::fromUtf8("line\u2028sep\u2029"),
        QString::fromUtf8("\U0001F600\U0001F469\u200d\U0001F4BB"),
        QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627"),
        QStringLiteral("say \"hi\", then\r\nleave\n"),
        QString::fromUtf8("\ufeffmark, \"\"")};
    std::vector<UserSnippet> snippets;
    for (int i = 0; i < count; ++i) {
        const QString& a = odd[i % 6];
        // The partner wraps round: i = 5 takes odd[5] and odd[0].
        const QString& b = odd[(i + 1) % 6];
        // Every third record, beginning with i = 0, has a null text in its fifth field. The
        // seconds repeat after 60 records but the six-digit fraction does not: i = 61 gives
        // 14:07:01.000062, so no two timestamps are equal.
        snippets.push_back(UserSnippet{std::nullopt, QStringLiteral("T%1 ").arg(i) + a, b,
                                       a + b + QString::number(i), i % 3 ? b : QString(),
                                       QStringLiteral("2024-03-05T14:07:%1.%2")
                                           .arg(i % 60, 2, 10, QChar('0'))
                                           .arg(i + 1, 6, 10, QChar('0'))});
    }
    return snippets;
}

} // namespace

class TestSnippetRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void round_trips_byte_for_byte_data();
    void round_trips_byte_for_byte();

private:
    std::vector<UserSnippet> stored() { return database->get_session().all<UserSnippet>(); }

    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
};

void TestSnippetRoundTrip::init()
{
    // The sandbox is made first and, in cleanup(), destroyed last, so the database lives wholly
    // within its lifetime.
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
}

void TestSnippetRoundTrip::cleanup()
{
    database.reset();
    sandbox.reset();
}

void TestSnippetRoundTrip::round_trips_byte_for_byte_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("source");
    for (const QString format : {"json", "csv"}) {
        QTest::addRow("%s fixture", qPrintable(format)) << format << "fixture";
        QTest::addRow("%s odd text", qPrintable(format)) << format << "odd";
    }
}

// Export, import into an empty database, export again: the same bytes.
void TestSnippetRoundTrip::round_trips_byte_for_byte()
{
    QFETCH(QString, format);
    QFETCH(QString, source);
    // Both exporters need the same signature for this choice to compile. A format other than
    // "json" selects CSV.
    const auto exporter = format == "json" ? &export_to_json : &export_to_csv;
    QString first = QStringLiteral(TOVI_EXPORT_FIXTURES "/export.") + format;
    if (source == "odd") {
        first = sandbox->home() + "/first." + format;
        QVERIFY(exporter(export_records(odd_snippets(300)), first));
    }
    ::Session session = database->get_session();
    const ImportOutcome outcome =
        import_snippet_file(session, first, QStringLiteral("2025-01-02T03:04:05"));
    // The import's session is closed before stored() opens one of its own.
    session.close();
    // Nothing may count as a duplicate: a record passed over here would be absent from the second
    // export.
    QCOMPARE(outcome.already_present, size_t(0));
    const QString second = sandbox->home() + "/second." + format;
    QVERIFY(exporter(export_records(stored()), second));
    QCOMPARE(read_file(second), read_file(first));
}

QTEST_GUILESS_MAIN(TestSnippetRoundTrip)
#include "tst_snippet_round_trip.moc"
