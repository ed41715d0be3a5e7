/*
 * Pins down which CSV text read_csv accepts, the line number each row carries and the message for
 * each text it refuses, then reads back what csv_text writes. Accepted text is compared as plain
 * strings through fields_of, while refused text must throw CsvError. The round trip treats null
 * and empty text alike, since both come back as an empty field.
 */
#include "utils/csv_reader.h"
#include "utils/export_utils.h"

#include <QtTest>

#include <string>
#include <vector>

using Rows = std::vector<std::vector<std::string>>;
// Lets Qt Test carry Rows in a table column. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Rows)

namespace {

// Drops the line numbers, which rows_know_their_lines checks on their own.
Rows fields_of(const std::vector<CsvRow>& rows)
{
    Rows fields;
    for (const CsvRow& row : rows)
        fields.push_back(row.fields);
    return fields;
}

ExportRecord record(const Text& title, const Text& language, const Text& code,
                    const Text& description, const Text& created_at)
{
    return {{"title", title},
            {"language", language},
            {"code", code},
            {"description", description},
            {"created_at", created_at}};
}

} // namespace

class TestCsvReader : public QObject {
    Q_OBJECT

private slots:
    void reads_the_dialect_data();
    void reads_the_dialect();
    void rows_know_their_lines();
    void refuses_malformed_text_data();
    void refuses_malformed_text();
    void gives_back_what_the_writer_wrote_data();
    void gives_back_what_the_writer_wrote();
};

void TestCsvReader::reads_the_dialect_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Rows>("rows");
    // No text gives no rows, unlike an empty line, which gives one row with one empty field.
    QTest::newRow("nothing") << QByteArray() << Rows{};
    QTest::newRow("plain") << QByteArray("a,b\r\nc,d\r\n") << Rows{{"a", "b"}, {"c", "d"}};
    QTest::newRow("LF rows") << QByteArray("a,b\nc,d\n") << Rows{{"a", "b"}, {"c", "d"}};
    QTest::newRow("no last line ending")
        << QByteArray("a,b\r\nc,d") << Rows{{"a", "b"}, {"c", "d"}};
    QTest::newRow("empty fields") << QByteArray(",\r\n,,x\r\n") << Rows{{"", ""}, {"", "", "x"}};
    // The comma has already opened a second field, so the end of the text closes it as empty.
    QTest::newRow("empty last field, no ending") << QByteArray("a,") << Rows{{"a", ""}};
    QTest::newRow("blanks kept") << QByteArray("  a , b \r\n") << Rows{{"  a ", " b "}};
    // Inside quotation marks commas and all three kinds of line break stay as they are, and a
    // doubled mark stands for one.
    QTest::newRow("quoted specials")
        << QByteArray("\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\nz\rw\"\r\n")
        << Rows{{"a,b", "say \"hi\"", "x\r\ny\nz\rw"}};
    // In the second field the outer marks enclose a doubled one, which leaves a single quotation
    // mark.
    QTest::newRow("quoted empty and lone quote")
        << QByteArray("\"\",\"\"\"\"\r\n") << Rows{{"", "\""}};
    QTest::newRow("byte-order mark at the start")
        << QByteArray("\xEF\xBB\xBFtitle\r\n") << Rows{{"title"}};
    QTest::newRow("byte-order mark inside a field")
        << QByteArray("a\xEF\xBB\xBF,b\r\n") << Rows{{"a\xEF\xBB\xBF", "b"}};
    // Only the mark at the very start of the text is dropped; on a later row it is part of the
    // field.
    QTest::newRow("byte-order mark starting a later row")
        << QByteArray("\xEF\xBB\xBFh\r\n\xEF\xBB\xBFh\r\n") << Rows{{"h"}, {"\xEF\xBB\xBFh"}};
    // Each empty line counts as a row. The CR LF after "a" only ends that row, so two empty rows
    // follow, not three.
    QTest::newRow("empty lines after the last row")
        << QByteArray("a\r\n\r\n\n") << Rows{{"a"}, {""}, {""}};
    QTest::newRow("empty line between rows")
        << QByteArray("a\r\n\r\nb\r\n") << Rows{{"a"}, {""}, {"b"}};
    QTest::newRow("UTF-8") << QByteArray("\xC3\xA9,\xF0\x9F\x98\x80\r\n")
                           << Rows{{"\xC3\xA9", "\xF0\x9F\x98\x80"}};
}

void TestCsvReader::reads_the_dialect()
{
    QFETCH(QByteArray, text);
    QFETCH(Rows, rows);
    QCOMPARE(fields_of(read_csv(text.toStdString())), rows);
}

void TestCsvReader::rows_know_their_lines()
{
    const std::vector<CsvRow> rows = read_csv("h\r\n\"a\nb\nc\"\r\nd\ne\r\n");
    QCOMPARE(rows.size(), size_t(4));
    QCOMPARE(rows[0].line, size_t(1));
    QCOMPARE(rows[1].line, size_t(2));
    QCOMPARE(rows[2].line, size_t(5));
    QCOMPARE(rows[3].line, size_t(6));
}

void TestCsvReader::refuses_malformed_text_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("quote never closes")
        << QByteArray("a\r\nb,\"open\r\nand on\r\n")
        << "Line 2: the quotation mark that opens this field is never closed";
    QTest::newRow("quote inside a plain field")
        << QByteArray("a\r\nb\"c\r\n")
        << "Line 2: a quotation mark inside a field that does not start with one";
    QTest::newRow("text after the closing quote")
        << QByteArray("\"a\nb\"c\r\n")
        << "Line 2: text follows the closing quotation mark of a field";
    QTest::newRow("bare CR") << QByteArray("a\rb\r\n")
                             << "Line 1: a carriage return outside quotation marks";
    QTest::newRow("CR at the end")
        << QByteArray("a\r") << "Line 1: a carriage return outside quotation marks";
    // The length is given because the constructor would otherwise stop at the NUL. It counts the
    // eight bytes up to the last LF.
    QTest::newRow("NUL in a plain field")
        << QByteArray("a\r\nb\0c\r\n", 8) << "Line 2: a NUL byte; this is not a text file";
    QTest::newRow("NUL in a quoted field")
        << QByteArray("\"b\0c\"\r\n", 7) << "Line 1: a NUL byte; this is not a text file";
    QTest::newRow("not UTF-8") << QByteArray("a\r\n\"x\ny\",\xC3(\r\n")
                               << "Line 3: the text is not valid UTF-8";
    QTest::newRow("encoded surrogate")
        << QByteArray("\xED\xA0\x80\r\n") << "Line 1: the text is not valid UTF-8";
}

void TestCsvReader::refuses_malformed_text()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        read_csv(text.toStdString());
        // Returns from the test, so a text that is wrongly accepted cannot pass.
        QFAIL("no error");
    } catch (const CsvError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestCsvReader::gives_back_what_the_writer_wrote_data()
{
    QTest::addColumn<std::vector<ExportRecord>>("records");
    // The text ends in a lone CR, which the reader refuses outside quotation marks, so the writer
    // has to quote this field.
    const QString odd = QString::fromUtf8("\u00a0no-break \u2028line sep \U0001F600 "
                                          "\u05e9\u05dc\u05d5\u05dd \"q\", a,b\r\nx\ny\r");
    QTest::newRow("odd text") << std::vector<ExportRecord>{
        record(odd, "C", odd, odd, "2024-03-05T14:07:09"),
        record(" lead", std::nullopt, "\"", std::nullopt, std::nullopt)};
    // A row whose single field is empty must still come back as a row.
    QTest::newRow("one empty field")
        << std::vector<ExportRecord>{{{"title", ""}}, {{"title", std::nullopt}}};
    QTest::newRow("fields that look like syntax") << std::vector<ExportRecord>{
        record("\"\"", ",", "\r\n", "\n", "\xEF\xBB\xBF"), record("", "", "", "", "")};
}

void TestCsvReader::gives_back_what_the_writer_wrote()
{
    QFETCH(std::vector<ExportRecord>, records);
    const QByteArray text = csv_text(records);
    const std::vector<CsvRow> rows = read_csv(text.toStdString());
    QCOMPARE(rows.size(), records.size() + 1);
    QCOMPARE(rows[0].fields.size(), records[0].size());
    for (size_t f = 0; f < records[0].size(); ++f)
        QCOMPARE(QString::fromStdString(rows[0].fields[f]), records[0][f].first);
    // Row 0 is the header, so record r is row r + 1. The fields can be matched by position because
    // the records of each table row share their keys and order.
    for (size_t r = 0; r < records.size(); ++r)
        for (size_t f = 0; f < records[r].size(); ++f)
            QCOMPARE(QString::fromStdString(rows[r + 1].fields[f]),
                     records[r][f].second.value_or(QString()));
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
