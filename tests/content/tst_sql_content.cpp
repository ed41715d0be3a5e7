// Runs the SQL that ships: every SQL query snippet and every SQL tutorial in SQLite against the
// shop fixture, and the tutorials' PostgreSQL blocks on a real PostgreSQL server.

#include "content/content_support.h"
#include "database/sqlite.h"
#include "support/test_support.h"
#include "utils/resource_utils.h"

#include <QDir>
#include <QtTest>

namespace {

// Commands for run_checker() that run the checkers kept next to this file, with the fixture.
const QString sql_checker = "python3 '%1' '%2' \"$@\""; // check_sql.py
// check_postgresql.py needs python3-psycopg2, which Debian installs for its own interpreter.
const QString postgresql_checker = "/usr/bin/python3 '%1' '%2' \"$@\"";
const int postgresql_unavailable = 77; // check_postgresql.py's exit status when it cannot run

// A tutorial of the checker's own, run beside the shipped ones: proves that a PostgreSQL block
// that fails or finds nothing is reported, and that an SQLite block is run but not counted.
const CodeBlock probe{"checker probe",
                      "sql",
                      {},
                      "-- block 0\n"
                      "SELECT strftime('%Y', created_at) FROM orders;\n"
                      "-- block 1 postgresql\n"
                      "SELECT id FROM orders WHERE total < 0;\n"
                      "-- block 2 postgresql\n"
                      "SELECT date_trunc('month', name) FROM users;\n"};

// The detail lines that follow `where`'s failure line, trimmed, taken out of `failures`.
QStringList take_details(QStringList& failures, const QString& where)
{
    QStringList details;
    const qsizetype at = failures.indexOf("FAILED " + where);
    if (at < 0)
        return details;
    failures.removeAt(at);
    while (at < failures.size() && failures[at].startsWith(' '))
        details << failures.takeAt(at).trimmed();
    return details;
}

} // namespace

class TestSqlContent : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sql_snippets_run_against_the_fixture();
    void sql_tutorials_run_against_the_fixture();
    void postgresql_blocks_run_on_postgresql();

private:
    QList<Element> tutorials;
    QList<Element> queries;
    QDir content_dir; // found like the seed files, as QFINDTESTDATA may not find it
};

void TestSqlContent::initTestCase()
{
    tutorials = read_seed("language_cheatsheet.json");
    queries = read_seed("queries_snippets.json");
    content_dir.setPath(get_resource_path("tests/content"));
    QVERIFY(content_dir.exists("sql_fixture.sql"));
}

void TestSqlContent::sql_snippets_run_against_the_fixture()
{
    const QByteArray fixture = read_file(content_dir.filePath("sql_fixture.sql"));
    QVERIFY(!fixture.isEmpty());
    int run = 0;
    for (const Element& query : queries) {
        if (query["category"] != "SQL")
            continue;
        Connection database(":memory:"); // a fresh database for each, so DDL and DML are fine
        database.execute(fixture.constData());
        try {
            database.execute(query["code_example"].toUtf8().constData());
        } catch (const DatabaseError& error) {
            QFAIL(qPrintable(query["description"] + ": " + error.what()));
        }
        ++run;
    }
    QVERIFY(run >= 20);
}

void TestSqlContent::sql_tutorials_run_against_the_fixture()
{
    // One database per tutorial: its blocks run in reading order, so a block may use a table or
    // view that an earlier one created.
    QList<CodeBlock> checked;
    int blocks = 0;
    int skipped = 0;
    for (const Element& tutorial : tutorials) {
        if (tutorial["language"] != "SQL")
            continue;
        CodeBlock runnable{"SQL/" + tutorial["topic"], "sql", {}, {}};
        for (const CodeBlock& block : fenced_blocks(tutorial)) {
            if (block.language != "sql")
                continue;
            ++blocks;
            if (block.marker.isEmpty())
                runnable.code += block.code;
            else
                ++skipped;
        }
        QVERIFY2(!runnable.code.isEmpty(), qPrintable(runnable.where));
        checked << runnable;
    }
    QVERIFY2(skipped * 3 < blocks, "most SQL blocks must run in SQLite");
    const QString script = sql_checker.arg(content_dir.filePath("check_sql.py"),
                                           content_dir.filePath("sql_fixture.sql"));
    const QStringList failures = failures_of(script, checked, ".sql");
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

void TestSqlContent::postgresql_blocks_run_on_postgresql()
{
    // Each tutorial that has PostgreSQL blocks runs whole, as a reader on PostgreSQL would run
    // it: every SQL block in order (fragments aside), each under a header with its number and
    // marker, so that a block meets what the earlier ones created.
    QList<CodeBlock> checked{probe};
    int marked = 0;
    for (const Element& tutorial : tutorials) {
        if (tutorial["language"] != "SQL")
            continue;
        CodeBlock runnable{"SQL/" + tutorial["topic"], "sql", {}, {}};
        int number = 0;
        int here = 0;
        for (const CodeBlock& block : fenced_blocks(tutorial)) {
            if (block.language != "sql")
                continue;
            const bool postgresql = block.marker == "postgresql";
            if (postgresql || block.marker.isEmpty())
                runnable.code += QStringLiteral("-- block %1%2\n")
                                     .arg(number)
                                     .arg(postgresql ? " postgresql" : "") +
                                 block.code;
            ++number;
            here += postgresql;
        }
        if (here > 0)
            checked << runnable;
        marked += here;
    }
    QVERIFY(marked > 0);

    const CheckerResult result =
        run_checker(postgresql_checker.arg(content_dir.filePath("check_postgresql.py"),
                                           content_dir.filePath("sql_fixture.sql")),
                    checked, ".sql");
    if (result.exit_code == postgresql_unavailable)
        QSKIP(qPrintable(result.failures.join(' ')));
    QStringList failures = result.failures;
    const QStringList probed = take_details(failures, probe.where);
    QCOMPARE(probed.size(), 2);
    QVERIFY2(probed[0].startsWith("block 1: no rows: SELECT id FROM orders"),
             qPrintable(probed[0]));
    QVERIFY2(probed[1].startsWith("block 2: ") && probed[1].contains("date_trunc"),
             qPrintable(probed[1]));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

QTEST_GUILESS_MAIN(TestSqlContent)
#include "tst_sql_content.moc"
