// The installed program: `cmake --install` puts it in <prefix>/bin and its data in
// <prefix>/share/tovi, the program reads its data from there, and start-up survives missing or
// broken data files.
#include "database/sqlite.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

// Returns -1 while the file is missing or the query throws, which keeps "not readable yet" apart
// from a table that exists and is empty, counted as 0.
qint64 count_rows(const QString& database, const char* table)
{
    // A missing file ends here, before a Connection is made on a path the program has yet to
    // create.
    if (!QFileInfo::exists(database))
        return -1;
    try {
        Connection connection(database);
        // SQL cannot bind a table name as a parameter, so it is joined into the text; callers pass
        // fixed literals.
        Statement& statement = connection.statement(std::string("SELECT count(*) FROM ") + table);
        statement.step();
        return statement.column_int(0);
    } catch (const DatabaseError&) {
        return -1; // not created yet
    }
}

// Replaces the whole file. A failure ends the test process through qFatal, because QVERIFY in a
// helper would only return from the helper and let the test carry on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void installed_program_starts_data();
    void installed_program_starts();
};

void TestInstall::installed_program_starts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("line_prefix"); // empty: nothing written
    QTest::addColumn<qint64>("tutorials");    // -1: the shipped rows, however many
    QTest::addColumn<qint64>("terms");

    QTest::newRow("installed data") << "one-term glossary"
                                    << "" << -1ll << 1ll;
    QTest::newRow("nothing installed") << "remove data"
                                       << "" << 96ll << 0ll;
    QTest::newRow("data folder missing, checkout not read") << "remove data folder"
                                                            << "" << 96ll << 0ll;
    QTest::newRow("unreadable template") << "template is a folder"
                                         << "Style loading error: " << -1ll << -1ll;
    // The glossary file stays intact here, yet its table is expected to be empty too. The expected
    // 0 still requires both tables to exist, since a missing one counts as -1.
    QTest::newRow("seeding fails") << "tutorial lacks content"
                                   << "Database error: " << 0ll << 0ll;
}

void TestInstall::installed_program_starts()
{
    QFETCH(QString, change);
    QFETCH(QString, line_prefix);
    QFETCH(qint64, tutorials);
    QFETCH(qint64, terms);

    QTemporaryDir prefix;
    QProcess install;
    // Each row installs into its own temporary prefix, so one row's damage to the data cannot
    // reach the next.
    install.start(TOVI_CMAKE_COMMAND, {"--install", TOVI_BUILD_DIR, "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QCOMPARE(install.exitCode(), 0);
    for (const char* file :
         {"/bin/tovi", "/share/tovi/language_cheatsheet.json", "/share/tovi/queries_snippets.json",
          "/share/tovi/glossary.json", "/share/tovi/tovi/resources/style.qss",
          "/share/tovi/tovi/resources/highlight/lang.map"})
        QVERIFY2(QFileInfo::exists(prefix.path() + file), file);

    // Each change exists only in the installed data, so the outcome shows where the program looked.
    const QString data = prefix.path() + "/share/tovi";
    if (change == "one-term glossary") {
        write(data + "/glossary.json",
              R"([{"term": "Installed", "definition": "Read from share/tovi."}])");
    } else if (change == "remove data") {
        for (const char* file : {"/language_cheatsheet.json", "/queries_snippets.json",
                                 "/glossary.json", "/tovi/resources/style.qss"})
            QVERIFY(QFile::remove(data + file));
    } else if (change == "remove data folder") {
        QVERIFY(QDir(data).removeRecursively());
    } else if (change == "template is a folder") {
        // The file has to go first: mkpath cannot create a folder under a name that a file holds.
        QVERIFY(QFile::remove(data + "/tovi/resources/style.qss"));
        QVERIFY(QDir().mkpath(data + "/tovi/resources/style.qss"));
    } else if (change == "tutorial lacks content") {
        write(data + "/language_cheatsheet.json", R"([{"language": "Go", "topic": "Loops"}])");
    }

    // A fresh home for each row, so no database from an earlier row can satisfy the counts.
    QTemporaryDir home;
    QProcess program;
    start_offscreen(program, prefix.path() + "/bin/tovi", home.path());
    QVERIFY(program.waitForStarted());

    const QString database = home.path() + "/.local/share/tovi/tovi.db";
    QString output;
    // Polled repeatedly, so it appends to output: each read drains the process's buffer, and text
    // not kept would be lost.
    const auto settled = [&] {
        output += QString::fromUtf8(program.readAllStandardOutput());
        // With -1 expected, 40 rows pass, while 0 or an unreadable -1 keep the wait going. With 0
        // expected, -1 fails as well, so the table must have been created.
        const auto as_expected = [](qint64 rows, qint64 expected) {
            return expected < 0 ? rows > 0 : rows == expected;
        };
        return as_expected(count_rows(database, "language_tutorials"), tutorials) &&
               as_expected(count_rows(database, "glossary_terms"), terms) &&
               (line_prefix.isEmpty() || output.contains('\n'));
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
    QTest::qWait(500); // past seeding and styling: the window is up and the program keeps running
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    // Collects what was printed after the last poll, so a late extra line still fails the checks
    // below.
    output += QString::fromUtf8(program.readAllStandardOutput());

    if (line_prefix.isEmpty()) {
        QCOMPARE(output, QString());
    } else {
        // One newline means exactly one complete message, so a repeated or second error fails even
        // if the first has the right prefix.
        QCOMPARE(output.count('\n'), 1);
        QVERIFY2(output.startsWith(line_prefix), qPrintable(output));
    }
}

// No GUI application is needed in this process, as the window belongs to the child process.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
