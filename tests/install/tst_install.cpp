// The installed form: `cmake --install` puts the program in <prefix>/bin and its data in
// <prefix>/share/tovi, and the installed program reads its data from there.
#include "database/sqlite.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void installed_program_reads_its_share_folder();
};

void TestInstall::installed_program_reads_its_share_folder()
{
    QTemporaryDir prefix;
    QProcess install;
    install.start(TOVI_CMAKE_COMMAND, {"--install", TOVI_BUILD_DIR, "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QCOMPARE(install.exitCode(), 0);

    const QString data = prefix.path() + "/share/tovi";
    for (const char* file : {"/bin/tovi", "/share/tovi/language_cheatsheet.json",
                             "/share/tovi/queries_snippets.json", "/share/tovi/glossary.json",
                             "/share/tovi/tovi/resources/style.qss"})
        QVERIFY2(QFileInfo::exists(prefix.path() + file), file);

    // A glossary that exists only in the installed data shows where the program looked.
    QFile glossary(data + "/glossary.json");
    QVERIFY(glossary.open(QIODevice::WriteOnly | QIODevice::Truncate));
    glossary.write(R"([{"term": "Installed", "definition": "Read from share/tovi."}])");
    glossary.close();

    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(prefix.path() + "/bin/tovi", {});
    QVERIFY(program.waitForStarted());

    const QString database = home.path() + "/.local/share/tovi/tovi.db";
    const auto stored_terms = [&]() -> QStringList {
        if (!QFileInfo::exists(database))
            return {};
        try {
            Connection connection(database);
            Statement& statement = connection.statement("SELECT term FROM glossary_terms");
            QStringList terms;
            while (statement.step())
                terms << *statement.column_text(0);
            return terms;
        } catch (const DatabaseError&) {
            return {}; // not created yet
        }
    };
    QTRY_COMPARE_WITH_TIMEOUT(stored_terms(), QStringList{"Installed"}, 20000);
    QVERIFY(program.state() == QProcess::Running); // seeded, styled, window up: still running
    program.kill();
    program.waitForFinished();
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString());
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
