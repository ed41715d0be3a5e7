/*
 * Checks the CSV and JSON exports byte for byte, and that an export which fails or is cancelled
 * leaves the earlier file as it was. The tests build records, write them into a temporary folder
 * through export_to_csv, export_to_json or export_to_file, and read the file back. StdoutCapture
 * shows what was printed: one line for a failure, nothing for a success, a cancel or an export
 * without records.
 */
#include "support/test_support.h"
#include "utils/export_utils.h"
#include "utils/json.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Goes through export_records, so the keys and their order are the program's own: title, language,
// code, description, created_at. Tests rely on those positions, as with index 2 for the code.
// front() points into a temporary vector, but returning by value copies the record before that
// vector is gone.
ExportRecord snippet(const QString& title, const Text& language, const QString& code,
                     const Text& description, const Text& created_at)
{
    return export_records({UserSnippet{1, title, language, code, description, created_at}}).front();
}

// The two records behind the fixtures: quoting, escapes, blanks, empty text and null.
std::vector<ExportRecord> fixture_records()
{
    return {snippet("Quick, sort", "C", "int main()\n{\n\treturn 0;\n}",
                    QString::fromUtf8("Says \"hi\" \\ / \u00e9 \U0001F600 \x7f"),
                    "2024-03-05T14:07:09.000120"),
            snippet("  padded  ", std::nullopt, "x", "", std::nullopt)};
}

using Exporter = bool (*)(const std::vector<ExportRecord>&, const QString&);

// Any format other than "json" gives the CSV export, so a misspelt name in a table would test CSV
// twice.
Exporter exporter_for(const QString& format)
{
    return format == QLatin1String("json") ? &export_to_json : &export_to_csv;
}
void write_bytes(const QString& path, const QByteArray& bytes)
{
    // Opening for writing empties an existing file, and the bytes are flushed when the QFile goes
    // out of scope. A failed check here leaves only this helper; the test that called it goes on,
    // already marked as failed.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestExportUtils : public QObject {
    Q_OBJECT

private slots:
    void writes_the_fixtures_data();
    void writes_the_fixtures();
    void single_record_json_spans_nine_lines();
    void csv_fields_data();
    void csv_fields();
    void csv_keys_follow_the_first_record();
    void csv_refuses_bad_records_data();
    void csv_refuses_bad_records();
    void empty_csv_export_touches_nothing();
    void csv_of_many_megabytes_is_whole();
    void odd_unicode_and_huge_text_survive_data();
    void odd_unicode_and_huge_text_survive();
    void failures_keep_the_old_file_data();
    void failures_keep_the_old_file();
    void cancel_keeps_the_old_file_data();
    void cancel_keeps_the_old_file();

private:
    // Shared by the tests and removed with the object, so tests that write here use file names of
    // their own. Tests that list the folder or change its permissions make a separate one.
    QTemporaryDir folder;
};

void TestExportUtils::writes_the_fixtures_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("json") << "json";
    QTest::newRow("csv") << "csv";
}

void TestExportUtils::writes_the_fixtures()
{
    QFETCH(QString, format);
    const QString path = folder.filePath("fixture." + format);
    write_bytes(path, QByteArray(100000, 'o')); // a longer old file is replaced, not overlaid
    StdoutCapture output;
    QVERIFY(exporter_for(format)(fixture_records(), path));
    // The macro has to be a string literal, since it is joined with the text next to it before the
    // format is added.
    QCOMPARE(read_file(path), read_file(TOVI_EXPORT_FIXTURES "/export." + format));
    QVERIFY(output.lines().isEmpty());
}

void TestExportUtils::single_record_json_spans_nine_lines()
{
    const QString path = folder.filePath("one.json");
    QVERIFY(export_to_json({fixture_records().back()}, path));
    const QByteArray bytes = read_file(path);
    // Nine lines have eight breaks between them: two opening brackets, five fields and two closing
    // brackets, with no line break at the end.
    QCOMPARE(bytes.count('\n'), 8);
    QVERIFY(bytes.startsWith("[\n    {\n        \"title\": "));
    QVERIFY(bytes.endsWith("\n    }\n]"));
}

void TestExportUtils::csv_fields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "abc" << QByteArray("abc");
    QTest::newRow("blanks kept unquoted") << " a b " << QByteArray(" a b ");
    // A comma, a quotation mark, LF or CR makes the writer quote a field. Blanks, tabs, semicolons
    // and apostrophes do not.
    QTest::newRow("comma") << "a,b" << QByteArray("\"a,b\"");
    // Of the three marks at the end, two stand for the one in the text and the third closes the
    // field.
    QTest::newRow("quotation marks doubled") << "say \"x\"" << QByteArray("\"say \"\"x\"\"\"");
    QTest::newRow("lone quotation mark") << "\"" << QByteArray("\"\"\"\"");
    QTest::newRow("LF kept") << "a\nb" << QByteArray("\"a\nb\"");
    QTest::newRow("CR kept") << "a\rb" << QByteArray("\"a\rb\"");
    QTest::newRow("tab unquoted") << "a\tb" << QByteArray("a\tb");
    QTest::newRow("semicolon unquoted") << "a;b" << QByteArray("a;b");
    QTest::newRow("apostrophe unquoted") << "it's" << QByteArray("it's");
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("non-ASCII") << QString::fromUtf8("\u00e9\u00a0\u2028\u05d0")
                               << QByteArray("\xc3\xa9\xc2\xa0\xe2\x80\xa8\xd7\x90");
}

void TestExportUtils::csv_fields()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, written);
    // The second column shows where the tested field ends; an empty field, for instance, gives a
    // row of ",z".
    const ExportRecord record{{"k", field}, {"last", "z"}};
    QCOMPARE(csv_text({record}), "k,last\r\n" + written + ",z\r\n");
}

void TestExportUtils::csv_keys_follow_the_first_record()
{
    // Later records may lack keys (empty field) and give theirs in any order.
    const std::vector<ExportRecord> records{
        {{"b", "1"}, {"a,x", "2"}}, {{"a,x", "3"}}, {{"a,x", std::nullopt}, {"b", "4"}}};
    // The first record sets the columns to b and "a,x", and a key is quoted like any field. The
    // second record has no b and becomes ",3"; the third gives its keys the other way round, with
    // a null, and becomes "4,".
    QCOMPARE(csv_text(records), QByteArray("b,\"a,x\"\r\n1,2\r\n,3\r\n4,\r\n"));
}

void TestExportUtils::csv_refuses_bad_records_data()
{
    QTest::addColumn<std::vector<ExportRecord>>("records");
    QTest::addColumn<QString>("line");
    // A key without a column fails the export instead of being dropped. Rows in the message count
    // records from 1 and leave out the header, so the second record is row 2.
    QTest::newRow("key outside the header")
        << std::vector<ExportRecord>{{{"a", "1"}}, {{"a", "2"}, {"b", "3"}}}
        << "Error exporting to CSV: row 2 holds the key \"b\"";
    // A lone surrogate has no encoding at all; it must fail, not become '?' or U+FFFD.
    QString code = "a";
    // Appended as a single UTF-16 unit, because UTF-8 text cannot spell half of a surrogate pair.
    code += QChar(0xd800);
    QTest::newRow("unrepresentable character")
        << std::vector<ExportRecord>{fixture_records().front(), snippet("t", "", code, "", "")}
        << "Error exporting to CSV: row 2 holds a character";
}

void TestExportUtils::csv_refuses_bad_records()
{
    QFETCH(std::vector<ExportRecord>, records);
    QFETCH(QString, line);
    const QString path = folder.filePath("refused.csv");
    write_bytes(path, "old");
    StdoutCapture output;
    QVERIFY(!export_to_csv(records, path));
    QCOMPARE(output.lines().size(), 1);
    // The table holds only the start of the message, so the rest of its wording is free to change.
    QVERIFY2(output.lines().front().startsWith(line), qPrintable(output.lines().front()));
    QCOMPARE(read_file(path), QByteArray("old"));
}

void TestExportUtils::empty_csv_export_touches_nothing()
{
    const QString path = folder.filePath("empty.csv");
    write_bytes(path, "old");
    StdoutCapture output;
    // Returns false like a failure but prints nothing, and neither replaces an old file nor
    // creates a new one.
    QVERIFY(!export_to_csv({}, path));
    QVERIFY(output.lines().isEmpty());
    QCOMPARE(read_file(path), QByteArray("old"));
    QVERIFY(!export_to_csv({}, folder.filePath("never.csv")));
    QVERIFY(!QFile::exists(folder.filePath("never.csv")));
}

void TestExportUtils::csv_of_many_megabytes_is_whole()
{
    // Several megabytes of rows whose encoded length differs from their length in characters,
    // so rows fall across every boundary where the text is handed to the file.
    std::vector<ExportRecord> records;
    QByteArray expected = "title,language,code,description,created_at\r\n";
    const QString line = QString::fromUtf8("caf\u00e9 \U0001F600 = x + 1;\n");
    for (int i = 0; i < 4000; ++i) {
        // The code column runs from 1 to 97 copies of the line, so the rows differ in length.
        const QString code = line.repeated(i % 97 + 1);
        records.push_back(snippet(QString::number(i), "C", code, "a \"b\"", std::nullopt));
        // The code holds line breaks and is therefore quoted. The null date leaves nothing between
        // the last comma and the CR LF.
        expected += QByteArray::number(i) + ",C,\"" + code.toUtf8() + "\",\"a \"\"b\"\"\",\r\n";
    }
    // Makes sure the test is as large as it means to be: 3 << 20 is 3,145,728, and the code column
    // alone has 195,149 lines of 20 bytes, or 3,902,980.
    QVERIFY(expected.size() > 3 << 20);
    const QString path = folder.filePath("large.csv");
    QVERIFY(export_to_csv(records, path));
    QCOMPARE(read_file(path), expected);

    // A character that cannot be written in the last row fails the export after most of the
    // text was handed on: the earlier file stays whole.
    std::get<Text>(records.back()[2]) = QString(QChar(0xdc00));
    StdoutCapture output;
    QVERIFY(!export_to_csv(records, path));
    QVERIFY(output.lines().front().startsWith("Error exporting to CSV: row 4000 holds"));
    // The file still holds the rows of the first, successful export.
    QCOMPARE(read_file(path), expected);
}

void TestExportUtils::odd_unicode_and_huge_text_survive_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    // Has no comma, quotation mark, CR or LF, so the CSV is expected to hold it unquoted; U+2028
    // and U+0085 do not count as line breaks there.
    const QString odd = QString::fromUtf8("\u00a0\u2028\u2029 \U0001F600\U0001F468\u200d\U0001F469 "
                                          "\u05e9\u05dc\u05d5\u05dd \u0627\u0644 e\u0301\u0308 "
                                          "\x01\x1f\x7f\u0085\ufeff\uffff");
    QTest::newRow("odd Unicode") << odd << odd;
    QTest::newRow("title over 200 characters, 1 MB code")
        << QString(300, QChar(0x00e9)) << QString(1 << 20, 'x') + odd;
}

void TestExportUtils::odd_unicode_and_huge_text_survive()
{
    QFETCH(QString, title);
    QFETCH(QString, code);
    const ExportRecord record = snippet(title, "Rust", code, "", "2024-01-01T00:00:00");

    const QString csv_path = folder.filePath("odd.csv");
    QVERIFY(export_to_csv({record}, csv_path));
    QCOMPARE(read_file(csv_path), "title,language,code,description,created_at\r\n" +
                                      title.toUtf8() + ",Rust," + code.toUtf8() +
                                      ",,2024-01-01T00:00:00\r\n");

    const QString json_path = folder.filePath("odd.json");
    QVERIFY(export_to_json({record}, json_path));
    const QByteArray json = read_file(json_path);
    // Everything outside printable ASCII must be escaped in the JSON, DEL included. The test works
    // whether char is signed or not: a byte from 0x80 up is either negative or above the limit.
    QVERIFY(std::all_of(json.begin(), json.end(), [](char c) { return c > 0 && c < 0x7f; }));
    const JsonValue back = parse_json(json.toStdString());
    // The parsed object keeps its members in file order, so 0 is the title and 2 the code.
    const auto& object = std::get<JsonObject>(std::get<JsonArray>(back.data).front().data);
    QCOMPARE(QString::fromStdString(std::get<std::string>(object[0].second.data)), title);
    QCOMPARE(QString::fromStdString(std::get<std::string>(object[2].second.data)), code);
}

void TestExportUtils::failures_keep_the_old_file_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fault");
    for (const char* format : {"json", "csv"})
        for (const char* fault :
             {"read-only folder", "path is a folder", "missing folder", "full disk"})
            QTest::addRow("%s, %s", format, fault) << format << fault;
}

void TestExportUtils::failures_keep_the_old_file()
{
    QFETCH(QString, format);
    QFETCH(QString, fault);
    QTemporaryDir root;
    // QTemporaryDir makes a folder that only its owner may enter. This also lets other users read
    // and enter it.
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther));
    const QString target = root.filePath("out." + format);
    write_bytes(target, "old");
    // Over the file-size limit below, and more than Qt's write buffer.
    const std::vector<ExportRecord> records{snippet("big", "C", QString(200000, 'x'), "", "")};
    const Exporter exporter = exporter_for(format);
    const QString prefix =
        format == "json" ? "Error exporting to JSON: " : "Error exporting to CSV: ";

    StdoutCapture output;
    if (fault == "read-only folder") {
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
        // Root may write into a read-only folder, so running the export directly could succeed
        // when the tests run as root.
        QCOMPARE(run_unprivileged([&] { return exporter(records, target); }), 0);
        // Without write permission QTemporaryDir could not delete the folder's contents at the
        // end.
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (fault == "path is a folder") {
        // The folder itself is the target here, so the old file beside it must simply stay
        // untouched.
        QVERIFY(!exporter(records, root.path()));
    } else if (fault == "missing folder") {
        QVERIFY(!exporter(records, root.filePath("missing/out." + format)));
    } else {
        // Has a name so that it lives until the block ends; a temporary would be gone before the
        // export ran. The code alone is 200,000 characters, far more than 4096 bytes.
        const FileSizeLimit limit(4096);
        QVERIFY(!exporter(records, target));
    }
    const QStringList lines = output.lines();
    QCOMPARE(lines.size(), 1);
    // The line must be longer than the prefix, so that a reason follows it.
    QVERIFY2(lines.front().startsWith(prefix) && lines.front().size() > prefix.size(),
             qPrintable(lines.front()));
    QCOMPARE(read_file(target), QByteArray("old"));
    // The old file must be the only entry: a failed export leaves no partly written file behind
    // and does not create the missing folder.
    QCOMPARE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"out." + format});
}

void TestExportUtils::cancel_keeps_the_old_file_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("file_before");
    // The last name has its suffix in capitals, and the test expects CSV for it: its check for
    // ".json" is case-sensitive.
    for (const char* name : {"out.json", "out.csv", "out.JSON"}) {
        QTest::addRow("%s over a file", name) << name << true;
        QTest::addRow("%s, new file", name) << name << false;
    }
}

// The export counts what it writes; cancelled, it stops with JobCancelled, prints nothing and
// leaves the folder as it was.
void TestExportUtils::cancel_keeps_the_old_file()
{
    QFETCH(QString, name);
    QFETCH(bool, file_before);
    QTemporaryDir root;
    const QString target = root.filePath(name);
    if (file_before)
        write_bytes(target, "old");
    const std::vector<ExportRecord> records(
        3000, snippet("title", "C", QString(1000, 'x'), "", "2024-01-01T00:00:00"));
    JobProgress progress;
    // The total is twice the number of records because the export is told to start at
    // records.size(): 3000 counted before it and 3000 written make 6000, which is 100 percent.
    progress.set_total(2 * records.size());
    // Written to the same folder as the target, so it turns up again in the listing at the end.
    const QString whole = root.filePath("whole_" + name);
    QVERIFY(export_to_file(records, whole, progress, records.size()));
    QCOMPARE(progress.percent(), 100);
    // The same bytes as the export without progress.
    QTemporaryDir plain;
    const QString expected = plain.filePath("plain");
    QVERIFY(name.endsWith(".json") ? export_to_json(records, expected)
                                   : export_to_csv(records, expected));
    QCOMPARE(read_file(whole), read_file(expected));
    QVERIFY(!progress.cancel()); // the file is written: too late
    JobProgress cancelled;
    // Cancelled before the export begins. cancel returns true here because there is still
    // something to stop, unlike after the finished export above.
    QVERIFY(cancelled.cancel());
    StdoutCapture output;
    QVERIFY_THROWS_EXCEPTION(JobCancelled, export_to_file(records, target, cancelled));
    QVERIFY(output.lines().isEmpty());
    // The listing is sorted by name, which puts "out" before "whole_". An exact match also rules
    // out a leftover temporary file.
    QCOMPARE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             file_before ? QStringList({name, "whole_" + name}) : QStringList{"whole_" + name});
    if (file_before)
        QCOMPARE(read_file(target), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestExportUtils)
#include "tst_export_utils.moc"
