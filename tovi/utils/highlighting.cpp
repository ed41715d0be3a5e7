#include "utils/highlighting.h"

#include <functional>

#if TOVI_WITH_SOURCE_HIGHLIGHT
#include "utils/highlighting_html.h"
#include "utils/resource_utils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <srchilite/langmap.h>
#include <srchilite/settings.h>
#include <stdexcept>
#endif

#if TOVI_WITH_CMARK_GFM
#include <QByteArray>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <memory>
#include <vector>
#endif

// Lines end where the fragment writer ends them: at LF, CR LF or a lone CR.
qint64 highlight_cost(const QString& code)
{
    qint64 cost = 0;
    qsizetype length = 0;
    qsizetype word = 0;
    const auto end_word = [&] {
        if (word > long_word)
            cost += long_word_weight * word * word;
        word = 0;
    };
    const auto end_line = [&] {
        end_word();
        cost += length > max_highlighted_line ? highlight_budget + 1 : length * (length + 64);
        length = 0;
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < code.size() && code[i + 1] == u'\n')
                ++i;
            end_line();
            continue;
        }
        ++length;
        if (c.isLetterOrNumber() || c == u'_' || c == u'.')
            ++word;
        else
            end_word();
    }
    end_line();
    return cost;
}

namespace {

// Turns pieces of code into fragments in one colour scheme. Made anew by every adapter call, so
// that a Markdown text with many code blocks reads the scheme once.
using CodeFormatter = std::function<QString(const QString& code, const QString& lexer_name)>;

// Without the highlighter the code is shown as it stands, escaped so that `#include <stdio.h>`
// or `a<b` keeps every character.
QString plain_code(const QString& code)
{
    return QStringLiteral("<pre><code>") + code.toHtmlEscaped() + QStringLiteral("</code></pre>");
}

#if TOVI_WITH_SOURCE_HIGHLIGHT

// The program's own style, language and output definitions, installed beside the style sheet.
QString data_folder()
{
    return get_resource_path(QStringLiteral("tovi/resources/highlight"));
}

std::string native_path(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The style file of a scheme. Only plain names are looked up, so a name can never reach
// another folder.
std::string style_file(const QString& folder, const QString& style)
{
    const bool plain_name =
        !style.isEmpty() && std::all_of(style.begin(), style.end(), [](QChar c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        });
    const QString file = style + QStringLiteral(".style");
    if (!plain_name || !QFileInfo::exists(folder + '/' + file))
        throw std::runtime_error("unknown highlight style: " + style.toStdString());
    return file.toStdString();
}

// The definition file of a lexer name: the program's map names it, the file lies in the
// program's folder or else among Source-highlight's own definitions. A name the map does not
// know, the empty name included, gets the plain-text definition.
std::string language_file(srchilite::LangMap& map, const QString& folder, const QString& lexer_name)
{
    std::string file = map.getFileName(lexer_name.toStdString());
    if (file.empty())
        file = map.getFileName("text");
    const QString own = folder + '/' + QString::fromStdString(file);
    if (QFileInfo::exists(own))
        return native_path(own);
    return srchilite::Settings::getDefaultDataDir() + '/' + file;
}

CodeFormatter make_code_formatter(const QString& style)
{
    const QString folder = data_folder();
    // A program installed without its definitions still shows code, uncoloured.
    if (!QFileInfo::exists(folder + QStringLiteral("/lang.map")))
        return [](const QString& code, const QString&) { return plain_code(code); };

    auto writer =
        std::make_shared<HtmlFragmentWriter>(native_path(folder), style_file(folder, style));
    auto map = std::make_shared<srchilite::LangMap>(native_path(folder), "lang.map");
    map->open();
    // Looked up once for all the code blocks of a text, not once a block.
    const std::string plain = language_file(*map, folder, QStringLiteral("text"));
    // One budget for all the code blocks of a text: once spent, further blocks are plain.
    auto budget = std::make_shared<qint64>(highlight_budget);
    return [writer, map, folder, plain, budget](const QString& code, const QString& lexer_name) {
        const std::string text = code.toStdString();
        const qint64 cost = highlight_cost(code);
        if (cost > *budget)
            return QString::fromStdString(writer->write(text, plain));
        *budget -= cost;
        try {
            return QString::fromStdString(
                writer->write(text, language_file(*map, folder, lexer_name)));
        } catch (const std::runtime_error&) {
            // The expression engine gives up on some code (a word of a few hundred letters
            // exhausts its stack in the C definition); such code is shown uncoloured too.
            return QString::fromStdString(writer->write(text, plain));
        }
    };
}

#else

CodeFormatter make_code_formatter(const QString& /*style*/)
{
    return [](const QString& code, const QString&) { return plain_code(code); };
}

#endif

#if TOVI_WITH_CMARK_GFM

template <typename T, void (*release)(T*)> struct Releaser {
    void operator()(T* pointer) const { release(pointer); }
};
using ParserHandle = std::unique_ptr<cmark_parser, Releaser<cmark_parser, cmark_parser_free>>;
using NodeHandle = std::unique_ptr<cmark_node, Releaser<cmark_node, cmark_node_free>>;

void release_text(char* text)
{
    cmark_get_default_mem_allocator()->free(text);
}
using TextHandle = std::unique_ptr<char, Releaser<char, release_text>>;

QString literal_of(cmark_node* node)
{
    const char* literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

// The language named after an opening fence: its first word, lower-cased (```Python title).
QString fence_language(cmark_node* node)
{
    const char* info = cmark_node_get_fence_info(node);
    if (!info)
        return QString();
    return QString::fromUtf8(info)
        .section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)
        .toLower();
}

// Puts `replacement` where `node` stood and frees `node`.
void replace_node(cmark_node* node, cmark_node* replacement)
{
    cmark_node_replace(node, replacement);
    cmark_node_free(node);
}

// The nodes that render_markdown shows as code, each coloured by the code formatter.
bool is_shown_as_code(cmark_node_type type)
{
    return type == CMARK_NODE_CODE_BLOCK || type == CMARK_NODE_HTML_BLOCK;
}

// Rewrites the tree before it is rendered: code blocks become custom blocks holding the
// highlighted fragment, which the renderer copies as it stands. Raw HTML in the Markdown is
// shown as text, a block of it coloured as HTML source, so a tutorial cannot inject markup and
// no character of it is lost.
void colour_code_blocks(cmark_node* document, const CodeFormatter& format)
{
    std::vector<cmark_node*> nodes;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (event == CMARK_EVENT_ENTER &&
            (is_shown_as_code(type) || type == CMARK_NODE_HTML_INLINE))
            nodes.push_back(node);
    }
    cmark_iter_free(iter);

    for (cmark_node* node : nodes) {
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_HTML_INLINE) {
            cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
            cmark_node_set_literal(text, cmark_node_get_literal(node));
            replace_node(node, text);
            continue;
        }
        const QString language =
            type == CMARK_NODE_CODE_BLOCK ? fence_language(node) : QStringLiteral("html");
        // The block's text ends with the line break before the closing fence, which a
        // preformatted block would show as an empty last line.
        QString code = literal_of(node);
        if (code.endsWith(QLatin1Char('\n')))
            code.chop(1);
        const QByteArray fragment = format(code, language).toUtf8();
        cmark_node* block = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
        cmark_node_set_on_enter(block, fragment.constData());
        replace_node(node, block);
    }
}

// A rich-text view draws a table without lines unless the table asks for them.
QString with_table_borders(QString html)
{
    return html.replace(
        QStringLiteral("<table>"),
        QStringLiteral("<table border='1' cellspacing='0' cellpadding='6' "
                       "style='border-collapse: collapse; border-color: #808080;'>"));
}

#endif

} // namespace

QString highlight_code(const QString& code, const QString& lexer_name, const QString& style)
{
    return make_code_formatter(style)(code, lexer_name);
}

#if TOVI_WITH_CMARK_GFM

QString render_markdown(const QString& text, const QString& style)
{
    const CodeFormatter format = make_code_formatter(style);
    cmark_gfm_core_extensions_ensure_registered();
    ParserHandle parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension("table"));
    const QByteArray markdown = text.toUtf8();
    cmark_parser_feed(parser.get(), markdown.constData(), static_cast<size_t>(markdown.size()));
    const NodeHandle document(cmark_parser_finish(parser.get()));
    colour_code_blocks(document.get(), format);
    const TextHandle html(cmark_render_html(document.get(), CMARK_OPT_DEFAULT,
                                            cmark_parser_get_syntax_extensions(parser.get())));
    return with_table_borders(QString::fromUtf8(html.get()));
}

namespace {

// A code block's own text as the Markdown holds it. The parser's literal has its line breaks
// made LF and, in a block indented inside a list or a quote, the indentation taken away; the
// stored lines are taken whenever they hold that literal.
QString stored_code(const SourceLines& markdown, cmark_node* node, QString literal)
{
    const int first = cmark_node_get_start_line(node);
    const int last = cmark_node_get_end_line(node);
    int fence_length = 0;
    int fence_offset = 0;
    char fence_character = 0;
    std::optional<QString> stored;
    if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK)
        stored = markdown.stored_lines(first, last, literal);
    else if (cmark_node_get_fenced(node, &fence_length, &fence_offset, &fence_character))
        // Without the fences; a fence left open runs to the last line.
        for (const int end : {last - 1, last})
            if (!stored)
                stored = markdown.stored_lines(first + 1, end, literal);
    if (stored)
        return *stored;
    if (literal.endsWith(QLatin1Char('\n')))
        literal.chop(1);
    return literal;
}

} // namespace

std::vector<ShownCode> markdown_code(const QString& markdown)
{
    cmark_gfm_core_extensions_ensure_registered();
    ParserHandle parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension("table"));
    const QByteArray bytes = markdown.toUtf8();
    cmark_parser_feed(parser.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    const NodeHandle document(cmark_parser_finish(parser.get()));

    const SourceLines lines(markdown);
    std::vector<ShownCode> shown;
    cmark_iter* iter = cmark_iter_new(document.get());
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (event != CMARK_EVENT_ENTER || !is_shown_as_code(type))
            continue;
        const QString language =
            type == CMARK_NODE_CODE_BLOCK ? fence_language(node) : QStringLiteral("html");
        shown.push_back(whole_block(stored_code(lines, node, literal_of(node)), language));
    }
    cmark_iter_free(iter);
    return shown;
}

#else

std::vector<ShownCode> markdown_code(const QString& markdown)
{
    return {fenced_code(markdown)};
}

// Without the converter the Markdown is shown as it stands, escaped like plain code.
QString render_markdown(const QString& text, const QString& /*style*/)
{
    return QStringLiteral("<pre>") + text.toHtmlEscaped() + QStringLiteral("</pre>");
}

#endif
