// The highlighting adapters, with or without the highlighter and the Markdown converter: the
// build decides which path is tested, and `make test` builds both.
#include "support/test_support.h"
#include "utils/highlighting.h"
#include "utils/resource_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <stdexcept>

#if TOVI_WITH_SOURCE_HIGHLIGHT
#include "utils/highlighting_rules.h"

#include <QFileInfo>

#include <map>
#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>
#include <sstream>
#endif

namespace {

// The code a fragment shows: its tags removed and its entities decoded.
QString shown_text(QString html)
{
    // The tags go before the entities are decoded. The other way round, the code "a<b>c" would be
    // decoded first and lose "<b>" as if it were a tag.
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // "&amp;" is decoded last. Code that itself reads "&lt;" stands in the HTML as "&amp;lt;" and
    // must come back as "&lt;"; decoding the ampersand first would turn it into "<".
    return html.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// The colour of the span that holds exactly `token` (as it stands in HTML), or the empty text.
QString colour_of(const QString& html, const QString& token)
{
    // "color" must open the style or follow "; ", so "background-color" cannot pass for it. The
    // span has to hold the whole token and nothing else: a token split over two spans, or joined
    // with its neighbour, does not match. The colour must be six lower-case hex digits.
    const QRegularExpression span(
        QStringLiteral("<span style=\"(?:[^\"]*; )?color: (#[0-9a-f]{6})[^\"]*\">") +
        QRegularExpression::escape(token) + QStringLiteral("</span>"));
    // Without a match captured(1) is empty, which is how callers see that a token has no colour of
    // its own. With several matching spans the first one counts.
    return span.match(html).captured(1);
}

QString without_styles(QString html)
{
    // The blank before "style" goes too, so a styled span becomes exactly "<span>" and fragments
    // of two schemes can be compared as text.
    return html.remove(QRegularExpression(QStringLiteral(" style=\"[^\"]*\"")));
}

QString golden(const QString& name)
{
    // TOVI_GOLDEN_DIR must be a string literal set by the build: it is joined to "/" at compile
    // time.
    return QString::fromUtf8(read_file(QStringLiteral(TOVI_GOLDEN_DIR "/") + name));
}

// Holds what a fragment can get wrong: "<", ">" and "&" that need escaping, a comment that must
// end with its line, a leading tab and a string with an ampersand inside.
const QString SQL_SNIPPET = QStringLiteral("SELECT name, count(*) AS orders\n"
                                           "FROM users -- only active ones\n"
                                           "WHERE age >= 18 AND city <> 'Oslo & Bergen'\n"
                                           "\tGROUP BY name;");

// Mixes markup characters and a ready-made "&amp;" that must stay text with a no-break space, an
// emoji of two UTF-16 units, a Unicode line separator, right-to-left letters, an empty line and
// trailing blanks.
const QString UNICODE_CODE =
    QStringLiteral("if a<b && c>d:\n"
                   "\tx = \"caf\u00e9\u00a0\U0001F600\u2028\u05e9\u05dc\u05d5\u05dd\"\n"
                   "\n"
                   "    # <stdio.h> &amp; trailing   ");

#if TOVI_WITH_SOURCE_HIGHLIGHT

// The highlighting library takes paths as byte strings, so the path is encoded the way the
// platform encodes file names.
std::string definitions_folder()
{
    return QFile::encodeName(get_resource_path(QStringLiteral("tovi/resources/highlight")))
        .toStdString();
}

// Records every piece of text the highlighter formats, with its element.
class TokenRecorder final : public srchilite::Formatter {
public:
    // Each recorder keeps a reference to the caller's vector, not a copy. All recorders of one run
    // append to the same vector, which keeps the tokens of different elements in the order of the
    // text; the vector must outlive them.
    TokenRecorder(std::vector<std::string>& tokens, std::string element)
        : tokens(tokens), element(std::move(element))
    {
    }
    void format(const std::string& text, const srchilite::FormatterParams*) override
    {
        // The element goes in front, as in "keyword:if", so the same text cut at the same place
        // but given another element still counts as a difference.
        tokens.push_back(element + ':' + text);
    }

private:
    std::vector<std::string>& tokens;
    const std::string element;
};

// The tokens of `codes` under the language definition file `language`, lexed with rules made by
// `rules`; `start_line` runs before each line.
template <typename Rules>
std::vector<std::string> tokens_of(const std::vector<std::string>& codes, const QString& language,
                                   Rules& rules, void (*start_line)(Rules&))
{
    const std::string folder = definitions_folder();
    // A definition shipped with the program wins; a language without one is read from
    // Source-highlight's own data directory.
    const std::string path = QFileInfo::exists(QString::fromStdString(folder) + '/' + language)
                                 ? folder
                                 : srchilite::Settings::getDefaultDataDir();
    // The manager builds the lexer's rules through this factory and gets just a pointer to it. The
    // caller owns the factory, since it also has to reach the same object through `start_line`
    // later.
    srchilite::LangDefManager lexers(&rules);
    const srchilite::HighlightStatePtr lexer =
        lexers.getHighlightState(path, language.toStdString());
    std::vector<std::string> tokens;
    // The recorder given here serves elements that have no formatter of their own, so their text
    // is recorded as "normal" instead of being lost.
    srchilite::FormatterManager formatters(
        srchilite::FormatterPtr(new TokenRecorder(tokens, "normal")));
    // An element missing from this list would be recorded as "normal", and a mix-up between it and
    // plain text would go unseen.
    for (const char* element :
         {"keyword",     "type",     "usertype",  "classname",  "string",      "regexp",
          "specialchar", "comment",  "number",    "preproc",    "symbol",      "function",
          "cbracket",    "variable", "label",     "predef_var", "predef_func", "property",
          "value",       "selector", "attribute", "todo",       "url"})
        formatters.addFormatter(element,
                                srchilite::FormatterPtr(new TokenRecorder(tokens, element)));
    for (const std::string& code : codes) {
        // A new highlighter for each code starts in the lexer's first state, so an unclosed string
        // or comment in one code cannot spill into the next. Within one code the state carries
        // over from line to line, as multi-line comments need.
        srchilite::SourceHighlighter highlighter(lexer);
        highlighter.setFormatterManager(&formatters);
        // Neighbouring pieces of the same element are joined and reach the recorder as one text.
        highlighter.setOptimize(true);
        std::istringstream lines(code);
        for (std::string line; std::getline(lines, line);) {
            // Must come before the line is highlighted: rules that remember a search would
            // otherwise answer with positions found on the line before.
            start_line(rules);
            highlighter.highlightParagraph(line);
            // Marks the end of a line, even of an empty one. Recorded tokens start with an element
            // name and a colon, so none can be mistaken for this mark.
            tokens.emplace_back("\n");
        }
    }
    return tokens;
}

// The code blocks of the shipped tutorials by the definition file of their fence's language.
std::map<QString, std::vector<std::string>> shipped_code_blocks()
{
    srchilite::LangMap map(definitions_folder(), "lang.map");
    // The map has to be read before getFileName() can find anything in it.
    map.open();
    // The first group is the fence's language, which may be empty, and the second the code with
    // its last line break. The lazy match stops at the nearest closing fence; a greedy one would
    // run on to the last fence of the tutorial.
    const QRegularExpression fence(QStringLiteral("```(\\w*)\\n(.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    std::map<QString, std::vector<std::string>> blocks;
    // Text that is not a JSON array gives an empty array here, and so an empty map; the caller
    // checks the number of languages to notice that.
    const QJsonArray tutorials =
        QJsonDocument::fromJson(
            read_file(get_resource_path(QStringLiteral("language_cheatsheet.json"))))
            .array();
    for (const QJsonValue& tutorial : tutorials) {
        const QString content = tutorial.toObject().value(QStringLiteral("content")).toString();
        for (auto it = fence.globalMatch(content); it.hasNext();) {
            const QRegularExpressionMatch block = it.next();
            const std::string file = map.getFileName(block.captured(1).toStdString());
            // A fence whose language is missing or not in the map counts as "text". Fence names
            // that map to the same definition file share one list.
            blocks[QString::fromStdString(file.empty() ? map.getFileName("text") : file)].push_back(
                block.captured(2).toStdString());
        }
    }
    return blocks;
}

#endif

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in "_data" is not a test itself:
// it fills the table for the slot of the same name without the ending, which then runs once for
// each row.
class TestHighlighting : public QObject {
    Q_OBJECT

private slots:
    void fallbacks_keep_every_character_data();
    void fallbacks_keep_every_character();
    void golden_fragment_per_scheme_data();
    void golden_fragment_per_scheme();
    void every_lexer_colours_its_language_data();
    void every_lexer_colours_its_language();
    void unknown_lexer_colours_nothing_data();
    void unknown_lexer_colours_nothing();
    void remembering_rules_give_source_highlights_tokens();
    void long_lines_are_not_coloured_data();
    void long_lines_are_not_coloured();
    void markdown_blocks_share_one_budget();
    void shipped_texts_fit_the_budget();
    void lone_carriage_returns_break_lines_data();
    void lone_carriage_returns_break_lines();
    void code_the_engine_gives_up_on_is_not_coloured();
    void fragment_keeps_text_and_whitespace_data();
    void fragment_keeps_text_and_whitespace();
    void schemes_differ_only_in_style_attributes();
    void unknown_scheme_throws_data();
    void unknown_scheme_throws();
    void missing_definitions_show_plain_code();
    void markdown_renders_heading_table_and_coloured_code();
    void markdown_odd_input_data();
    void markdown_odd_input();
    void markdown_of_a_megabyte();
};

void TestHighlighting::fallbacks_keep_every_character_data()
{
    // The column's name and type must agree with the QFETCH that reads it; a mismatch shows up
    // when the test runs, not when it is compiled.
    QTest::addColumn<QString>("text");
    QTest::newRow("comparison") << "if a<b: print(a>b)";
    QTest::newRow("include") << "#include <stdio.h>";
    QTest::newRow("entity stays text") << "&amp; & &lt;";
    QTest::newRow("markdown marks") << "# Title\n\n| a | b |\n```sql\nSELECT 1;\n```";
    QTest::newRow("empty") << "";
}

void TestHighlighting::fallbacks_keep_every_character()
{
#if TOVI_WITH_SOURCE_HIGHLIGHT && TOVI_WITH_CMARK_GFM
    // With both libraries there is no fallback left to test. With one of them, the half below that
    // belongs to the absent one still runs.
    QSKIP("built with the highlighter and the converter");
#endif
    QFETCH(QString, text);
    const QString escaped = text.toHtmlEscaped();
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    // The fallback's exact form: the escaped code, with no span and no style attribute, even for a
    // known language.
    QCOMPARE(highlight_code(text, QStringLiteral("python")),
             QStringLiteral("<pre><code>") + escaped + QStringLiteral("</code></pre>"));
    QCOMPARE(shown_text(highlight_code(text, QStringLiteral("sql"), QStringLiteral("friendly"))),
             text);
#endif
#if !TOVI_WITH_CMARK_GFM
    // Without the converter the Markdown source itself is shown, in a "pre" without the "code"
    // element that highlight_code() adds.
    QCOMPARE(render_markdown(text, QStringLiteral("monokai")),
             QStringLiteral("<pre>") + escaped + QStringLiteral("</pre>"));
#endif
}

void TestHighlighting::golden_fragment_per_scheme_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("monokai") << "monokai";
    QTest::newRow("friendly") << "friendly";
}

void TestHighlighting::golden_fragment_per_scheme()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter");
#endif
    QFETCH(QString, style);
    // The golden files end with a line feed and the fragment does not, so one is added before
    // comparing. The row's style picks the file: "monokai" reads sql_monokai.html.
    QCOMPARE(highlight_code(SQL_SNIPPET, QStringLiteral("sql"), style) + '\n',
             golden(QStringLiteral("sql_%1.html").arg(style)));
}

void TestHighlighting::every_lexer_colours_its_language_data()
{
    // Tokens as they stand in the fragment; the empty text where the language has no such token.
    QTest::addColumn<QString>("lexer");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("string");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("comment");

    // The lexer's name doubles as the row's name, so a failure names its language. The order of
    // the arguments must follow the order of the columns above.
    const auto row = [](const char* lexer, const char* code, const char* keyword,
                        const char* string, const char* number, const char* comment) {
        QTest::newRow(lexer) << lexer << code << keyword << string << number << comment;
    };
    // Strings are given with their quotes and comments with their marks, because colour_of() wants
    // the span's whole content: quotes in a span of their own would fail the row.
    row("sql", "SELECT name FROM users WHERE age > 42 AND city = 'Oslo'; -- adults", "SELECT",
        "'Oslo'", "42", "-- adults");
    row("cypher", "MATCH (u:User) WHERE u.age > 42 AND u.city = 'Oslo' RETURN u // adults", "MATCH",
        "'Oslo'", "42", "// adults");
    row("graphql", "query Users { users(first: 42, city: \"Oslo\") { name } } # adults", "query",
        "\"Oslo\"", "42", "# adults");
    row("js", "const total = 42; if (name === \"Oslo\") { return total; } // adults", "const",
        "\"Oslo\"", "42", "// adults");
    row("javascript", "let total = 42; while (name !== 'Oslo') { break; } // adults", "while",
        "'Oslo'", "42", "// adults");
    row("redis", "SET user:1 \"Oslo\" EX 42 # adults", "SET", "\"Oslo\"", "42", "# adults");
    row("python", "def adults(users):\n    return 42  # adults\nprint(\"Oslo\")", "def", "\"Oslo\"",
        "42", "# adults");
    row("csharp", "int total = 42; if (name == \"Oslo\") { return total; } // adults", "if",
        "\"Oslo\"", "42", "// adults");
    row("rust", "fn main() { let total = 42; println!(\"Oslo\"); } // adults", "let", "\"Oslo\"",
        "42", "// adults");
    row("kusto", "Users | where age > 42 and city == \"Oslo\" | project name // adults", "where",
        "\"Oslo\"", "42", "// adults");
    row("typescript", "const total: number = 42; if (name === \"Oslo\") { return; } // adults",
        "const", "\"Oslo\"", "42", "// adults");
    // The tokens are written as escaped HTML. The tag's bracket and name share one span, hence
    // "&lt;p". The empty number is skipped by the test.
    row("html", "<!-- adults --><p class=\"city\">Oslo</p>", "&lt;p", "\"city\"", "",
        "&lt;!-- adults --&gt;");
    row("julia", "function adults(users)\n    return 42  # adults\nend\nprintln(\"Oslo\")",
        "function", "\"Oslo\"", "42", "# adults");
    row("c", "int main(void) { printf(\"Oslo\"); return 42; } /* adults */", "return", "\"Oslo\"",
        "42", "/* adults */");
    row("bash", "if [ \"$age\" -gt 42 ]; then echo \"Oslo\"; fi # adults", "then", "\"Oslo\"", "42",
        "# adults");
    // Two commands on two lines: the comment has to end with the first line, or the number 42 on
    // the second would lose its colour.
    row("git", "git commit -m \"Oslo\" # adults\ngit log -n 42", "git", "\"Oslo\"", "42",
        "# adults");
    row("go", "func main() { total := 42; fmt.Println(\"Oslo\") } // adults", "func", "\"Oslo\"",
        "42", "// adults");
    row("kotlin", "fun main() { val total = 42; println(\"Oslo\") } // adults", "val", "\"Oslo\"",
        "42", "// adults");
    row("swift", "func main() { let total = 42; print(\"Oslo\") } // adults", "let", "\"Oslo\"",
        "42", "// adults");
    row("php", "<?php $total = 42; if ($name == \"Oslo\") { echo $total; } // adults", "echo",
        "\"Oslo\"", "42", "// adults");
    row("ruby", "def adults(users) users.select { |u| u.age > 42 } end # adults\nputs \"Oslo\"",
        "def", "\"Oslo\"", "42", "# adults");
    row("scala", "object Main { val total = 42; println(\"Oslo\") } // adults", "val", "\"Oslo\"",
        "42", "// adults");
}

void TestHighlighting::every_lexer_colours_its_language()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter");
#endif
    QFETCH(QString, lexer);
    QFETCH(QString, code);
    const QString html = highlight_code(code, lexer, QStringLiteral("monokai"));
    // Checked before the colours: a lexer that drops or doubles a character fails here, whatever
    // its spans look like.
    QCOMPARE(shown_text(html), code);

    // Monokai's colours for the four kinds of token.
    QFETCH(QString, keyword);
    QFETCH(QString, string);
    QFETCH(QString, number);
    QFETCH(QString, comment);
    const std::array<std::pair<QString, QString>, 4> expected{
        {{keyword, QStringLiteral("#66d9ef")},
         {string, QStringLiteral("#e6db74")},
         {number, QStringLiteral("#ae81ff")},
         {comment, QStringLiteral("#959077")}}};
    for (const auto& [token, colour] : expected) {
        // An empty token means the language has none of that kind. A token that is there but has
        // no span of its own gives an empty colour and fails.
        if (!token.isEmpty())
            QVERIFY2(colour_of(html, token) == colour,
                     qPrintable(QStringLiteral("%1 is not %2 in %3").arg(token, colour, html)));
    }
}

void TestHighlighting::unknown_lexer_colours_nothing_data()
{
    QTest::addColumn<QString>("lexer");
    QTest::newRow("plain text") << "text";
    QTest::newRow("empty name") << "";
    QTest::newRow("unknown language") << "klingon";
    // Lexer names are compared with their case: "sql" has colours, "SQL" does not.
    QTest::newRow("upper case is another name") << "SQL";
    QTest::newRow("path") << "../monokai";
}

void TestHighlighting::unknown_lexer_colours_nothing()
{
    QFETCH(QString, lexer);
    for (const QString& style : {QStringLiteral("monokai"), QStringLiteral("friendly")}) {
        const QString html = highlight_code(SQL_SNIPPET, lexer, style);
        QCOMPARE(shown_text(html), SQL_SNIPPET);
        QVERIFY2(!html.contains(QStringLiteral("<span")), qPrintable(html));
        // Comparing with "text" covers the whole fragment, including what surrounds the code, so
        // an unknown name and plain text cannot be told apart. The test also holds in a build
        // without the highlighter, where no fragment has spans.
        QCOMPARE(html, highlight_code(SQL_SNIPPET, QStringLiteral("text"), style));
    }
}

// The rules that remember their last search on a line must cut tokens exactly where
// Source-highlight's own rules cut them: every shipped code block in its own language, and odd
// code that puts word boundaries, anchors and carets right after a token, in every language.
void TestHighlighting::remembering_rules_give_source_highlights_tokens()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter");
#else
    // Each entry stresses a way to cut text: digits next to letters and underscores, unclosed
    // quotes, comment marks of many languages, control characters, letters of several bytes, long
    // operators, and a word of 80 letters before a keyword. Most are foreign to the language that
    // lexes them, and that is fine: both rule sets just have to agree.
    const std::vector<std::string> odd_code{
        "abc123 x1 _9 9_ foo_bar2(3) def1 definitely ifx if(x) 0x1F 1e10 1.5L 42u int8 x.y",
        "a\\\"b \"unterminated 'it''s' `cmd $(sub)` ${var} @attr #{interp} %w[a b]",
        "'''doc''' \"\"\"x\"\"\" /* c */ // d # e -- f <!-- g --> (* h *) {- i -}",
        "\t  \v\f mixed blanks \r end\r\n^caret$ \\\\back \\n [^x] a^b ^^",
        "caf\u00e9 \u03a9mega na\u00efve_1 \u00fcber2 \u2028 \U0001F600 x\u00a0y \u05e9\u05dc",
        "x<<=y>>>=z; a->b::c?.d ?? e || !f && g != h === i => j <=> k ... ..= 1..2",
        "<?php echo 1; ?> <![CDATA[x]]> <a href=\"x?a=1&b=2\">t</a> </> <br/>",
        "#!/bin/bash\nif [[ $a -gt 1 ]]; then echo \"${b}\"; fi # done\nfunction f() { :; }",
        "fn main() { let r#type = 'a'; let s = r\"raw\"; } // x\n/// doc\n#[derive(Debug)]",
        "SELECT 1e3, .5, 'it''s', \"q\" FROM t WHERE a LIKE '%x%' -- c\n/* multi\nline */ END",
        std::string(80, 'x') + " if 1 \"s\" # c",
    };
    std::map<QString, std::vector<std::string>> cases = shipped_code_blocks();
    // Tutorials that could not be read would leave the map nearly empty, and the comparison would
    // then quietly skip the real code.
    QVERIFY(cases.size() > 10);
    for (const char* language :
         {"c.lang",          "csharp.lang", "go.lang",     "html.lang",  "javascript.lang",
          "php.lang",        "python.lang", "ruby.lang",   "rust.lang",  "scala.lang",
          "sql.lang",        "sh.lang",     "cypher.lang", "git.lang",   "graphql.lang",
          "julia.lang",      "kotlin.lang", "kusto.lang",  "redis.lang", "swift.lang",
          "typescript.lang", "text.lang"}) {
        // Indexing the map creates an empty list for a language that no tutorial uses, so that
        // language is still tested with the odd code.
        std::vector<std::string>& codes = cases[QString::fromLatin1(language)];
        codes.insert(codes.end(), odd_code.begin(), odd_code.end());
    }
    for (const auto& [language, codes] : cases) {
        // Both factories are made anew for each language, so nothing remembered under one
        // definition reaches the next.
        srchilite::RegexRuleFactory own_rules;
        MemoRuleFactory memo_rules;
        // The template argument is spelled out because a lambda cannot be matched against the
        // function pointer parameter while the type is being deduced; once the type is fixed, the
        // lambda converts. Source-highlight's own rules remember nothing, so their lambda is
        // empty.
        const std::vector<std::string> expected = tokens_of<srchilite::RegexRuleFactory>(
            codes, language, own_rules, [](srchilite::RegexRuleFactory&) {});
        const std::vector<std::string> actual = tokens_of<MemoRuleFactory>(
            codes, language, memo_rules, [](MemoRuleFactory& rules) { rules.start_line(); });
        // The form with four iterators copes with lists of different lengths. For {a, b} against
        // {a} it stops at b and at the second list's end, so the lists are equal just when both
        // iterators are at their end.
        const auto first =
            std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
        // The message names the first token that differs. "the end" stands in where one list is
        // shorter, since an end iterator must not be dereferenced.
        QVERIFY2(first.first == expected.end() && first.second == actual.end(),
                 qPrintable(QStringLiteral("%1: \"%2\" instead of \"%3\"")
                                .arg(language,
                                     first.second == actual.end()
                                         ? QStringLiteral("the end")
                                         : QString::fromStdString(*first.second),
                                     first.first == expected.end()
                                         ? QStringLiteral("the end")
                                         : QString::fromStdString(*first.first))));
        // Two runs that recorded nothing would be equal as well; this check makes them fail.
        QVERIFY(expected.size() > codes.size());
    }
#endif
}

void TestHighlighting::long_lines_are_not_coloured_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("coloured");
    const QString line = QStringLiteral("let x = 1; ");
    // The piece has 11 characters, so 91 of them make 1001, one more than a line may have.
    QTest::newRow("1001 characters") << line.repeated(91) << false;
    QTest::newRow("a 10 KB line among short ones")
        << QString(QStringLiteral("fn main() {\n") + QString(10'000, QLatin1Char('>')) +
                   QStringLiteral("\n}"))
        << false;
    // 90 pieces of 11 characters and the 10 of "// comment" make exactly 1000, the longest line
    // that keeps its colours.
    const QString longest = line.repeated(90) + QStringLiteral("// comment");
    QTest::newRow("1000 characters") << longest << true;
    QTest::newRow("two lines of 1000")
        << QString((longest + QLatin1Char('\n')).repeated(2)) << true;
    // The lone CRs have to count as line ends here. Otherwise this would be a single line of 2002
    // characters and lose its colours.
    QTest::newRow("two lines of 1000 ended by CR")
        << QString((longest + QLatin1Char('\r')).repeated(2)) << true;
    // No line is too long, but the squares add up: ten lines make 10 million against 2 million for
    // the two lines above.
    QTest::newRow("ten lines of 1000")
        << QString((longest + QLatin1Char('\n')).repeated(10)) << false;
    const QString short_line = QStringLiteral("let total = compute(a, b) + offset; // note\n");
    // A line has 43 characters before its line feed, and its square is 1849. 400 lines come to
    // about 740,000, while 5000 lines come to about 9.2 million.
    QTest::newRow("400 short lines") << short_line.repeated(400) << true;
    QTest::newRow("5000 short lines") << short_line.repeated(5000) << false;
    // Names cost the square of their length again in some languages' rules.
    const QString long_name = QStringLiteral("let ") + QString(200, QLatin1Char('a')) + ";\n";
    QTest::newRow("a name of 200 letters") << long_name << true;
    // Each line has 205 characters, so twenty squares make about 840,000, less than the two lines
    // of 1000 that keep their colours. It is the length of the names that tips this text over.
    QTest::newRow("twenty names of 200 letters") << long_name.repeated(20) << false;
    // Every second letter becomes a dot, giving "a.a.a." at the same length. Dots must not split
    // the name into cheap short ones when the cost is counted. The copy is needed because
    // replace() changes the text in place.
    QTest::newRow("twenty names of 200 letters and dots")
        << QString(long_name).replace(QStringLiteral("aa"), QStringLiteral("a.")).repeated(20)
        << false;
}

// Highlighting costs the square of each line's length (seconds for a line of 10 KB or a few
// hundred lines of 1000), so long lines and costly texts are shown as plain text; cheaper code
// keeps its colours.
void TestHighlighting::long_lines_are_not_coloured()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter");
#endif
    QFETCH(QString, code);
    QFETCH(bool, coloured);
    const QString html = highlight_code(code, QStringLiteral("rust"), QStringLiteral("monokai"));
    // The CRs in these rows stand alone, so each is shown as a line feed.
    QCOMPARE(shown_text(html), QString(code).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // "Coloured" means that the fragment differs from the one for plain text. One line over the
    // limit makes the whole text plain, not just that line.
    QCOMPARE(html != highlight_code(code, QStringLiteral("text"), QStringLiteral("monokai")),
             coloured);
}

// The code blocks of one Markdown text share one budget: once it is spent, later blocks are
// shown as plain text.
void TestHighlighting::markdown_blocks_share_one_budget()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT || !TOVI_WITH_CMARK_GFM
    QSKIP("built without the highlighter or the Markdown converter");
#endif
    // 90 pieces of 11 characters make a line of 990, within the limit for a line. One block of two
    // such lines fits the budget; two blocks do not.
    const QString line = QStringLiteral("let x = 1; ").repeated(90);
    const QString block = line + QLatin1Char('\n') + line;
    const QString fence = QStringLiteral("```rust\n") + block + QStringLiteral("\n```\n\n");
    const QString html = render_markdown(fence + fence, QStringLiteral("monokai"));
    // highlight_code() called on its own gives the exact fragments to look for in the Markdown's
    // HTML. The block has no line feed at its end, because the rendered block has none either.
    const QString coloured = highlight_code(block, QStringLiteral("rust"));
    const QString plain = highlight_code(block, QStringLiteral("text"));
    // If the block were plain even on its own, the counts below would say nothing about the shared
    // budget.
    QVERIFY(coloured != plain);
    QCOMPARE(html.count(coloured), 1);
    QCOMPARE(html.count(plain), 1);
    // The budget is spent in the order of the text, so the earlier block is the one that keeps its
    // colours.
    QVERIFY(html.indexOf(coloured) < html.indexOf(plain));
}

// Every tutorial (all its code blocks share one budget) and every query snippet is shown
// coloured, with room to spare for texts of the same kind.
void TestHighlighting::shipped_texts_fit_the_budget()
{
    const auto records = [](const char* file) {
        return QJsonDocument::fromJson(read_file(get_resource_path(QString::fromLatin1(file))))
            .array();
    };
    // The code is the first group here, because the language is not captured.
    const QRegularExpression fence(QStringLiteral("```\\w*\\n(.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    qint64 costliest = 0;
    for (const QJsonValue& tutorial : records("language_cheatsheet.json")) {
        const QString content = tutorial.toObject().value(QStringLiteral("content")).toString();
        qint64 cost = 0;
        // The costs of one tutorial's blocks are added up, as they are drawn from one budget.
        // Snippets are shown one at a time, so further down each counts alone.
        for (auto it = fence.globalMatch(content); it.hasNext();)
            cost += highlight_cost(it.next().captured(1));
        costliest = std::max(costliest, cost);
    }
    for (const QJsonValue& snippet : records("queries_snippets.json"))
        costliest = std::max(
            costliest,
            highlight_cost(snippet.toObject().value(QStringLiteral("code_example")).toString()));
    // Asks for a factor of four: a new tutorial that costs more than a quarter of the budget fails
    // here, well before users would see its code without colours. The message gives the highest
    // cost found.
    QVERIFY2(costliest * 4 < highlight_budget, QByteArray::number(costliest));
}

void TestHighlighting::lone_carriage_returns_break_lines_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR") << "a = 1\rb = 2\r"
                        << "a = 1\nb = 2\n";
    QTest::newRow("CR LF") << "a = 1\r\nb = 2"
                           << "a = 1\nb = 2";
    QTest::newRow("CR CR") << "a\r\rb"
                           << "a\n\nb";
    // The reverse of CR LF is two line ends: the LF ends one line and the CR, with no LF after it,
    // ends an empty one.
    QTest::newRow("LF CR") << "a\n\rb"
                           << "a\n\nb";
    QTest::newRow("CR LF CR LF") << "a\r\n\r\nb"
                                 << "a\n\nb";
    QTest::newRow("CR in the middle of LF lines") << "a\nb\rc\n"
                                                  << "a\nb\nc\n";
}

// Only a CR before LF is dropped; a lone CR ends its line like LF, so a comment ends there too.
void TestHighlighting::lone_carriage_returns_break_lines()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter");
#endif
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QCOMPARE(shown_text(highlight_code(code, QStringLiteral("python"))), shown);
    // The keyword's colour without a comment in front serves as the reference. It must not be
    // empty, or two missing colours would compare as equal.
    const QString keyword = colour_of(highlight_code(QStringLiteral("SELECT 1"), "sql"), "SELECT");
    QVERIFY(!keyword.isEmpty());
    // If the CR did not end the comment, SELECT would be part of the comment's span and
    // colour_of() would find nothing.
    QCOMPARE(colour_of(highlight_code(QStringLiteral("-- note\rSELECT 1"), "sql"), "SELECT"),
             keyword);
}

// A long word exhausts the expression engine's stack in the C definition; the code is still
// shown, uncoloured, instead of the click failing.
void TestHighlighting::code_the_engine_gives_up_on_is_not_coloured()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter");
#endif
    // The long line has 412 characters (11 before the word, 400 in it and the semicolon), well
    // under the limit of 1000 for a line.
    const QString code =
        QStringLiteral("int main() {\n    return ") + QString(400, u'x') + QStringLiteral(";\n}\n");
    const QString html = highlight_code(code, QStringLiteral("c"), QStringLiteral("monokai"));
    QCOMPARE(shown_text(html), code);
    // Equality with the plain fragment also rules out half-coloured output: what was coloured
    // before the engine gave up must not remain.
    QCOMPARE(html, highlight_code(code, QStringLiteral("text"), QStringLiteral("monokai")));
}

void TestHighlighting::fragment_keeps_text_and_whitespace_data()
{
    QTest::addColumn<QString>("lexer");
    QTest::addColumn<QString>("code");
    QTest::newRow("python, odd unicode") << "python" << UNICODE_CODE;
    // The entity in the code has to survive as text, and the line ends in CR LF, whose CR may go.
    QTest::newRow("html of html") << "html"
                                  << "<a href=\"x?a=1&b=2\">a &lt; b</a>\r\n";
    QTest::newRow("one line") << "sql"
                              << "SELECT 1";
    QTest::newRow("empty") << "c"
                           << "";
    QTest::newRow("blank lines only") << "go"
                                      << "\n\n\n";
    QTest::newRow("unclosed string") << "c"
                                     << "printf(\"never closed\n/* nor this";
}

void TestHighlighting::fragment_keeps_text_and_whitespace()
{
    QFETCH(QString, lexer);
    QFETCH(QString, code);
    const QString html = highlight_code(code, lexer);
    // The tag is left open in the comparison so that it may carry attributes; the fallback's bare
    // "<pre>" passes as well.
    QVERIFY2(html.startsWith(QStringLiteral("<pre")), qPrintable(html));
    QVERIFY(html.endsWith(QStringLiteral("</code></pre>")));
    // Colours must stand in style attributes: a class would need a style sheet that the fragment
    // does not bring along.
    QVERIFY2(!html.contains(QStringLiteral("class=")), qPrintable(html));
    // A carriage return before a line feed may go: the line break shows either way.
    QCOMPARE(shown_text(html).remove('\r'), QString(code).remove('\r'));
}

void TestHighlighting::schemes_differ_only_in_style_attributes()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter");
#endif
    const QString dark = highlight_code(SQL_SNIPPET, QStringLiteral("sql"));
    const QString light =
        highlight_code(SQL_SNIPPET, QStringLiteral("sql"), QStringLiteral("friendly"));
    QVERIFY(dark != light);
    // Pins down the default: leaving the scheme out means monokai.
    QCOMPARE(dark, highlight_code(SQL_SNIPPET, QStringLiteral("sql"), QStringLiteral("monokai")));
    // With the styles gone, tags and text must be identical, so a scheme can change colours but
    // not where the code is cut into spans.
    QCOMPARE(without_styles(dark), without_styles(light));
}

void TestHighlighting::unknown_scheme_throws_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("unknown") << "solarized";
    QTest::newRow("empty") << "";
    // Scheme names are case-sensitive, like lexer names. But an unknown scheme is an error, while
    // an unknown lexer merely gives plain code.
    QTest::newRow("capitalised") << "Monokai";
    QTest::newRow("path") << "../highlight/monokai";
}

void TestHighlighting::unknown_scheme_throws()
{
#if !TOVI_WITH_SOURCE_HIGHLIGHT
    QSKIP("built without the highlighter: there is no scheme to check");
#endif
    QFETCH(QString, style);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             highlight_code(QStringLiteral("x"), QStringLiteral("sql"), style));
    // The text holds a fenced block so that there is code to colour; the error must come out of
    // render_markdown() instead of being swallowed on the way.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             render_markdown(QStringLiteral("```sql\nx\n```"), style));
}

void TestHighlighting::missing_definitions_show_plain_code()
{
    Sandbox sandbox; // a resource root without the definitions
    const QString code = QStringLiteral("a<b && c");
    // Without definitions the scheme is not looked at: this unknown name does not throw, and the
    // result is the same fragment as in a build without the highlighter.
    QCOMPARE(highlight_code(code, QStringLiteral("sql"), QStringLiteral("no such scheme")),
             QStringLiteral("<pre><code>a&lt;b &amp;&amp; c</code></pre>"));
}

void TestHighlighting::markdown_renders_heading_table_and_coloured_code()
{
#if !TOVI_WITH_CMARK_GFM
    QSKIP("built without the converter");
#endif
    const QString markdown = QStringLiteral("# Joins\n\n"
                                            "Rows *matching* in both tables.\n\n"
                                            "| Join | Keeps |\n|---|---|\n| INNER | matches |\n\n"
                                            "```sql\nSELECT 1;\n```\n");
    const QString html = render_markdown(markdown, QStringLiteral("monokai"));
    QVERIFY(html.contains(QStringLiteral("<h1>Joins</h1>")));
    QVERIFY(html.contains(QStringLiteral("<p>Rows <em>matching</em> in both tables.</p>")));
    QVERIFY(html.contains(QStringLiteral("<th>Join</th>")));
    QVERIFY(html.contains(QStringLiteral("<td>matches</td>")));
    // The tag is left open in the comparison, so further attributes after the border do not break
    // the test.
    QVERIFY2(html.contains(QStringLiteral("<table border='1'")), qPrintable(html));
#if TOVI_WITH_SOURCE_HIGHLIGHT
    QCOMPARE(colour_of(html, QStringLiteral("SELECT")), QStringLiteral("#66d9ef"));
    // The same text in the other scheme shows that the style given to render_markdown() reaches
    // the code blocks.
    QCOMPARE(
        colour_of(render_markdown(markdown, QStringLiteral("friendly")), QStringLiteral("SELECT")),
        QStringLiteral("#007020"));
    // The block ends where its code ends: no empty last line.
    QVERIFY2(html.contains(QStringLiteral("</span></code></pre>")), qPrintable(html));
#else
    // The fallback drops the line feed before the closing fence as well.
    QVERIFY2(html.contains(QStringLiteral("<pre><code>SELECT 1;</code></pre>")), qPrintable(html));
#endif
}

void TestHighlighting::markdown_odd_input_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("shown"); // must appear in the HTML, escaped as needed
    QTest::addColumn<QString>("absent");

    // A fence that is never closed runs to the end of the text, so the last line is still code and
    // the marks themselves are not shown.
    QTest::newRow("unclosed fence") << "Intro\n\n```python\nx = 1 < 2\nmore"
                                    << "more"
                                    << "```";
    QTest::newRow("inline html shows as text") << "Press <kbd>Ctrl</kbd> now"
                                               << "&lt;kbd&gt;"
                                               << "<kbd>";
    QTest::newRow("html block shows as text") << "<script>alert(1)</script>\n\nAfter"
                                              << "&lt;script&gt;"
                                              << "<script>";
    // The number stays without a span too: an unknown language is not coloured by some general
    // rule.
    QTest::newRow("fence of unknown language") << "```klingon\nQapla' 42\n```"
                                               << "Qapla' 42"
                                               << "<span";
    QTest::newRow("fence without language") << "```\nplain <x>\n```"
                                            << "plain &lt;x&gt;"
                                            << "<span";
    // Any text contains the empty text, so just the last column tests something here: the result
    // must hold no tag at all.
    QTest::newRow("empty") << ""
                           << ""
                           << "<";
    // The text must come through unchanged and as ordinary text, not as a code block.
    QTest::newRow("odd unicode") << "caf\u00e9\u00a0\U0001F600\u2028\u05e9\u05dc\u05d5\u05dd"
                                 << "caf\u00e9\u00a0\U0001F600\u2028\u05e9\u05dc\u05d5\u05dd"
                                 << "<pre";
}

void TestHighlighting::markdown_odd_input()
{
#if !TOVI_WITH_CMARK_GFM
    QSKIP("built without the converter");
#endif
    QFETCH(QString, markdown);
    QFETCH(QString, shown);
    QFETCH(QString, absent);
    const QString html = render_markdown(markdown, QStringLiteral("friendly"));
    QVERIFY2(html.contains(shown), qPrintable(html));
    QVERIFY2(!html.contains(absent), qPrintable(html));
}

void TestHighlighting::markdown_of_a_megabyte()
{
    QString markdown;
    // The loop counts characters, not parts. Each part has 57 characters plus its number twice, so
    // parts 0 to 9999 take 647,780 and the loop goes on to five-digit numbers before it reaches a
    // million.
    for (int i = 0; markdown.size() < 1'000'000; ++i)
        markdown +=
            QStringLiteral("## Part %1\n\nText with `code` and <b>.\n\n```c\nint x = %1;\n```\n\n")
                .arg(i);
    const QString html = render_markdown(markdown, QStringLiteral("monokai"));
    QVERIFY(html.size() > markdown.size());
    // This heading lies well past the middle of the text, so output cut short early would fail
    // here. The budget for colours may run out, but the text must not.
    QVERIFY(html.contains(QStringLiteral("Part 9999")));
}

// Runs the tests without creating an application object. The .moc file has to be included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_APPLESS_MAIN(TestHighlighting)
#include "tst_highlighting.moc"
