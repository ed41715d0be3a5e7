// The Debian package: built once from this build tree with CPack, then checked as a user gets
// it: its control fields, its desktop entry, icons and AppStream metadata, its licence, lintian's
// verdict, and the unpacked program creating and seeding its database from the package's own
// data. Also checks that neither the package nor the pages and documents around it name an
// address that does not exist.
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

// Each note of a checker's output (`pattern` captures its tag) that docs/development.md does not
// explain beside the package's checks.
QStringList unexplained(const QString& output, const QString& pattern)
{
    const QString notes = QString::fromUtf8(read_file(TOVI_SOURCE_DIR "/docs/development.md"));
    QStringList missing;
    QRegularExpressionMatchIterator found =
        QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(output);
    while (found.hasNext()) {
        const QString tag = found.next().captured(1);
        if (!notes.contains('`' + tag + '`'))
            missing << tag + " is not noted in docs/development.md";
    }
    return missing;
}

// The only addresses the package and its documents may name: the GPL's own, the Debian
// copyright format's and the SVG namespace. Tovi has no e-mail address or web site yet.
const QStringList real_addresses{
    "https://www.gnu.org/licenses/",
    "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
    "http://www.w3.org/2000/svg"};

QStringList addresses_in(const QString& text)
{
    static const QRegularExpression address(
        "\\b[a-z][a-z0-9+.-]*://[^\\s<>\"'`()\\[\\]]*[^\\s<>\"'`()\\[\\].,;:]"
        "|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}"
        "|\\bwww\\.[A-Za-z0-9-]+\\.[A-Za-z]{2,}[^\\s<>\"'`()]*");
    QStringList found;
    QRegularExpressionMatchIterator matches = address.globalMatch(text);
    while (matches.hasNext())
        found << matches.next().captured();
    return found;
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
    void licence_is_stated_everywhere();
    void no_invented_address_data();
    void no_invented_address();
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
    // No address is invented for the maintainer; lintian is told so by the package's override.
    QCOMPARE(control_field("Maintainer"), QString("Tovi contributors"));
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
    QTest::newRow("AppStream metadata")
        << TOVI_APPSTREAMCLI << QStringList{"validate", "--no-net", "--strict", "--pedantic"}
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
    // Even a pedantic note of the AppStream validator is explained in docs/development.md.
    const QStringList missing = unexplained(checked.output, "^[EWIP]: \\S+: (\\S+)");
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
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

    // The metadata launches that entry, describes this release and states the licence.
    QXmlStreamReader metadata(read_file(usr("share/metainfo/" + app_id + ".metainfo.xml")));
    QStringList launchables, releases, licences;
    while (!metadata.atEnd()) {
        if (metadata.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (metadata.name() == QLatin1String("launchable"))
            launchables << metadata.readElementText();
        else if (metadata.name() == QLatin1String("release"))
            releases << metadata.attributes().value("version").toString();
        else if (metadata.name() == QLatin1String("project_license"))
            licences << metadata.readElementText();
    }
    QVERIFY2(!metadata.hasError(), qPrintable(metadata.errorString()));
    QCOMPARE(launchables, QStringList{app_id + ".desktop"});
    QVERIFY(!releases.isEmpty());
    QCOMPARE(releases.first(), QString(TOVI_VERSION));
    QCOMPARE(licences, QStringList{"GPL-3.0-or-later"});
}

void TestPackage::licence_is_stated_everywhere()
{
    // The copyright file in Debian's machine-readable form: every file under GPL-3+ but the
    // AppStream metadata (CC0, as AppStream asks), each licence named in a Files paragraph
    // spelled out in a License paragraph that points to Debian's copy of its text.
    const QString copyright = QString::fromUtf8(read_file(usr("share/doc/tovi/copyright")));
    const QStringList paragraphs = copyright.split("\n\n", Qt::SkipEmptyParts);
    QVERIFY(paragraphs.first().startsWith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    QMap<QString, QString> file_licences, licence_texts;
    for (const QString& paragraph : paragraphs) {
        const QString licence =
            QRegularExpression("^License: (\\S+)", QRegularExpression::MultilineOption)
                .match(paragraph)
                .captured(1);
        if (paragraph.startsWith("Files: "))
            file_licences[paragraph.section('\n', 0, 0).mid(7)] = licence;
        else if (paragraph.startsWith("License: "))
            licence_texts[licence] = paragraph;
    }
    QCOMPARE(file_licences,
             (QMap<QString, QString>{{"*", "GPL-3+"},
                                     {"packaging/" + app_id + ".metainfo.xml", "CC0-1.0"}}));
    QCOMPARE(licence_texts.keys(), QStringList({"CC0-1.0", "GPL-3+"}));
    QVERIFY(licence_texts["GPL-3+"].contains("either version 3 of the License, or\n (at your "
                                             "option) any later version."));
    for (const QString& licence : {QString("GPL-3"), QString("CC0-1.0")})
        QVERIFY2(copyright.contains("\"/usr/share/common-licenses/" + licence + '"'),
                 qPrintable(licence));

    // The repository carries the licence's own text, and the README says how Tovi is licensed.
    const QByteArray text = read_file(TOVI_SOURCE_DIR "/LICENSE");
    QVERIFY(text.startsWith("                    GNU GENERAL PUBLIC LICENSE\n"
                            "                       Version 3, 29 June 2007\n"));
    if (QFileInfo::exists("/usr/share/common-licenses/GPL-3"))
        QVERIFY(text == read_file("/usr/share/common-licenses/GPL-3"));
    const QString readme = QString::fromUtf8(read_file(TOVI_SOURCE_DIR "/README.md"));
    const QString licence_section = readme.section("\n## Licence\n", 1).section("\n## ", 0, 0);
    QVERIFY2(licence_section.contains("GPL-3.0-or-later") &&
                 licence_section.contains("[LICENSE](LICENSE)"),
             qPrintable(licence_section));
}

void TestPackage::no_invented_address_data()
{
    QTest::addColumn<QString>("text");

    const QString source = TOVI_SOURCE_DIR "/";
    QStringList files{"README.md", "CODING_GUIDELINES.md", "tovi/ui/pages/about_page.cpp"};
    for (const QString& folder : {QString("packaging"), QString("docs")})
        for (const QString& name : QDir(source + folder).entryList(QDir::Files))
            files << folder + '/' + name;
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << QString::fromUtf8(read_file(source + file));
    QTest::newRow("package control") << run("dpkg-deb", {"--field", package}).output;
    QTest::newRow("packaged manual page")
        << run("gzip", {"-dc", usr("share/man/man1/tovi.1.gz")}).output;
}

void TestPackage::no_invented_address()
{
    QFETCH(QString, text);
    QVERIFY(!text.isEmpty());
    for (const QString& address : addresses_in(text))
        QVERIFY2(real_addresses.contains(address), qPrintable(address + " is not a real address"));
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
    const QStringList missing = unexplained(lint.output, "^W: \\S+: (\\S+)");
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
