// The Debian package: built once from this build tree with CPack, then checked as a user gets
// it: its control fields, its desktop entry, icons and AppStream metadata, lintian's verdict, and
// the unpacked program creating and seeding its database from the package's own data.
#include "database/sqlite.h"
#include "support/test_support.h"
#include "utils/json.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <array>
#include <optional>

namespace {

const QString app_id = QStringLiteral("dev.tovi_workshop.Tovi");

struct Outcome {
    int exit_code = -1;
    QString output; // standard output and standard error, interleaved
};

Outcome run(const QString& program, const QStringList& arguments, int timeout_ms = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeout_ms) || process.exitStatus() != QProcess::NormalExit)
        return {-1, program + " did not finish: " + process.errorString()};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

qsizetype seed_records(const QString& path)
{
    const QByteArray bytes = read_file(path);
    const JsonValue document = parse_json(std::string_view(bytes.constData(), bytes.size()));
    return static_cast<qsizetype>(std::get<JsonArray>(document.data).size());
}

// Rows of the three reference tables, or nothing while the database or its tables are missing
// or locked by the program's own seeding.
std::optional<std::array<qsizetype, 3>> reference_rows(const QString& database)
{
    if (!QFileInfo::exists(database))
        return std::nullopt;
    try {
        Connection connection(database);
        Statement& statement = connection.statement(
            "SELECT (SELECT count(*) FROM language_tutorials), (SELECT count(*) FROM "
            "query_snippets), (SELECT count(*) FROM glossary_terms)");
        statement.step();
        return std::array<qsizetype, 3>{statement.column_int(0), statement.column_int(1),
                                        statement.column_int(2)};
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void control_fields();
    void desktop_files_validate_data();
    void desktop_files_validate();
    void entry_icon_and_metadata_agree();
    void packaged_program_seeds_its_database();
    void lintian_finds_no_error();

private:
    QString usr(const QString& relative) const { return root.path() + "/usr/" + relative; }
    QString control_field(const char* name) const;

    QTemporaryDir package_dir;
    QTemporaryDir root;
    QString package;
};

void TestPackage::initTestCase()
{
    QVERIFY(package_dir.isValid() && root.isValid());
    const Outcome packed =
        run(TOVI_CPACK_COMMAND,
            {"--config", TOVI_BUILD_DIR "/CPackConfig.cmake", "-B", package_dir.path()}, 600000);
    QVERIFY2(packed.exit_code == 0, qPrintable(packed.output));
    const QStringList debs = QDir(package_dir.path()).entryList({"*.deb"}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    package = package_dir.filePath(debs.first());
    const Outcome unpacked = run("dpkg", {"-x", package, root.path()});
    QVERIFY2(unpacked.exit_code == 0, qPrintable(unpacked.output));
}

QString TestPackage::control_field(const char* name) const
{
    return run("dpkg-deb", {"--field", package, name}).output.trimmed();
}

void TestPackage::control_fields()
{
    QCOMPARE(control_field("Package"), QString("tovi"));
    QCOMPARE(control_field("Version"), QString(TOVI_VERSION));
    const Outcome changelog = run("gzip", {"-dc", usr("share/doc/tovi/changelog.gz")});
    QVERIFY2(changelog.output.startsWith("tovi (" TOVI_VERSION ") "), qPrintable(changelog.output));
    QCOMPARE(QFileInfo(package).fileName(),
             "tovi_" TOVI_VERSION "_" + control_field("Architecture") + ".deb");
    // dpkg-shlibdeps found the libraries the program links; the fonts and the SVG plugin (loaded
    // at run time, so no linker sees them) are added by hand.
    const QStringList depends =
        control_field("Depends").split(QRegularExpression(",\\s*"), Qt::SkipEmptyParts);
    for (const char* needed :
         {"libqt6widgets6", "libqt6gui6", "libsqlite3-0", "libc6", "libsource-highlight4v5",
          "libcmark-gfm0.29.0.gfm.6", "fonts-noto-color-emoji", "fonts-firacode", "libqt6svg6"}) {
        const bool listed = std::any_of(depends.begin(), depends.end(), [&](const QString& entry) {
            return entry.section(' ', 0, 0) == QLatin1String(needed);
        });
        QVERIFY2(listed, qPrintable(QString(needed) + " missing from " + depends.join(", ")));
    }
}

void TestPackage::desktop_files_validate_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file");

    QTest::newRow("desktop entry") << TOVI_DESKTOP_FILE_VALIDATE << QStringList()
                                   << "share/applications/" + app_id + ".desktop";
    QTest::newRow("AppStream metadata") << TOVI_APPSTREAMCLI << QStringList{"validate", "--no-net"}
                                        << "share/metainfo/" + app_id + ".metainfo.xml";
}

void TestPackage::desktop_files_validate()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, options);
    QFETCH(QString, file);

    QVERIFY2(QFileInfo::exists(usr(file)), qPrintable(file));
    const Outcome checked = run(validator, options << usr(file));
    QVERIFY2(checked.exit_code == 0, qPrintable(checked.output));
}

void TestPackage::entry_icon_and_metadata_agree()
{
    // The menu shows the icon the entry names, from the hicolor theme the package fills.
    const QString entry =
        QString::fromUtf8(read_file(usr("share/applications/" + app_id + ".desktop")));
    const QRegularExpressionMatch icon =
        QRegularExpression("^Icon=(.+)$", QRegularExpression::MultilineOption).match(entry);
    QVERIFY(icon.hasMatch());
    const QString theme = usr("share/icons/hicolor/");
    QVERIFY(QFileInfo::exists(theme + "scalable/apps/" + icon.captured(1) + ".svg"));
    QVERIFY(QFileInfo::exists(theme + "48x48/apps/" + icon.captured(1) + ".png"));
    for (const QString& folder : QDir(theme).entryList({"*x*"}, QDir::Dirs)) {
        const QImage image(theme + folder + "/apps/" + icon.captured(1) + ".png");
        QVERIFY2(!image.isNull(), qPrintable(folder));
        QCOMPARE(QString("%1x%2").arg(image.width()).arg(image.height()), folder);
    }

    // The metadata launches that entry, describes this release and shows screenshots that
    // the repository holds.
    QXmlStreamReader metadata(read_file(usr("share/metainfo/" + app_id + ".metainfo.xml")));
    QStringList launchables, releases, images;
    while (!metadata.atEnd()) {
        if (metadata.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (metadata.name() == QLatin1String("launchable"))
            launchables << metadata.readElementText();
        else if (metadata.name() == QLatin1String("release"))
            releases << metadata.attributes().value("version").toString();
        else if (metadata.name() == QLatin1String("image"))
            images << metadata.readElementText();
    }
    QVERIFY2(!metadata.hasError(), qPrintable(metadata.errorString()));
    QCOMPARE(launchables, QStringList{app_id + ".desktop"});
    QVERIFY(!releases.isEmpty());
    QCOMPARE(releases.first(), QString(TOVI_VERSION));
    QVERIFY(!images.isEmpty());
    for (const QString& url : images) {
        const QString in_repository = url.section("/main/", 1);
        QVERIFY2(url.startsWith("https://") && !in_repository.isEmpty() &&
                     QFileInfo::exists(TOVI_SOURCE_DIR "/" + in_repository),
                 qPrintable(url));
    }
}

void TestPackage::packaged_program_seeds_its_database()
{
    const std::array<qsizetype, 3> shipped = {
        seed_records(usr("share/tovi/language_cheatsheet.json")),
        seed_records(usr("share/tovi/queries_snippets.json")),
        seed_records(usr("share/tovi/glossary.json"))};
    QTemporaryDir home;
    QProcess program;
    start_offscreen(program, usr("bin/tovi"), home.path());
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    const QString database = home.path() + "/.local/share/tovi/tovi.db";
    QTRY_VERIFY_WITH_TIMEOUT(reference_rows(database) == shipped, 30000);
    QTest::qWait(500); // the window is up and stays up
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString());
}

void TestPackage::lintian_finds_no_error()
{
    const Outcome lint = run(TOVI_LINTIAN, {"--fail-on", "error", package}, 600000);
    if (!lint.output.isEmpty())
        qInfo().noquote() << lint.output.trimmed();
    QVERIFY2(lint.exit_code == 0, qPrintable(lint.output));
    QVERIFY2(!lint.output.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)),
             qPrintable(lint.output));
    // Every warning kept is explained beside the package's checks in docs/development.md.
    const QString notes = QString::fromUtf8(read_file(TOVI_SOURCE_DIR "/docs/development.md"));
    QRegularExpressionMatchIterator warnings =
        QRegularExpression("^W: \\S+: (\\S+)", QRegularExpression::MultilineOption)
            .globalMatch(lint.output);
    while (warnings.hasNext()) {
        const QString tag = warnings.next().captured(1);
        QVERIFY2(notes.contains('`' + tag + '`'),
                 qPrintable(tag + " is not noted in docs/development.md"));
    }
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
