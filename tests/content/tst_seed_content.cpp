// Checks the reference content that ships in the three seed files: shape, coverage, Markdown
// that renders completely, and code that passes its language's own toolchain.

#include "database/manager.h"
#include "database/sqlite.h"
#include "support/test_support.h"
#include "utils/json.h"
#include "utils/resource_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace {

using Element = QMap<QString, QString>;

const QStringList languages{"Python", "Javascript", "Typescript", "SQL",  "HTML", "Rust",
                            "Julia",  "C",          "Bash",       "Git",  "Go",   "Kotlin",
                            "Swift",  "PHP",        "Ruby",       "Scala"};
const QStringList required_topics{"Basics", "Variables",    "Functions",
                                  "Loops",  "Conditionals", "Data Structures"};
// The query page's category-to-lexer table.
const QMap<QString, QString> category_lexers{
    {"SQL", "sql"},           {"Cypher", "cypher"},     {"GraphQL", "graphql"},
    {"MongoDB", "js"},        {"Redis", "redis"},       {"Python", "python"},
    {"Django ORM", "python"}, {"SQLAlchemy", "python"}, {"C# Entity Framework", "csharp"},
    {"Rust", "rust"},         {"Kusto", "kusto"}};
const QStringList function_types{"Select",      "Filter", "Insert",    "Update",   "Delete",
                                 "Upsert",      "Join",   "Aggregate", "Sort",     "Pagination",
                                 "Transaction", "Index",  "Schema",    "Subquery", "Connection"};

// Reads a seed file as an array of objects whose values are all strings.
QList<Element> read_seed(const QString& name, QByteArray* raw = nullptr)
{
    const QByteArray bytes = read_file(get_resource_path(name));
    if (raw)
        *raw = bytes;
    const JsonValue document = parse_json(std::string_view(bytes.constData(), bytes.size()));
    QList<Element> elements;
    for (const JsonValue& value : std::get<JsonArray>(document.data)) {
        Element element;
        for (const auto& [key, field] : std::get<JsonObject>(value.data))
            element[QString::fromStdString(key)] =
                QString::fromStdString(std::get<std::string>(field.data));
        elements << element;
    }
    return elements;
}

struct CodeBlock {
    QString where;    // for failure messages
    QString language; // the highlighter name, first word of the info string
    // The second word: "fragment" for code that the toolchain in CI cannot check on its own
    // (incomplete, or newer than that toolchain), or "postgresql" for SQL that only PostgreSQL
    // runs. Both are left out of the toolchain checks.
    QString marker;
    QString code;
};

// Commands for failures_of() that run the checkers kept next to this file.
const QString sql_checker = "python3 '%1' '%2' \"$@\""; // check_sql.py, the fixture
const QString graphql_checker = "node '%1' \"$@\"";     // check_graphql.js

// Fenced blocks at column 0, as the tutorials write them.
QList<CodeBlock> fenced_blocks(const Element& tutorial)
{
    QList<CodeBlock> blocks;
    const QStringList lines = tutorial["content"].split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith("```"))
            continue;
        const QStringList info = lines[i].mid(3).split(' ', Qt::SkipEmptyParts);
        CodeBlock block{tutorial["language"] + "/" + tutorial["topic"] + " line " +
                            QString::number(i + 1),
                        info.value(0),
                        info.value(1),
                        {}};
        QStringList code;
        for (++i; i < lines.size() && lines[i] != "```"; ++i)
            code << lines[i];
        block.code = code.join('\n') + '\n';
        blocks << block;
    }
    return blocks;
}

QString render_gfm(const QString& markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("table"));
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), static_cast<size_t>(utf8.size()));
    cmark_node* document = cmark_parser_finish(parser);
    char* html =
        cmark_render_html(document, CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser));
    const QString result = QString::fromUtf8(html);
    free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return result;
}

// Runs `script` under bash with one file per block as its arguments; the script prints the
// path of every file that fails, optionally followed by indented detail lines.
QStringList failures_of(const QString& script, const QList<CodeBlock>& blocks,
                        const QString& suffix)
{
    QTemporaryDir folder;
    QStringList files;
    QMap<QString, QString> where;
    for (const CodeBlock& block : blocks) {
        const QString path =
            folder.filePath(QStringLiteral("block%1%2").arg(files.size()).arg(suffix));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(block.code.toUtf8());
        files << path;
        where[path] = block.where;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice()); // a checker must never wait for input
    process.start("bash", QStringList{"-c", script, "bash"} + files);
    if (!process.waitForFinished(600000))
        return {"checker did not finish: " + script};
    QStringList failures;
    for (const QString& line :
         QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        failures << (where.contains(line) ? "FAILED " + where[line] : line);
    if (process.exitCode() != 0 && failures.isEmpty())
        failures << "checker failed: " + QString::fromUtf8(process.readAllStandardError());
    return failures;
}

QString typescript_module()
{
    const QString tsc = QFileInfo(QStandardPaths::findExecutable("tsc")).canonicalFilePath();
    return QFileInfo(tsc).absolutePath() + "/../lib/typescript.js";
}

} // namespace

class TestSeedContent : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void files_are_well_formed();
    void tutorials_cover_every_language();
    void query_snippets_cover_every_category();
    void glossary_is_large_and_unique();
    void seeding_stores_every_record();
    void markdown_renders_completely();
    void code_blocks_name_a_highlighter();
    void code_passes_its_toolchain_data();
    void code_passes_its_toolchain();
    void sql_snippets_run_against_the_fixture();
    void sql_tutorials_run_against_the_fixture();

private:
    QList<Element> tutorials;
    QList<Element> queries;
    QList<Element> terms;
    QByteArray queries_raw;
    QByteArray terms_raw;
    // This folder in the source tree, found like the seed files: QFINDTESTDATA cannot find it
    // when a compiler cache has made the source path relative.
    QDir content_dir;
};

void TestSeedContent::initTestCase()
{
    tutorials = read_seed("language_cheatsheet.json");
    queries = read_seed("queries_snippets.json", &queries_raw);
    terms = read_seed("glossary.json", &terms_raw);
    content_dir.setPath(get_resource_path("tests/content"));
    QVERIFY(content_dir.exists("sql_fixture.sql"));
}

void TestSeedContent::files_are_well_formed()
{
    for (const Element& tutorial : tutorials)
        QCOMPARE(tutorial.keys(), QStringList({"content", "language", "topic"}));
    for (const Element& query : queries)
        QCOMPARE(query.keys(),
                 QStringList({"category", "code_example", "description", "function_type"}));
    for (const Element& term : terms) {
        QVERIFY(term.contains("term") && term.contains("definition"));
        QVERIFY(term.size() <= 3);
    }
    // Read in the platform's default encoding, so they must be ASCII to read alike everywhere.
    for (const QByteArray* raw : {&queries_raw, &terms_raw})
        for (char c : *raw)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80,
                     "non-ASCII byte in a system-encoded seed file");
}

void TestSeedContent::tutorials_cover_every_language()
{
    QVERIFY(tutorials.size() >= 160);
    QMap<QString, QStringList> topics;
    for (const Element& tutorial : tutorials) {
        QVERIFY2(languages.contains(tutorial["language"]), qPrintable(tutorial["language"]));
        QVERIFY2(!topics[tutorial["language"]].contains(tutorial["topic"]),
                 qPrintable(tutorial["topic"]));
        topics[tutorial["language"]] << tutorial["topic"];
        const QString content = tutorial["content"];
        QVERIFY2(content.startsWith("# " + tutorial["language"] + " " + tutorial["topic"] + "\n"),
                 qPrintable(content.left(60)));
        const qsizetype lines = content.trimmed().count('\n') + 1;
        QVERIFY2(lines >= 30 && lines <= 120,
                 qPrintable(tutorial["language"] + "/" + tutorial["topic"]));
    }
    QCOMPARE(topics.keys().size(), languages.size());
    for (const QString& language : languages) {
        QVERIFY2(topics[language].size() >= 14, qPrintable(language));
        for (const QString& topic : required_topics)
            QVERIFY2(topics[language].contains(topic), qPrintable(language + "/" + topic));
    }
}

void TestSeedContent::query_snippets_cover_every_category()
{
    QMap<QString, int> per_category;
    for (const Element& query : queries) {
        QVERIFY2(category_lexers.contains(query["category"]), qPrintable(query["category"]));
        QVERIFY2(function_types.contains(query["function_type"]),
                 qPrintable(query["function_type"]));
        QVERIFY2(query["description"].endsWith('.'), qPrintable(query["description"]));
        QVERIFY(!query["code_example"].trimmed().isEmpty());
        ++per_category[query["category"]];
    }
    QCOMPARE(per_category.size(), category_lexers.size());
    for (auto it = per_category.cbegin(); it != per_category.cend(); ++it)
        QVERIFY2(it.value() >= 20, qPrintable(it.key()));
}

void TestSeedContent::glossary_is_large_and_unique()
{
    QVERIFY(terms.size() >= 300);
    QSet<QString> seen;
    int with_example = 0;
    for (const Element& term : terms) {
        const QString folded = term["term"].toLower();
        QVERIFY2(!seen.contains(folded), qPrintable(term["term"]));
        seen.insert(folded);
        QVERIFY(!term["definition"].isEmpty());
        with_example += !term.value("example").isEmpty();
        // Shown as HTML without escaping: markup characters would vanish or break the view.
        for (const QString& text : term)
            QVERIFY2(!text.contains(QRegularExpression("[<>&]")), qPrintable(term["term"]));
    }
    QVERIFY(with_example * 10 >= terms.size() * 8);
}

void TestSeedContent::seeding_stores_every_record()
{
    const QString shipped = resource_root();
    Sandbox sandbox;
    set_resource_root(shipped);
    DatabaseManager manager;
    StdoutCapture output;
    manager.seed_initial_data();
    QCOMPARE(output.lines(), QStringList());

    Session session = manager.get_session();
    QCOMPARE(session.count<LanguageTutorial>(), tutorials.size()); // no fallback was needed
    QCOMPARE(session.count<QuerySnippet>(), queries.size());
    QCOMPARE(session.count<GlossaryTerm>(), terms.size());
    const std::vector<LanguageTutorial> stored = session.all<LanguageTutorial>();
    QSet<QString> stored_languages;
    QMap<QString, QSet<QString>> topics;
    for (const LanguageTutorial& tutorial : stored) {
        stored_languages.insert(*tutorial.language);
        topics[*tutorial.topic].insert(*tutorial.language);
    }
    QCOMPARE(stored_languages, QSet<QString>(languages.cbegin(), languages.cend()));
    for (const QString& topic : required_topics)
        QCOMPARE(topics[topic].size(), languages.size());
    QCOMPARE(*stored.front().content, tutorials.front()["content"]);
}

void TestSeedContent::markdown_renders_completely()
{
    const QRegularExpression code_span("<pre[^>]*>.*?</pre>|<code>.*?</code>",
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression leftovers("```|\\*\\*|\\|\\s*-{3}|^#|\\]\\(|^\\s*\\|",
                                       QRegularExpression::MultilineOption);
    const QRegularExpression delimiter_row("^\\|?\\s*:?-{3,}:?\\s*(\\|\\s*:?-{3,}:?\\s*)*\\|?\\s*$",
                                           QRegularExpression::MultilineOption);
    for (const Element& tutorial : tutorials) {
        const QString where = tutorial["language"] + "/" + tutorial["topic"];
        const QString html = render_gfm(tutorial["content"]);
        QVERIFY2(html.startsWith("<h1>"), qPrintable(where));
        const QList<CodeBlock> blocks = fenced_blocks(tutorial);
        QVERIFY2(blocks.size() >= 2, qPrintable(where));
        QCOMPARE(html.count("<pre"), blocks.size());
        QString outside_code = tutorial["content"];
        outside_code.remove(
            QRegularExpression("^```.*?^```$", QRegularExpression::MultilineOption |
                                                   QRegularExpression::DotMatchesEverythingOption));
        QCOMPARE(html.count("<table>"), outside_code.count(delimiter_row));
        const QString text = QString(html).remove(code_span);
        const QRegularExpressionMatch leftover = leftovers.match(text);
        QVERIFY2(!leftover.hasMatch(),
                 qPrintable(where + ": " + text.mid(leftover.capturedStart() - 40, 100)));
    }
}

void TestSeedContent::code_blocks_name_a_highlighter()
{
    QStringList allowed = category_lexers.values();
    allowed << "text";
    for (const Element& tutorial : tutorials)
        for (const CodeBlock& block : fenced_blocks(tutorial)) {
            QVERIFY2(block.language == tutorial["language"].toLower() ||
                         allowed.contains(block.language),
                     qPrintable(block.where + ": " + block.language));
            QVERIFY2(block.marker.isEmpty() || block.marker == "fragment" ||
                         (block.marker == "postgresql" && block.language == "sql"),
                     qPrintable(block.where + ": " + block.marker));
        }
}

void TestSeedContent::code_passes_its_toolchain_data()
{
    QTest::addColumn<QStringList>("block_languages");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("script");

    const QString each = "for f; do %1 || echo \"$f\"; done";
    QTest::newRow("python") << QStringList{"python"}
                            << QStringList{"Python", "Django ORM", "SQLAlchemy"} << ".py"
                            << "python3 -c 'import sys\nfor p in sys.argv[1:]:\n"
                               "    try: compile(open(p, encoding=\"utf-8\").read(), p, \"exec\")\n"
                               "    except SyntaxError as e: print(p); print(\"  \", e)' \"$@\"";
    QTest::newRow("javascript") << QStringList{"javascript", "js"} << QStringList{"MongoDB"}
                                << ".mjs" << each.arg("node --check \"$f\" 2>/dev/null");
    QTest::newRow("typescript")
        << QStringList{"typescript"} << QStringList{} << ".ts"
        << "node -e '\n"
           "const ts = require(process.argv[1]), fs = require(\"fs\");\n"
           "for (const f of process.argv.slice(2)) {\n"
           "  const r = ts.transpileModule(fs.readFileSync(f, \"utf8\"), {reportDiagnostics: "
           "true,\n"
           "    compilerOptions: {target: ts.ScriptTarget.ES2022, module: "
           "ts.ModuleKind.ES2022}});\n"
           "  if (r.diagnostics.length) console.log(f); else fs.writeFileSync(f + \".mjs\", "
           "r.outputText);\n"
           "}' " +
               typescript_module() + " \"$@\" && " +
               each.arg("[ ! -f \"$f.mjs\" ] || node --check \"$f.mjs\" 2>/dev/null");
    QTest::newRow("c") << QStringList{"c"} << QStringList{} << ".c"
                       << each.arg(
                              "gcc -std=c17 -fsyntax-only -Werror=implicit-function-declaration "
                              "-x c \"$f\" 2>/dev/null");
    QTest::newRow("shell") << QStringList{"bash", "git"} << QStringList{} << ".sh"
                           << each.arg("bash -n \"$f\" 2>/dev/null");
    // graphql-js, the reference implementation: the Schema snippets make up one schema, and
    // every operation and its example variables must be valid against it.
    QTest::newRow("graphql") << QStringList{} << QStringList{"GraphQL"} << ".graphql"
                             << graphql_checker.arg(content_dir.filePath("check_graphql.js"));
}

void TestSeedContent::code_passes_its_toolchain()
{
    QFETCH(QStringList, block_languages);
    QFETCH(QStringList, categories);
    QFETCH(QString, suffix);
    QFETCH(QString, script);

    QList<CodeBlock> checked;
    int fragments = 0;
    int blocks = 0;
    for (const Element& tutorial : tutorials)
        for (const CodeBlock& block : fenced_blocks(tutorial)) {
            if (!block_languages.contains(block.language))
                continue;
            ++blocks;
            if (block.marker == "fragment")
                ++fragments;
            else
                checked << block;
        }
    for (const Element& query : queries)
        if (categories.contains(query["category"]))
            checked << CodeBlock{query["category"] + ": " + query["description"],
                                 {},
                                 {},
                                 query["code_example"] + '\n'};
    QVERIFY(!checked.isEmpty());
    QVERIFY2(fragments * 5 < blocks || blocks == 0, "fragments must stay a small minority");
    const QStringList failures = failures_of(script, checked, suffix);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

void TestSeedContent::sql_snippets_run_against_the_fixture()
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

void TestSeedContent::sql_tutorials_run_against_the_fixture()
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

QTEST_GUILESS_MAIN(TestSeedContent)
#include "tst_seed_content.moc"
