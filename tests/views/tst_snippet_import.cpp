/*
 * Drives the JSON and CSV import from raw bytes to stored rows: what the parsers yield, which
 * faults they report in which words, and that a failed or cancelled import leaves the table as it
 * was and adds nothing to the word index. Some tests hand bytes straight to the parsers; others
 * write a file into the sandbox and import it, either through a session or with a database path
 * and a progress object. The import time is fixed, so results can be compared exactly. Read-back
 * goes through new sessions, apart from the one that did the import.
 */
#include "database/manager.h"
#include "database/search_index.h"
#include "support/test_support.h"
#include "views/snippet_import.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using Snippets = std::vector<ImportedSnippet>;
// Lets QTest carry the vector in a data column. The macro specializes a Qt template and has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Snippets)

namespace {

// Already in the form the database stores. No test input carries this time, so finding it in a
// result shows that the import put it there.
const std::string import_time = "2025-01-02T03:04:05.000006";

// An argument of {} means null and "" means empty text; the expected results below depend on that
// difference.
ImportedSnippet snippet(std::optional<std::string> title, std::optional<std::string> language,
                        std::optional<std::string> code, std::optional<std::string> description,
                        std::optional<std::string> created_at)
{
    return {std::move(title), std::move(language), std::move(code), std::move(description),
            std::move(created_at)};
}

// Any format other than "json" is read as CSV. The result owns its strings, so it may outlive the
// text.
Snippets parse(const QString& format, const QByteArray& text)
{
    // The size is passed along, so a NUL byte within the text does not end it early.
    const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
    return format == QLatin1String("json") ? parse_snippet_json(view, import_time)
                                           : parse_snippet_csv(view, import_time);
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    // The file closes when the function returns, so the bytes are written out before an import
    // opens it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
} // namespace

class TestSnippetImport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reads_exports_data();
    void reads_exports();
    void refuses_malformed_files_data();
    void refuses_malformed_files();
    void knows_the_stored_time_form_data();
    void knows_the_stored_time_form();
    void refuses_files_it_cannot_read_data();
    void refuses_files_it_cannot_read();
    void refuses_a_file_without_permission();
    void skips_snippets_already_present();
    void stores_nothing_when_the_database_refuses_data();
    void stores_nothing_when_the_database_refuses();
    void summary();
    void hands_on_where_each_snippet_ends_data();
    void hands_on_where_each_snippet_ends();
    void counts_progress_and_stops_when_cancelled_data();
    void counts_progress_and_stops_when_cancelled();
    void word_index_stays_in_step();
    void leaves_a_large_import_to_the_index_builder();

private:
    ImportOutcome import_bytes(const QString& name, const QByteArray& bytes);
    std::vector<UserSnippet> stored();

    // Both are rebuilt by init for each test and data row. The sandbox is declared first and so
    // destroyed last.
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
};

void TestSnippetImport::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
}

void TestSnippetImport::cleanup()
{
    // Reverse order of init: the database is closed before the sandbox it was created in goes.
    database.reset();
    sandbox.reset();
}

// Writes the bytes to a file in the sandbox and imports it through a new session. The import is
// told no format, so callers give the name the matching ending. Errors of the import pass through
// to the caller.
ImportOutcome TestSnippetImport::import_bytes(const QString& name, const QByteArray& bytes)
{
    const QString path = sandbox->home() + '/' + name;
    write_bytes(path, bytes);
    ::Session session = database->get_session();
    return import_snippet_file(session, path, QString::fromStdString(import_time));
}

std::vector<UserSnippet> TestSnippetImport::stored()
{
    return database->get_session().all<UserSnippet>();
}

void TestSnippetImport::reads_exports_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Snippets>("snippets");
    const std::string when = "2024-03-05T14:07:09.000120";
    // Both ways to null are covered: the first record has no language or description key, the
    // second sets the language to null and has no time. Its description "" must stay empty text
    // and not become null.
    QTest::newRow("json: any key order, id and unknown keys ignored, missing keys null")
        << "json" << QByteArray(R"([{"id": 7, "code": "c", "extra": [1], "title": "t",
                           "created_at": "2024-03-05T14:07:09.000120"},
                          {"title": "u", "code": "d", "language": null, "description": ""}])")
        << Snippets{snippet("t", {}, "c", {}, when), snippet("u", {}, "d", "", {})};
    QTest::newRow("json: byte-order mark, escapes, empty array")
        << "json"
        << QByteArray("\xEF\xBB\xBF[{\"title\": \"\\u00e9\\ud83d\\ude00\", \"code\": "
                      "\"a\\nb\"}]")
        << Snippets{snippet("\xC3\xA9\xF0\x9F\x98\x80", {}, "a\nb", {}, {})};
    // The title holds one lone half, the code three; the two high halves in a row become two
    // replacement characters, not one. The expected literal is split before the letter b because
    // the hex escape would otherwise take it as a further digit.
    QTest::newRow("json: an escaped lone surrogate becomes U+FFFD, as a typed one is stored")
        << "json" << QByteArray(R"([{"title": "\ud83c", "code": "a\udc00b\ud800\ud800"}])")
        << Snippets{snippet("\xEF\xBF\xBD", {},
                            "a\xEF\xBF\xBD"
                            "b\xEF\xBF\xBD\xEF\xBF\xBD",
                            {}, {})};
    QTest::newRow("json: nothing to import") << "json" << QByteArray("[]") << Snippets{};
    // The time has a blank where the stored form has a T. It is replaced, not refused, so the
    // record itself still comes in.
    QTest::newRow("json: a time in another form becomes the import time")
        << "json"
        << QByteArray(R"([{"title": "t", "code": "c", "created_at": "2024-03-05 14:07:09"}])")
        << Snippets{snippet("t", {}, "c", {}, import_time)};
    // The quoted field keeps its comma and line break. The header names no language or
    // description, so both are null, unlike a column that is there but empty.
    QTest::newRow("csv: columns in any order, other columns ignored, LF rows")
        << "csv"
        << QByteArray("code,other,title,created_at\n\"x,\ny\",?,t,2024-03-05T14:07:09.000120\n")
        << Snippets{snippet("t", {}, "x,\ny", {}, when)};
    // An empty language or description stays empty text, but an empty time becomes null, not the
    // import time. Empty lines after the last row are dropped, whichever line ending they use.
    QTest::newRow("csv: empty fields, byte-order mark, empty lines at the end")
        << "csv"
        << QByteArray("\xEF\xBB\xBFtitle,language,code,description,created_at\r\n"
                      "t,,c,,\r\n\r\n\n")
        << Snippets{snippet("t", "", "c", "", {})};
    QTest::newRow("csv: a header alone") << "csv" << QByteArray("title,code\r\n") << Snippets{};
}

void TestSnippetImport::reads_exports()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, text);
    QFETCH(Snippets, snippets);
    QCOMPARE(parse(format, text), snippets);
}

// JSON syntax faults are expected with line and column, faults in a JSON record with its number
// counted from 1, and CSV faults with a line.
void TestSnippetImport::refuses_malformed_files_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray ok = R"({"title": "t", "code": "c"})";
    // The third line is two blanks, a brace and the bracket, so the bracket in place of a name
    // stands in column 4.
    QTest::newRow("json: not JSON") << "json" << QByteArray("[\n" + ok + ",\n  {]")
                                    << "Line 3: expected a name in double quotes (column 4)";
    QTest::newRow("json: not an array")
        << "json" << ok << "Line 1: the file holds no array of snippets";
    QTest::newRow("json: not an object")
        << "json" << QByteArray("[" + ok + ", 5]")
        << "Record 2: not an object with the keys title, language, code, description and "
           "created_at";
    QTest::newRow("json: a number") << "json" << QByteArray(R"([{"title": "t", "code": 5}])")
                                    << "Record 1: \"code\" is not text";
    QTest::newRow("json: no title") << "json" << QByteArray("[" + ok + R"(, {"code": "c"}])")
                                    << "Record 2: the title is missing or blank";
    // The no-break space and the line separator count as blank too, not just ASCII white space.
    QTest::newRow("json: blank code")
        << "json" << QByteArray("[{\"title\": \"t\", \"code\": \" \\u00a0\\u2028\\n\"}]")
        << "Record 1: the code is missing or blank";
    QTest::newRow("json: NUL character")
        << "json" << QByteArray(R"([{"title": "t", "code": "c", "description": "\u0000"}])")
        << "Record 1: the description holds a NUL character";
    // The size is given because the constructor would otherwise stop at the NUL byte.
    QTest::newRow("json: NUL byte")
        << "json" << QByteArray("[\0]", 3) << "Line 1: expected a value (column 2)";
    // The byte C3 opens a two-byte sequence, and a parenthesis cannot continue it. The column is
    // that of the C3: twelve characters stand before it.
    QTest::newRow("json: invalid UTF-8")
        << "json" << QByteArray("[{\"title\": \"\xC3(\", \"code\": \"c\"}]")
        << "Line 1: invalid UTF-8 in a string (column 13)";
    // The deepest nesting that still parses. The fault reported is therefore that of the first
    // record, an array where an object belongs.
    QTest::newRow("json: 1,000 levels")
        << "json" << QByteArray(1000, '[') + QByteArray(1000, ']')
        << "Record 1: not an object with the keys title, language, code, description and "
           "created_at";
    // One level more is refused by the parser itself, at the first bracket past the limit, which
    // is column 1001.
    QTest::newRow("json: 1,001 levels")
        << "json" << QByteArray(1001, '[') + QByteArray(1001, ']')
        << "Line 1: arrays and objects nest too deeply (column 1001)";
    // Faults after more records than one batch holds: those before it were stored already.
    QByteArray many_json = "[\n";
    QByteArray many_csv = "title,code\r\n";
    for (int i = 0; i < 2500; ++i) {
        many_json += R"({"title": "t)" + QByteArray::number(i) + R"(", "code": "c"},)" + '\n';
        many_csv += 't' + QByteArray::number(i) + ",c\r\n";
    }
    QTest::newRow("json: a fault after 2,500 records")
        << "json" << QByteArray(many_json + "{]")
        << "Line 2502: expected a name in double quotes (column 2)";
    QTest::newRow("csv: a fault after 2,500 rows")
        << "csv" << QByteArray(many_csv + "t,c,d\r\n")
        << "Line 2502: 3 fields where the header names 2";
    // Between rows an empty line counts as a row with one empty field. Only at the end of the file
    // are such lines dropped.
    QTest::newRow("csv: an empty line between rows")
        << "csv" << QByteArray("title,code\r\nt,c\r\n\r\n\r\nu,d\r\n")
        << "Line 3: 1 fields where the header names 2";
    // An empty first line with text after it is taken as the header, which then lacks the title
    // column.
    QTest::newRow("csv: an empty line before the header")
        << "csv" << QByteArray("\r\ntitle,code\r\nt,c\r\n")
        << "Line 1: the header names no \"title\" column";
    // The mark is skipped at the very start only. The bracket, a record of 27 characters and the
    // comma fill columns 1 to 29, so the fault is in column 30.
    QTest::newRow("json: byte-order mark in the middle")
        << "json" << QByteArray("[" + ok + ",\xEF\xBB\xBF" + ok + "]")
        << "Line 1: expected a value (column 30)";
    const QByteArray header = "title,language,code,description,created_at\r\n";
    // With nothing but empty lines there is no header at all, so the message differs from that for
    // an empty line before a header.
    QTest::newRow("csv: nothing") << "csv" << QByteArray("\r\n")
                                  << "Line 1: the file holds no header row";
    QTest::newRow("csv: a field too few") << "csv" << header + "t,l,\"c\nc\",d,\r\nt,l,c,d\r\n"
                                          << "Line 4: 4 fields where the header names 5";
    // The open field runs to the end of the file; the message names the line where it began.
    QTest::newRow("csv: quote never closes")
        << "csv" << header + "t,l,\"c,d,\r\n"
        << "Line 2: the quotation mark that opens this field is never closed";
    QTest::newRow("csv: no title column") << "csv" << QByteArray("name,code\r\nt,c\r\n")
                                          << "Line 1: the header names no \"title\" column";
    QTest::newRow("csv: a column twice") << "csv" << QByteArray("title,code,code\r\n")
                                         << "Line 1: the header names the column \"code\" twice";
    QTest::newRow("csv: blank title") << "csv" << header + "t,,c,,\r\n  ,,c,,\r\n"
                                      << "Line 3: the title is missing or blank";
    // The size of 9 keeps the NUL byte and what follows it in the array.
    QTest::newRow("csv: NUL byte") << "csv" << header + QByteArray("t,,c\0,,\r\n", 9)
                                   << "Line 2: a NUL byte; this is not a text file";
    QTest::newRow("csv: invalid UTF-8") << "csv" << header + "t,,\xFF,,\r\n"
                                        << "Line 2: the text is not valid UTF-8";
    // The repeated header has the right number of fields and would pass as a snippet titled
    // "title". The byte-order mark before it must not hide it.
    QTest::newRow("csv: two files joined")
        << "csv"
        << "\xEF\xBB\xBF" + header + "t,,c,,\r\n\xEF\xBB\xBF" + header
        << "Line 3: the header row again; were two files joined?";
}

void TestSnippetImport::refuses_malformed_files()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    // The macro does not hand out the exception, so the same text is parsed again below to compare
    // the message.
    QVERIFY_THROWS_EXCEPTION(ImportError, import_bytes("bad." + format, text));
    try {
        parse(format, text);
    } catch (const ImportError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    // For the faults after 2,500 records this shows that batches already written were taken back.
    QVERIFY(stored().empty());
}

// The stored form is what snippet_timestamp writes: a T between date and time, no zone, and either
// no fraction or six digits that are not all zero.
void TestSnippetImport::knows_the_stored_time_form_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored_form");
    QTest::newRow("seconds") << "2024-03-05T14:07:09" << true;
    QTest::newRow("microseconds") << "2024-03-05T14:07:09.000120" << true;
    QTest::newRow("leap day") << "2024-02-29T23:59:59" << true;
    // Refused because a whole second is written without a fraction. Two spellings of one instant
    // would also sort apart as text.
    QTest::newRow("zero fraction") << "2024-03-05T14:07:09.000000" << false;
    QTest::newRow("milliseconds") << "2024-03-05T14:07:09.120" << false;
    QTest::newRow("blank separator") << "2024-03-05 14:07:09" << false;
    QTest::newRow("time zone") << "2024-03-05T14:07:09Z" << false;
    // The date must exist in the calendar: 2024 has a February 29, 2023 has none.
    QTest::newRow("no leap day") << "2023-02-29T10:00:00" << false;
    QTest::newRow("hour 24") << "2024-03-05T24:00:00" << false;
    QTest::newRow("month 13") << "2024-13-05T14:07:09" << false;
    QTest::newRow("not digits") << "2024-03-05T14:07:0x" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSnippetImport::knows_the_stored_time_form()
{
    QFETCH(QString, text);
    QFETCH(bool, stored_form);
    QCOMPARE(is_snippet_timestamp(text.toStdString()), stored_form);
}

void TestSnippetImport::refuses_files_it_cannot_read_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("0 bytes") << "empty.json"
                             << "The file is empty.";
    QTest::newRow("a folder") << "folder.csv"
                              << "It is a folder, not a file.";
    // Nothing creates this file; the test prepares the other names that need it.
    QTest::newRow("missing") << "gone.json"
                             << "The file does not exist.";
    QTest::newRow("too large") << "huge.csv"
                               << "The file is larger than 512 MB.";
    QTest::newRow("a device") << "/dev/null"
                              << "It is not a regular file.";
}

void TestSnippetImport::refuses_files_it_cannot_read()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // A name that starts with a slash, such as the device, is used as it stands; the rest lie in
    // the sandbox.
    const QString path = name.startsWith('/') ? name : sandbox->home() + '/' + name;
    if (name == "empty.json")
        write_bytes(path, {});
    if (name == "folder.csv")
        QVERIFY(QDir().mkdir(path));
    if (name == "huge.csv") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(import_size_limit + 1)); // sparse: no disk space used
    }
    try {
        ::Session session = database->get_session();
        import_snippet_file(session, path, QString::fromStdString(import_time));
        QFAIL("no error");
    } catch (const ImportError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    QVERIFY(stored().empty());
}

void TestSnippetImport::refuses_a_file_without_permission()
{
    const QString path = sandbox->home() + "/private.json";
    write_bytes(path, R"([{"title": "t", "code": "c"}])");
    // Takes away what group and others may do, so that another user is refused.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // The folder is opened to others, so the refusal comes from the file's own permissions and not
    // from the way to it.
    QVERIFY(QFile::setPermissions(sandbox->home(), QFile::permissions(sandbox->home()) |
                                                       QFile::ExeOther | QFile::ReadOther));
    // Root can read a file whatever its mode says, so the attempt has to be made without
    // privileges. The lambda's true is expected back as status 1.
    const int status = run_unprivileged([&path] {
        try {
            read_import_bytes(path);
        } catch (const ImportError& error) {
            return QString::fromUtf8(error.what()) ==
                   "The file cannot be opened: Permission denied.";
        }
        return false;
    });
    QCOMPARE(status, 1);
}

void TestSnippetImport::skips_snippets_already_present()
{
    {
        ::Session session = database->get_session();
        // The language is null here, while the CSV row below gives it as empty text; the two must
        // still count as the same snippet.
        session.add(
            UserSnippet{std::nullopt, "Stored", std::nullopt, "code", "", "2020-01-01T00:00:00"});
        session.commit();
    }
    // Null and empty text are the same snippet; the time does not count.
    const ImportOutcome outcome =
        import_bytes("in.csv", "title,language,code,description,created_at\r\n"
                               "Stored,,code,,2024-01-01T00:00:00\r\n"
                               "New,C,code,,2024-01-01T00:00:01\r\n"
                               "New,C,code,,2024-01-01T00:00:02\r\n"
                               "New,C,code, ,2024-01-01T00:00:03\r\n"
                               "New,C ,code,,\r\n");
    // The row titled Stored matches the row already there, and the second New row repeats the
    // first one of the same file. The description of one blank and the language "C " make two more
    // snippets, so 3 are imported and 2 are not.
    QCOMPARE(outcome.imported, size_t(3));
    QCOMPARE(outcome.already_present, size_t(2));
    const std::vector<UserSnippet> rows = stored();
    QCOMPARE(rows.size(), size_t(4));
    // Of two equal snippets in one file the first is kept, with its time.
    QCOMPARE(rows[1].created_at, Text("2024-01-01T00:00:01"));
    QCOMPARE(rows[2].description, Text(" "));
    QCOMPARE(rows[3].language, Text("C "));
    // An empty time is stored as null.
    QCOMPARE(rows[3].created_at, Text());

    // The record has no time and still matches the first New row, since the time takes no part in
    // the comparison.
    const ImportOutcome again = import_bytes("again.json", R"([{"title": "New", "language": "C",
        "code": "code", "description": ""}])");
    QCOMPARE(again.imported, size_t(0));
    QCOMPARE(again.already_present, size_t(1));
    QCOMPARE(stored().size(), size_t(4));
}

void TestSnippetImport::stores_nothing_when_the_database_refuses_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("locked") << "locked"
                            << "database is locked";
    QTest::newRow("read-only") << "read-only"
                               << "attempt to write a readonly database";
}

void TestSnippetImport::stores_nothing_when_the_database_refuses()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    const QString path = sandbox->home() + "/in.json";
    write_bytes(path, R"([{"title": "t", "code": "c"}, {"title": "u", "code": "d"}])");
    // This connection does the import; the one below it just holds the lock in the locked case.
    Connection connection(database->database_path());
    Connection other(database->database_path());
    if (how == "locked")
        other.execute("BEGIN IMMEDIATE"); // held past the busy timeout
    else
        connection.execute("PRAGMA query_only = ON");
    try {
        ::Session session(connection);
        import_snippet_file(session, path, QString::fromStdString(import_time));
        QFAIL("no error");
    } catch (const DatabaseError& error) {
        // The text is SQLite's own and may have more around it, so it is searched for and not
        // compared whole.
        QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
    }
    // The lock is given up before the table is read back.
    if (how == "locked")
        other.execute("ROLLBACK");
    QVERIFY(stored().empty());
}

void TestSnippetImport::summary()
{
    QCOMPARE(import_summary({120, 3}), "Imported 120 snippets (3 already present).");
    // The singular is for exactly 1; the count in parentheses has no noun and needs no such
    // choice.
    QCOMPARE(import_summary({1, 0}), "Imported 1 snippet (0 already present).");
    QCOMPARE(import_summary({0, 2}), "Imported 0 snippets (2 already present).");
}

void TestSnippetImport::hands_on_where_each_snippet_ends_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qsizetype>>("ends");
    const QByteArray json =
        "\xEF\xBB\xBF[{\"title\": \"a\", \"code\": \"b\"},\n {\"title\": \"c\", "
        "\"code\": \"d\"}\n]";
    // A JSON snippet ends just past its closing brace, before the comma. With the three bytes of
    // the mark counted, the ends here are 31 and 61 in a text of 63 bytes.
    QTest::newRow("json after a byte-order mark")
        << "json" << json << QList<qsizetype>{json.indexOf('}') + 1, json.lastIndexOf('}') + 1};
    const QByteArray csv = "\xEF\xBB\xBFtitle,code\r\na,\"b\r\nb\"\r\nc,d";
    // The first quotation mark followed by a line break is the closing one, and adding 3 passes
    // the mark, CR and LF. The ends are 25 and 28: a CSV row includes its line break, and the last
    // row, which has none, ends with the file.
    QTest::newRow("csv after a byte-order mark")
        << "csv" << csv << QList<qsizetype>{csv.indexOf("\"\r\n") + 3, csv.size()};
}

// Each snippet comes with the offset just past it in the file, which the progress counts.
void TestSnippetImport::hands_on_where_each_snippet_ends()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, text);
    QFETCH(QList<qsizetype>, ends);
    QList<qsizetype> seen;
    // The snippet itself is ignored; the offsets are gathered in the order of the calls, so the
    // comparison checks their number and order too.
    const SnippetSink sink = [&seen](ImportedSnippet&&, size_t end) {
        seen << static_cast<qsizetype>(end);
    };
    const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
    if (format == "json")
        read_snippet_json(view, import_time, sink);
    else
        read_snippet_csv(view, import_time, sink);
    QCOMPARE(seen, ends);
}

void TestSnippetImport::counts_progress_and_stops_when_cancelled_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("json") << "in.json"
                          << QByteArray(
                                 R"([{"title": "t", "code": "c"}, {"title": "u", "code": "d"}])")
                          << QByteArray(R"([{"title": "v", "code": "e"}])");
    QTest::newRow("csv") << "in.csv" << QByteArray("title,code\r\nt,c\r\nu,d\r\n")
                         << QByteArray("title,code\r\nv,e\r\n");
}

// The import counts the bytes of the file it has read; once cancelled it stops with
// JobCancelled, having stored nothing.
void TestSnippetImport::counts_progress_and_stops_when_cancelled()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    const QString path = sandbox->home() + '/' + name;
    write_bytes(path, first);
    JobProgress progress;
    // This variant takes the path of the database instead of a session, and a progress object
    // through which it reports and can be stopped. In the JSON case the last snippet ends at byte
    // 57 of 58, about 98 percent.
    const ImportOutcome outcome = import_snippet_file_apart(
        database->database_path(), path, QString::fromStdString(import_time), progress);
    QCOMPARE(outcome.imported, size_t(2));
    // Up to the end of the last snippet: the closing bracket is all that is left.
    QVERIFY2(progress.percent() >= 95, qPrintable(QString::number(progress.percent())));

    write_bytes(path, second);
    JobProgress cancelled;
    // Cancelled before the import starts, which is accepted because nothing has been committed
    // under this progress object.
    QVERIFY(cancelled.cancel());
    QVERIFY_THROWS_EXCEPTION(
        JobCancelled, import_snippet_file_apart(database->database_path(), path,
                                                QString::fromStdString(import_time), cancelled));
    // Still the two snippets of the first import; the third did not get in.
    QCOMPARE(stored().size(), size_t(2));

    // Once the import has committed, a Cancel is refused rather than shown as taken while the
    // snippets stay.
    QVERIFY(progress.committed());
    QVERIFY(!progress.cancel());
    QVERIFY(!progress.cancelled());
}

// The import indexes its snippets at once instead of row by row; the index holds them after the
// commit, nothing of an abandoned import, and every later writer is indexed row by row again.
void TestSnippetImport::word_index_stays_in_step()
{
    // Counts matches through a new session, so it sees what was committed. The limit of 10 caps
    // the result: 10 means ten or more.
    const auto found = [this](const char* word) {
        ::Session session = database->get_session();
        return body_matches(session.database(), IndexedTable::user_snippets,
                            body_query({QString::fromLatin1(word)}), 10)
            .size();
    };
    const QString path = sandbox->home() + "/in.json";
    write_bytes(path, R"([{"title": "a", "code": "wombat one"}, {"title": "b", "code": "x",
                          "description": "wombat two"}])");
    {
        ::Session session = database->get_session();
        QCOMPARE(import_snippet_file(session, path, QString::fromStdString(import_time)).imported,
                 size_t(2));
    }
    QCOMPARE(found("wombat"), size_t(2));
    // A fault found after the first batches were written.
    QByteArray late_fault = "[";
    for (int i = 0; i < 2500; ++i)
        late_fault += R"({"title": "n)" + QByteArray::number(i) + R"(", "code": "numbat"},)";
    // The last record's time is a number, which is refused, but 2,500 good records have been
    // handed on by then.
    write_bytes(path, late_fault + R"({"title": "e", "code": "numbat", "created_at": 7}])");
    {
        ::Session session = database->get_session();
        QVERIFY_THROWS_EXCEPTION(
            ImportError, import_snippet_file(session, path, QString::fromStdString(import_time)));
    }
    // Index entries written for the early batches must go together with their rows.
    QCOMPARE(found("numbat"), size_t(0));
    Connection other(database->database_path());
    // Plain SQL on another connection, so the import has no part in this row being indexed.
    other.execute("INSERT INTO user_snippets (title, code) VALUES ('f', 'echidna')");
    QCOMPARE(found("echidna"), size_t(1));
    // With rank 1, FTS5 also compares the index with the table it was built from, and the
    // statement fails if the two disagree.
    other.execute("INSERT INTO user_snippets_words(user_snippets_words, rank) "
                  "VALUES ('integrity-check', 1)");
}

// More new snippets than the builder indexes in one transaction are left to it: the import ends
// without them in the index, and the builder adds them. A second import meanwhile, large or
// small, keeps the index being built rather than indexing row by row or calling it whole.
void TestSnippetImport::leaves_a_large_import_to_the_index_builder()
{
    const auto found = [this](const char* word) {
        ::Session session = database->get_session();
        return body_matches(session.database(), IndexedTable::user_snippets,
                            body_query({QString::fromLatin1(word)}), 10)
            .size();
    };
    // Imports count snippets whose titles differ by number, so none is taken as already present.
    // Their code shares one word, the marker followed by _marker, for found to look up.
    const auto import = [this](const QByteArray& marker, qint64 count) {
        QByteArray json = "[";
        for (qint64 i = 0; i < count; ++i)
            json += QByteArray(i ? "," : "") + R"({"title": ")" + marker + QByteArray::number(i) +
                    R"(", "code": "int )" + marker + R"(_marker;"})";
        const QString path = sandbox->home() + "/" + marker + ".json";
        write_bytes(path, json + "]");
        ::Session session = database->get_session();
        QCOMPARE(import_snippet_file(session, path, QString::fromStdString(import_time)).imported,
                 size_t(count));
    };
    // Asks over a connection of its own, so the answer comes from what is stored in the database.
    const auto whole = [this] {
        Connection check(database->database_path());
        return search_index_whole(check);
    };
    import("wombat", index_rows_per_transaction); // indexed at once
    // Exactly as many rows as one builder transaction takes are still indexed by the import
    // itself.
    QVERIFY(whole());
    // Ten is the cap in found, not the number of rows.
    QCOMPARE(found("wombat_marker"), size_t(10));
    import("wallaby", index_rows_per_transaction + 1);
    // One row past the limit hands the work to the builder, and the index must no longer count as
    // whole.
    QVERIFY(!whole());
    // Not even a part of the large import is in the index yet.
    QCOMPARE(found("wallaby_marker"), size_t(0));
    import("quokka", 2);
    // Two rows are far below the limit, but finishing them must not mark the index as whole while
    // the earlier rows are still missing.
    QVERIFY(!whole());
    QCOMPARE(found("quokka_marker"), size_t(0));

    Connection builder(database->database_path());
    // Plays the part of the builder in the same thread, so the index can be checked as soon as the
    // call returns.
    build_search_index(builder);
    QVERIFY(whole());
    QCOMPARE(found("wombat_marker"), size_t(10));
    QCOMPARE(found("wallaby_marker"), size_t(10));
    // Below the cap, so this count is exact: both rows were added, and neither twice.
    QCOMPARE(found("quokka_marker"), size_t(2));
    // Confirms that index and table agree once import and builder have both written to the index.
    builder.execute("INSERT INTO user_snippets_words(user_snippets_words, rank) "
                    "VALUES ('integrity-check', 1)");
}

// Nothing here needs a GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestSnippetImport)
#include "tst_snippet_import.moc"
