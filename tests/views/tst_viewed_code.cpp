// Which code block a point of a detail view shows, read from the document the view would hold,
// without a window: the seed records, odd characters, empty code and a document that does not
// fit. The build decides whether the Markdown converter and the highlighter render the HTML.
#include "support/test_support.h"
#include "utils/highlighting.h"
#include "utils/resource_utils.h"
#include "utils/theme_manager.h"
#include "views/glossary_view.h"
#include "views/query_snippet_view.h"
#include "views/search_result.h"
#include "views/tutorial_search.h"
#include "views/viewed_code.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

const Palette& dark()
{
    return ThemeManager(QStringLiteral("dark")).current_palette();
}

// Text that is not a JSON array gives an empty array here; seed_tutorial() then stops with its
// message.
QJsonArray seed(const QString& name)
{
    return QJsonDocument::fromJson(read_file(get_resource_path(name))).array();
}

// Takes the first entry whose language and topic both match exactly. The id 1 is made up and not
// read from the seed.
LanguageTutorial seed_tutorial(const QString& language, const QString& topic)
{
    for (const QJsonValue& value : seed(QStringLiteral("language_cheatsheet.json"))) {
        const QJsonObject object = value.toObject();
        if (object[QStringLiteral("language")].toString() == language &&
            object[QStringLiteral("topic")].toString() == topic)
            return {1, language, topic, object[QStringLiteral("content")].toString()};
    }
    // qFatal does not return, so no value is needed for the case of a missing tutorial.
    qFatal("no seed tutorial %s | %s", qPrintable(language), qPrintable(topic));
}

// The fenced blocks of a seed tutorial, read as its authors write them: fences of three
// backticks at the start of a line, lines ending at LF.
QStringList seed_blocks(const QString& markdown)
{
    // Independent reading of the Markdown, to compare the code under test with. The fence lines
    // themselves are left out and the last code line has no LF after it: a fence, "a", "b" and a
    // fence give "a\nb". A block still open at the end is dropped.
    QStringList blocks;
    QStringList lines;
    bool inside = false;
    for (const QString& line : markdown.split(u'\n')) {
        if (line.startsWith(QLatin1String("```"))) {
            if (inside)
                blocks << lines.join(u'\n');
            // Clearing at both kinds of fence makes each block start empty.
            lines.clear();
            inside = !inside;
        } else if (inside) {
            lines << line;
        }
    }
    return blocks;
}

// The view's document, as a detail view holds it after setHtml.
std::unique_ptr<QTextDocument> document_of(const QString& html)
{
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(html);
    return document;
}

// Where `text` is shown from `from` on, or -1.
int position_of(const QTextDocument& document, const QString& text, int from = 0)
{
    // QTextDocument::find looks within one text block at a time, so `text` has to lie on a single
    // line. The result is a position in the document, in the same units that block_at() takes.
    const QTextCursor found = document.find(text, from, QTextDocument::FindCaseSensitively);
    return found.isNull() ? -1 : found.selectionStart();
}

// The line of `block` that a search is most likely to find only in it.
QString longest_line(const QString& block)
{
    // Lengths are compared without outer blanks, so deep indentation does not win, but the line is
    // returned with them: the caller searches for it as it stands and adds its full size to reach
    // its end. The first of two equally long lines is kept.
    QString longest;
    for (const QString& line : block.split(u'\n'))
        if (line.trimmed().size() > longest.trimmed().size())
            longest = line;
    return longest;
}

// Builds the HTML as a search hit shows it: the code is highlighted first and the result handed to
// detail_html(). A missing text or language becomes an empty string, and the language is
// lower-cased to name the lexer.
QString search_html(const SearchResult& result)
{
    const QString style = dark()[PaletteKey::HIGHLIGHT_STYLE];
    return result.detail_html(highlight_code(result.text().value_or(QString()),
                                             result.language().value_or(QString()).toLower(),
                                             style),
                              dark());
}

// The lexer follows from the snippet's category here, where a search hit uses its language.
QString query_html(const QuerySnippet& snippet)
{
    return query_snippet_html(snippet, dark(),
                              highlight_code(snippet.code_example.value_or(QString()),
                                             lexer_for_category(snippet.category),
                                             dark()[PaletteKey::HIGHLIGHT_STYLE]));
}

// A record of each of the four views holding `code` as its code; `marker` stands in the code.
struct Viewed {
    // Both members come from the same record: `code` maps positions of the document that `html` is
    // turned into, so they have to be used as a pair.
    QString html;
    ViewedCode code;
};

Viewed tutorial_view(const QString& code, const QString& line_break)
{
    // Line breaks are replaced before the code is put in. With CR LF around it, a code of "a\nb"
    // therefore keeps its own LF, and the test can expect exactly the text it passed.
    const QString around =
        QString("# Go\n\nText before.\n\n```go\n%1\n```\n\nAfter.").replace(u'\n', line_break);
    const LanguageTutorial tutorial{1, "Go", "Odd", around.arg(code)};
    return {tutorial_html(tutorial, dark()), tutorial_code(tutorial)};
}

// Gives the HTML and the code map for a record of the named view. A kind that is not recognised
// falls through to the search hit, so a mistyped name would not fail by itself. The titles,
// languages and categories used here are repeated in new_snippet_fields_data() and have to stay in
// step with it.
Viewed view_of(const QString& kind, const QString& code)
{
    if (kind == QLatin1String("tutorial"))
        return tutorial_view(code, QStringLiteral("\n"));
    if (kind == QLatin1String("tutorial with CR LF"))
        return tutorial_view(code, QStringLiteral("\r\n"));
    if (kind == QLatin1String("query snippet")) {
        const QuerySnippet snippet{1, "Odd", code, "SQL", "Select"};
        return {query_html(snippet), query_snippet_code(snippet)};
    }
    if (kind == QLatin1String("glossary")) {
        const GlossaryTerm term{1, "Odd", "A term.", code};
        return {glossary_term_html(term, dark()), glossary_code(term)};
    }
    const SearchResult result{Snippet{1, "Odd", code, "Python", "tag"}};
    return {search_html(result), search_result_code(result)};
}

// These names choose the branch in view_of() and also appear in the names of the test rows.
const QStringList view_kinds{"tutorial", "tutorial with CR LF", "query snippet", "glossary",
                             "search hit"};

} // namespace

// Lets a test table hold Text values, so that empty_or_null_code() can receive null and empty code
// as two different things.
Q_DECLARE_METATYPE(Text)

class TestViewedCode : public QObject {
    Q_OBJECT

private slots:
    void seed_tutorial_blocks_data();
    void seed_tutorial_blocks();
    void odd_characters_data();
    void odd_characters();
    void empty_or_null_code_data();
    void empty_or_null_code();
    void empty_blocks_are_skipped();
    void markdown_beginning_and_ending_with_blank_lines();
    void a_document_that_does_not_fit_maps_nothing();
    void ten_megabyte_block();
    void fenced_code_of_markdown_text();
    void new_snippet_fields_data();
    void new_snippet_fields();
};

void TestViewedCode::seed_tutorial_blocks_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("search_page");
    // Go and the C Makefile indent with tabs; Python with blanks.
    for (const bool search_page : {false, true}) {
        // Each tutorial is tested on both pages, because the search page builds its HTML and its
        // map by other functions than the tutorials page.
        const char* page = search_page ? "search page" : "tutorials page";
        QTest::addRow("Go | Basics, %s", page) << "Go"
                                               << "Basics" << search_page;
        QTest::addRow("C | Headers and Builds, %s", page) << "C"
                                                          << "Headers and Builds" << search_page;
        QTest::addRow("Python | Basics, %s", page) << "Python"
                                                   << "Basics" << search_page;
    }
}

void TestViewedCode::seed_tutorial_blocks()
{
    QFETCH(QString, language);
    QFETCH(QString, topic);
    QFETCH(bool, search_page);
    const LanguageTutorial tutorial = seed_tutorial(language, topic);
    const QStringList blocks = seed_blocks(*tutorial.content);
    // With a single block, a lookup that gave the first block for every position could pass.
    QVERIFY(blocks.size() > 1);
    // Makes sure that the seed still has tabs in its code; without them the comparison below would
    // say nothing about tabs being kept.
    if (language != QLatin1String("Python"))
        QVERIFY(blocks.join(QString()).contains(u'\t'));

    const SearchResult hit{tutorial};
    const auto document =
        document_of(search_page ? search_html(hit) : tutorial_html(tutorial, dark()));
    const ViewedCode code = search_page ? search_result_code(hit) : tutorial_code(tutorial);

    // The heading is no code.
    QVERIFY(!code.blocks.block_at(*document, 0));
    // The first block is available without a position or a document.
    QCOMPARE(code.blocks.first_block()->text, blocks.first());

    // The search goes on behind the last line found. A line that occurs in two blocks is thus
    // looked up in the later one when its turn comes, and blocks have to appear in the order of
    // the Markdown.
    int from = 0;
    for (const QString& expected : blocks) {
        const QString line = longest_line(expected);
        const int at = position_of(*document, line, from);
        QVERIFY2(at >= 0, qPrintable(line));
        // Tries both edges of the line: before its first character and right behind its last one,
        // where a cursor stands at the end of a line. Both have to name the block.
        for (const int position : {at, at + static_cast<int>(line.size())}) {
            const std::optional<StoredBlock> block = code.blocks.block_at(*document, position);
            QVERIFY2(block, qPrintable(line));
            QCOMPARE(block->text.toUtf8(), expected.toUtf8());
        }
        from = at + static_cast<int>(line.size());
    }
}

void TestViewedCode::odd_characters_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    // Each code begins with MARK, which gives the test a place to look up. A document built from
    // HTML need not keep all these characters as they were, so the expected text is the record's
    // own and is not read back from the document.
    const QList<std::pair<const char*, QString>> codes{
        {"tabs", "MARK\tx := 1\n\tif x {\n\t\treturn\n\t}"},
        {"no-break spaces", QString::fromUtf8("MARK\u00a0=\u00a01\n\u00a0\u00a0next\u00a0line")},
        {"trailing blanks", "MARK = 1   \nnext\t \n  "},
        {"CR LF inside", "MARK = 1\r\nnext line\r\nlast"},
        {"lone CR", "MARK = 1\rnext line"},
        {"U+2028", QString::fromUtf8("MARK = 1\u2028next line")},
        {"NUL", QStringLiteral("MARK = ") + QChar(0) + QStringLiteral(" end")},
        {"markup characters", "MARK <b>not bold</b> &amp; a < b"},
        {"emoji and right-to-left",
         QString::fromUtf8("MARK = \"\U0001F600\"\n// \u05e9\u05dc\u05d5\u05dd")},
    };
    // Five kinds with nine codes each make 45 rows.
    for (const QString& kind : view_kinds)
        for (const auto& [name, code] : codes) {
            // The glossary shows its example as HTML: markup there is not shown as text, so the
            // marker may not be found; its block is still the stored text.
            QTest::addRow("%s, %s", qPrintable(kind), name) << kind << code;
        }
}

void TestViewedCode::odd_characters()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    const Viewed viewed = view_of(kind, code);
    const auto document = document_of(viewed.html);
    const int at = position_of(*document, QStringLiteral("MARK"));
    QVERIFY(at >= 0);
    // Two characters on from the start is the middle of MARK, well inside the code.
    const std::optional<StoredBlock> block = viewed.code.blocks.block_at(*document, at + 2);
    QVERIFY(block);
    QCOMPARE(block->text.toUtf8(), code.toUtf8());
    // The record has one block, so the lookup by position and first_block() must agree.
    QCOMPARE(viewed.code.blocks.first_block()->text.toUtf8(), code.toUtf8());
    // Nothing before the code is code.
    QVERIFY(!viewed.code.blocks.block_at(*document, 1));
}

// Tutorials are not in this table, as their code is part of a Markdown text;
// empty_blocks_are_skipped() covers their empty blocks.
void TestViewedCode::empty_or_null_code_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Text>("code");
    for (const char* kind : {"query snippet", "glossary", "search hit"}) {
        QTest::addRow("%s, null", kind) << QString(kind) << Text();
        QTest::addRow("%s, empty", kind) << QString(kind) << Text(QString());
    }
}

// Null and empty code both have to give a map without blocks. The records are built here and not
// by view_of(), whose QString parameter could not carry a null Text.
void TestViewedCode::empty_or_null_code()
{
    QFETCH(QString, kind);
    QFETCH(Text, code);
    Viewed viewed;
    if (kind == QLatin1String("query snippet")) {
        const QuerySnippet snippet{1, "Nothing", code, "SQL", "Select"};
        viewed = {query_html(snippet), query_snippet_code(snippet)};
    } else if (kind == QLatin1String("glossary")) {
        const GlossaryTerm term{1, "Nothing", "A term without example.", code};
        viewed = {glossary_term_html(term, dark()), glossary_code(term)};
    } else {
        // Language and tag are null too, so search_html() also has to manage without a lexer name.
        const SearchResult result{Snippet{1, "Nothing", code, Text(), Text()}};
        viewed = {search_html(result), search_result_code(result)};
    }
    const auto document = document_of(viewed.html);
    QVERIFY(viewed.code.blocks.is_empty());
    QVERIFY(!viewed.code.blocks.first_block());
    // characterCount() includes the separator that ends the last paragraph, so the loop reaches
    // every position a cursor can take.
    for (int position = 0; position < document->characterCount(); ++position)
        QVERIFY(!viewed.code.blocks.block_at(*document, position));
    // A view that shows nothing yet.
    QVERIFY(!CodeBlockMap().block_at(QTextDocument(), 0));
}

void TestViewedCode::empty_blocks_are_skipped()
{
    for (const QString& line_break : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        // Two blocks without code come before the real one: the first has no line between its
        // fences, the second a single blank line. Both have to be skipped.
        const LanguageTutorial tutorial{
            1, "C", "Empty",
            QString("# C\n\n```c\n```\n\nBetween.\n\n```\n\n```\n```c\nsecond();\n```\n")
                .replace(u'\n', line_break)};
        const auto document = document_of(tutorial_html(tutorial, dark()));
        const ViewedCode code = tutorial_code(tutorial);
        QCOMPARE(code.blocks.first_block()->text, QStringLiteral("second();"));
        // Finding this block from a position inside "second" shows that the two skipped blocks do
        // not shift the match between document and map.
        const std::optional<StoredBlock> block =
            code.blocks.block_at(*document, position_of(*document, "second") + 1);
        QVERIFY(block);
        QCOMPARE(block->text, QStringLiteral("second();"));
        QCOMPARE(block->language, QStringLiteral("c"));
        QVERIFY(!code.blocks.block_at(*document, position_of(*document, "Between")));
    }
}

void TestViewedCode::markdown_beginning_and_ending_with_blank_lines()
{
    // A view may leave out an empty first and last line of a preformatted text; the lines in
    // between still name their blocks.
    const LanguageTutorial tutorial{1, "Go", "Blank",
                                    "\n```go\nfirst()\n```\nBetween.\n```go\nsecond()\n```\n\n"};
    // The same record is shown on both pages, so both ways of building the HTML are held to the
    // same result.
    const SearchResult hit{tutorial};
    for (const bool search_page : {false, true}) {
        const auto document =
            document_of(search_page ? search_html(hit) : tutorial_html(tutorial, dark()));
        const ViewedCode code = search_page ? search_result_code(hit) : tutorial_code(tutorial);
        for (const QString& block : {QStringLiteral("first()"), QStringLiteral("second()")}) {
            // One character past the start puts the position inside the code and not on its edge.
            // Asking for both blocks shows that neither the blank first line nor the blank last
            // lines move one block's text onto the other.
            const std::optional<StoredBlock> found =
                code.blocks.block_at(*document, position_of(*document, block) + 1);
            QVERIFY(found);
            QCOMPARE(found->text, block);
        }
        QVERIFY(!code.blocks.block_at(*document, position_of(*document, "Between") + 1));
    }
}

void TestViewedCode::a_document_that_does_not_fit_maps_nothing()
{
    // Markup in a description adds a preformatted element the map does not know of: no point
    // may then name a block, for it could name the wrong one.
    const QuerySnippet snippet{1, "<pre>not code</pre>", "SELECT 1;", "SQL", "Select"};
    // The description's markup reaches the document as an element of its own, so the document has
    // two preformatted texts where the map has one block.
    const auto document = document_of(query_html(snippet));
    const ViewedCode code = query_snippet_code(snippet);
    // Even the real code yields no block: once the counts disagree, the map cannot tell which
    // element is which.
    QVERIFY(!code.blocks.block_at(*document, position_of(*document, "SELECT")));
    QVERIFY(!code.blocks.block_at(*document, position_of(*document, "not code")));
    // Another record's document.
    const auto other = document_of(query_html({2, "Two", "SELECT 2;\nSELECT 3;", "SQL", "Select"}));
    // The opposite mismatch: the map expects two preformatted blocks and the document has one. The
    // other fields stay empty because only the map is asked.
    const ViewedCode two_blocks{
        CodeBlockMap({whole_block("a", "sql"), whole_block("b", "sql")}, CodeLayout::preformatted),
        {},
        {},
        {}};
    QVERIFY(!two_blocks.blocks.block_at(*other, position_of(*other, "SELECT 2")));
}

void TestViewedCode::ten_megabyte_block()
{
    QString code(10 * 1024 * 1024, u'x');
    // The no-break space lies in the middle of the code. The position looked up below, 7 MiB after
    // MARK, is behind it, so the lookup has to cross it.
    code[5 * 1024 * 1024] = QChar::Nbsp;
    code.prepend(QStringLiteral("MARK "));
    const QuerySnippet snippet{1, "Large", code, "SQL", "Select"};
    const auto document = document_of(query_html(snippet));
    const std::optional<StoredBlock> block = query_snippet_code(snippet).blocks.block_at(
        *document, position_of(*document, "MARK") + 7 * 1024 * 1024);
    QVERIFY(block);
    // QVERIFY keeps texts of this size out of the failure message, which QCOMPARE would try to
    // print.
    QVERIFY(block->text == code);
}

void TestViewedCode::fenced_code_of_markdown_text()
{
    // Each line tries one rule. Of "Python extra" the first word counts, in lower case. A closing
    // fence may be indented by two blanks or followed by blanks, while backticks inside a line of
    // text are no fence. Three tildes do not close a block opened by four, so "~~~" is code. The
    // last block has no closing fence and runs to the end of the text.
    const QString markdown = QStringLiteral("# T\n"
                                            "``` Python extra\n"
                                            "a = 1\r\n"
                                            "  ```\n"
                                            "text ```not a fence```\n"
                                            "~~~~\n"
                                            "~~~\n"
                                            "b\n"
                                            "~~~~  \n"
                                            "```sql\n"
                                            "open to the end\n");
    const ShownCode shown = fenced_code(markdown);
    QStringList texts;
    QStringList languages;
    for (const ShownCode::Part& part : shown.parts) {
        // A part is a range of offsets into the Markdown, with `end` just behind its last
        // character.
        texts << markdown.sliced(part.begin, part.end - part.begin);
        languages << part.language;
    }
    // The line break before a closing fence is not part of the code, CR included: "a = 1\r\n"
    // gives "a = 1". The unclosed block keeps its final LF, since no fence follows it.
    QCOMPARE(texts, QStringList({"a = 1", "~~~\nb", "open to the end\n"}));
    QCOMPARE(languages, QStringList({"python", "", "sql"}));
}

// Expected values for the records that view_of() makes. A tutorial's title joins language and
// topic, the others use their own title or term.
void TestViewedCode::new_snippet_fields_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("description");
    QTest::newRow("tutorial") << "tutorial"
                              << "Go | Odd"
                              << "Go"
                              << "From Language Tutorials: Go | Odd";
    // The language is the lower-case "sql", while the description keeps the category as it is
    // stored.
    QTest::newRow("query snippet") << "query snippet"
                                   << "Odd"
                                   << "sql"
                                   << "From Query Snippets: SQL | Odd";
    // A glossary term has no language of its own, so its example is filed as "text".
    QTest::newRow("glossary") << "glossary"
                              << "Odd"
                              << "text"
                              << "From Programming Glossary: Odd";
    // The language is passed on as stored, capital included, although search_html() lower-cases it
    // for the highlighter.
    QTest::newRow("search hit") << "search hit"
                                << "Odd"
                                << "Python"
                                << "From Search: Odd";
}

void TestViewedCode::new_snippet_fields()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, language);
    QFETCH(QString, description);
    // The leading tab, the no-break space and the two trailing blanks have to arrive in the new
    // snippet unchanged.
    const QString code = QStringLiteral("\tMARK\u00a0= 1  ");
    const ViewedCode viewed = view_of(kind, code).code;
    // The code is not empty, so the record has a first block and it may be dereferenced.
    const SnippetFields fields = viewed.snippet_of(*viewed.blocks.first_block());
    // The extra parentheses keep the macro from taking the commas of the braced list as its own.
    QCOMPARE(fields, (SnippetFields{title, language, code, description}));
}

// QTextDocument works with fonts, which need a GUI application object; a main without one would
// not do here.
QTEST_MAIN(TestViewedCode)
#include "tst_viewed_code.moc"
