// Checks the reference content that ships in the three seed files: shape, coverage, Markdown
// that renders completely, and code that passes its language's own toolchain (SQL has its own
// test, tst_sql_content).

#include "content/content_support.h"
#include "database/manager.h"
#include "support/test_support.h"
#include "utils/resource_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace {

// The exact spellings a tutorial's language may have. The lower-case form of each is the fence
// name that its own tutorials may use, and the size of the list is the expected language count.
const QStringList languages{"Python", "Javascript", "Typescript", "SQL",  "HTML", "Rust",
                            "Julia",  "C",          "Bash",       "Git",  "Go",   "Kotlin",
                            "Swift",  "PHP",        "Ruby",       "Scala"};
// Topics that every language must have, checked both in the seed file and again in the database
// after seeding.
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

// The command for failures_of() that runs check_graphql.js, kept next to this file.
const QString graphql_checker = "node '%1' \"$@\"";

// Only the table extension is attached, so other GitHub syntax stays as plain text in the result.
// The extensions must be registered before the lookup by name can find "table".
QString render_gfm(const QString& markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("table"));
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), static_cast<size_t>(utf8.size()));
    cmark_node* document = cmark_parser_finish(parser);
    // The renderer needs the parser's extension list to write tables, so the parser is freed last.
    // The returned string belongs to the caller, hence free().
    char* html =
        cmark_render_html(document, CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser));
    const QString result = QString::fromUtf8(html);
    free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return result;
}

// The command found on the path is usually a symbolic link, so it is resolved first: a real file
// at typescript/bin/tsc leads to typescript/bin/../lib/typescript.js.
QString typescript_module()
{
    const QString tsc = QFileInfo(QStandardPaths::findExecutable("tsc")).canonicalFilePath();
    return QFileInfo(tsc).absolutePath() + "/../lib/typescript.js";
}

} // namespace

// Qt Test calls initTestCase() first and then the other slots in the order declared. The seed
// files are read once there, and the tests only read the members after that. The slot ending in
// _data supplies the rows for the slot of the same name, which runs once per row.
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

// If a check fails here, Qt Test runs none of the test functions, so they can rely on the lists
// being loaded and the checker script being present.
void TestSeedContent::initTestCase()
{
    tutorials = read_seed("language_cheatsheet.json");
    queries = read_seed("queries_snippets.json", &queries_raw);
    terms = read_seed("glossary.json", &terms_raw);
    content_dir.setPath(get_resource_path("tests/content"));
    QVERIFY(content_dir.exists("check_graphql.js"));
}

// QMap returns its keys sorted, so the expected lists must be alphabetical. Comparing whole lists
// rejects an extra key as well as a missing one.
void TestSeedContent::files_are_well_formed()
{
    for (const Element& tutorial : tutorials)
        QCOMPARE(tutorial.keys(), QStringList({"content", "language", "topic"}));
    for (const Element& query : queries)
        QCOMPARE(query.keys(),
                 QStringList({"category", "code_example", "description", "function_type"}));
    // A term has two required fields and room for one more, which the glossary test reads as
    // "example".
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
        // Counts lines from the newlines between them, with blank lines at both ends trimmed off:
        // 29 newlines make 30 lines, the shortest tutorial accepted.
        const qsizetype lines = content.trimmed().count('\n') + 1;
        QVERIFY2(lines >= 30 && lines <= 120,
                 qPrintable(tutorial["language"] + "/" + tutorial["topic"]));
    }
    // Each language was found in the list above, so equal counts mean that none of the list is
    // missing.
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
    // As with the tutorials, the categories were checked one by one, so an equal count proves that
    // each has snippets. The loop below then asks for at least 20 in each.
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
        // Terms that differ only in case count as duplicates: "API" and "api" cannot both be
        // present.
        const QString folded = term["term"].toLower();
        QVERIFY2(!seen.contains(folded), qPrintable(term["term"]));
        seen.insert(folded);
        QVERIFY(!term["definition"].isEmpty());
        with_example += !term.value("example").isEmpty();
        // Shown as HTML without escaping: markup characters would vanish or break the view.
        for (const QString& text : term)
            QVERIFY2(!text.contains(QRegularExpression("[<>&]")), qPrintable(term["term"]));
    }
    // At least 80 percent need an example, in whole numbers to avoid rounding: with 300 terms, 240
    // examples give 2400 >= 2400 and pass, while 239 give 2390 and fail.
    QVERIFY(with_example * 10 >= terms.size() * 8);
}

void TestSeedContent::seeding_stores_every_record()
{
    // Taken before the sandbox exists and set again after it, so that seeding reads the same files
    // as initTestCase() whatever root the sandbox leaves behind.
    const QString shipped = resource_root();
    Sandbox sandbox;
    set_resource_root(shipped);
    DatabaseManager manager;
    StdoutCapture output;
    manager.seed_initial_data();
    // Seeding must print nothing; a single captured line fails the test and shows up in the
    // comparison.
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
    // The inner sets hold distinct languages, all from the list as just checked, so a full-sized
    // set means that every language has this topic.
    for (const QString& topic : required_topics)
        QCOMPARE(topics[topic].size(), languages.size());
    // Counts and names alone would not notice altered text, so one record is compared in full.
    // This expects the first stored row to be the first in the file.
    QCOMPARE(*stored.front().content, tutorials.front()["content"]);
}

void TestSeedContent::markdown_renders_completely()
{
    // Code is cut from the HTML before the search for leftovers, since a literal ** or | is
    // legitimate there. The lazy .*? stops at the nearest closing tag, which keeps the prose
    // between two code spans.
    const QRegularExpression code_span("<pre[^>]*>.*?</pre>|<code>.*?</code>",
                                       QRegularExpression::DotMatchesEverythingOption);
    // Markdown signs that survive as text when a construct did not parse: a fence, bold stars, a
    // table's dash row, a heading mark at the start of a line, the middle of a link, or a line
    // that opens with a pipe.
    const QRegularExpression leftovers("```|\\*\\*|\\|\\s*-{3}|^#|\\]\\(|^\\s*\\|",
                                       QRegularExpression::MultilineOption);
    // Matches the dash row under a table's header, one per table. In "|---|:---:|" the first cell
    // takes "---", the repeated group takes "|:---:" and the last optional pipe ends the line. A
    // bare "---" line matches too, so a tutorial that uses one as a rule fails the table count.
    const QRegularExpression delimiter_row("^\\|?\\s*:?-{3,}:?\\s*(\\|\\s*:?-{3,}:?\\s*)*\\|?\\s*$",
                                           QRegularExpression::MultilineOption);
    for (const Element& tutorial : tutorials) {
        const QString where = tutorial["language"] + "/" + tutorial["topic"];
        const QString html = render_gfm(tutorial["content"]);
        QVERIFY2(html.startsWith("<h1>"), qPrintable(where));
        const QList<CodeBlock> blocks = fenced_blocks(tutorial);
        QVERIFY2(blocks.size() >= 2, qPrintable(where));
        // The renderer and fenced_blocks() must agree on the number of blocks. An indented code
        // block also renders as a pre element, so it breaks the match.
        QCOMPARE(html.count("<pre"), blocks.size());
        QString outside_code = tutorial["content"];
        // Fenced code goes first, since a dash row inside a sample is not a table.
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
    // A tutorial may use its own language, any lexer of the query page, or "text". So "sql" is
    // fine in a Python tutorial, but "html" passes only in an HTML one.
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

// In each row, block_languages picks tutorial blocks by fence name and categories picks query
// snippets, which are checked whole. A language without a row gets no toolchain check. Every
// script must print the path of a failing file, as run_checker() expects.
void TestSeedContent::code_passes_its_toolchain_data()
{
    QTest::addColumn<QStringList>("block_languages");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("script");

    // "for f" without a list walks the script's arguments. The echo after a failed check succeeds,
    // so failures are reported through the output and not through the exit code.
    const QString each = "for f; do %1 || echo \"$f\"; done";
    // compile() parses without running anything, so the packages a snippet imports need not be
    // installed. The line with the error has no matching path and reaches the failure list as it
    // is.
    QTest::newRow("python") << QStringList{"python"}
                            << QStringList{"Python", "Django ORM", "SQLAlchemy"} << ".py"
                            << "python3 -c 'import sys\nfor p in sys.argv[1:]:\n"
                               "    try: compile(open(p, encoding=\"utf-8\").read(), p, \"exec\")\n"
                               "    except SyntaxError as e: print(p); print(\"  \", e)' \"$@\"";
    // The .mjs suffix makes node parse each file as a module, so import statements and top-level
    // await are accepted.
    QTest::newRow("javascript") << QStringList{"javascript", "js"} << QStringList{"MongoDB"}
                                << ".mjs" << each.arg("node --check \"$f\" 2>/dev/null");
    // Works in two steps: transpileModule() finds syntax errors but does not check types, then
    // node checks the JavaScript it wrote. A file that failed the first step has no .mjs, so the
    // second skips it and it is reported once. Under -e the module path is argv[1], so the files
    // start at index 2. The program stands in single quotes for bash and cannot contain one
    // itself.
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
    // Checking syntax alone needs no main() and no linking. A call to an undeclared function is
    // made an error so that a forgotten #include fails.
    QTest::newRow("c") << QStringList{"c"} << QStringList{} << ".c"
                       << each.arg(
                              "gcc -std=c17 -fsyntax-only -Werror=implicit-function-declaration "
                              "-x c \"$f\" 2>/dev/null");
    // bash -n parses without executing, so the git commands in these blocks never touch a
    // repository.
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
    // Snippets have no info string, so their marker is empty: they cannot opt out as fragments and
    // do not enter the counts above.
    for (const Element& query : queries)
        if (categories.contains(query["category"]))
            checked << CodeBlock{query["category"] + ": " + query["description"],
                                 {},
                                 {},
                                 query["code_example"] + '\n'};
    // Guards against a row that selects nothing, for example after a fence name changes, and would
    // otherwise pass without checking any code.
    QVERIFY(!checked.isEmpty());
    // Fragments must stay below a fifth: 3 of 20 pass as 15 < 20, 4 of 20 fail as 20 < 20 is
    // false. Rows that take only snippets, such as graphql, have no blocks and need the second
    // condition.
    QVERIFY2(fragments * 5 < blocks || blocks == 0, "fragments must stay a small minority");
    const QStringList failures = failures_of(script, checked, suffix);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

// Creates a QCoreApplication, so the test needs no display. The moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSeedContent)
#include "tst_seed_content.moc"
