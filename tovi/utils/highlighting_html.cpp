#include "utils/highlighting_html.h"

#include <algorithm>
#include <srchilite/formatter.h>
#include <srchilite/parsestyles.h>
#include <srchilite/sourcehighlighter.h>
#include <string_view>

namespace {

// Writes each piece of text it gets into `html`, escaped, inside a span with `style` (none for
// the empty style). Source-highlight hands it whole tokens, adjacent ones of the same element
// joined.
class SpanFormatter final : public srchilite::Formatter {
public:
    SpanFormatter(std::string& html, const std::string& style)
        : html(html), opening(style.empty() ? std::string() : "<span style=\"" + style + "\">")
    {
    }

    void format(const std::string& text, const srchilite::FormatterParams* /*params*/) override
    {
        if (text.empty())
            return;
        html += opening;
        for (const char c : text) {
            switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            default:
                html += c;
            }
        }
        if (!opening.empty())
            html += "</span>";
    }

private:
    std::string& html;
    const std::string opening;
};

// A colour as the style file gives it: a quoted value stands as it is, a name as CSS knows it.
std::string colour(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

void add_declaration(std::string& style, std::string_view declaration)
{
    if (!style.empty())
        style += "; ";
    style += declaration;
}

} // namespace

HtmlFragmentWriter::HtmlFragmentWriter(const std::string& folder, const std::string& style_file)
    : folder(folder), formatters(srchilite::FormatterPtr(new SpanFormatter(html, std::string())))
{
    srchilite::parseStyles(folder, style_file, this, background);
    background = colour(background);
    // Text that no rule of the scheme names, as Source-highlight's "normal" element.
    if (const srchilite::FormatterPtr normal = formatters.hasFormatter("normal"); normal.get())
        formatters.setDefaultFormatter(normal);
}

bool HtmlFragmentWriter::createFormatter(const std::string& key, const std::string& color,
                                         const std::string& bgcolor,
                                         srchilite::StyleConstantsPtr styleconstants)
{
    // The first definition of an element holds, as in Source-highlight.
    if (formatters.hasFormatter(key).get())
        return false;
    std::string style;
    if (styleconstants.get()) {
        for (const srchilite::StyleConstant constant : *styleconstants) {
            if (constant == srchilite::ISBOLD)
                add_declaration(style, "font-weight: bold");
            else if (constant == srchilite::ISITALIC)
                add_declaration(style, "font-style: italic");
            else if (constant == srchilite::ISUNDERLINE)
                add_declaration(style, "text-decoration: underline");
        }
    }
    if (!color.empty())
        add_declaration(style, "color: " + colour(color));
    if (!bgcolor.empty())
        add_declaration(style, "background-color: " + colour(bgcolor));
    formatters.addFormatter(key, srchilite::FormatterPtr(new SpanFormatter(html, style)));
    return true;
}

std::string HtmlFragmentWriter::write(const std::string& code, const std::string& language_file)
{
    html = "<pre style=\"background-color: " + background + ";\"><code>";
    srchilite::SourceHighlighter highlighter(lexers.getHighlightState(folder, language_file));
    highlighter.setFormatterManager(&formatters);
    // Adjacent tokens of one element share a span.
    highlighter.setOptimize(true);
    // A line ends at LF, CR LF or a lone CR (old Mac files); the fragment breaks lines with LF.
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(code.find_first_of("\r\n", start), code.size());
        rules.start_line();
        highlighter.highlightParagraph(code.substr(start, end - start));
        if (end == code.size())
            break;
        html += '\n';
        start = end + (code.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    html += "</code></pre>";
    return std::move(html);
}
