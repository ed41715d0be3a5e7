#include "utils/code_blocks.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

bool is_blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

using Line = SourceLines::Line;

// The lines of a text, each without its line break.
std::vector<Line> lines_of(const QString& text)
{
    std::vector<Line> lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.push_back({begin, i});
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        begin = i + 1;
    }
    lines.push_back({begin, text.size()});
    return lines;
}

// A fence: up to three blanks, then three or more backticks or tildes.
struct Fence {
    QChar mark;
    qsizetype length;
    qsizetype after; // where the info string begins
};

std::optional<Fence> fence_at(const QString& text, const Line& line)
{
    qsizetype i = line.begin;
    while (i < line.end && i - line.begin < 3 && text[i] == u' ')
        ++i;
    if (i == line.end || (text[i] != u'`' && text[i] != u'~'))
        return std::nullopt;
    const QChar mark = text[i];
    const qsizetype start = i;
    while (i < line.end && text[i] == mark)
        ++i;
    if (i - start < 3)
        return std::nullopt;
    return Fence{mark, i - start, i};
}

std::optional<Fence> opening_fence(const QString& text, const Line& line)
{
    std::optional<Fence> fence = fence_at(text, line);
    // A backtick in the info string makes the line inline code, not a fence.
    if (fence && fence->mark == u'`' &&
        QStringView(text).sliced(fence->after, line.end - fence->after).contains(u'`'))
        return std::nullopt;
    return fence;
}

bool closes(const QString& text, const Line& line, const Fence& opening)
{
    const std::optional<Fence> fence = fence_at(text, line);
    if (!fence || fence->mark != opening.mark || fence->length < opening.length)
        return false;
    for (qsizetype i = fence->after; i < line.end; ++i)
        if (!is_blank(text[i]))
            return false;
    return true;
}

// The first word of the info string, lower-cased, as the Markdown renderer names the language.
QString info_language(const QString& text, const Line& line, const Fence& fence)
{
    return QStringView(text)
        .sliced(fence.after, line.end - fence.after)
        .toString()
        .section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)
        .trimmed()
        .toLower();
}

// The cursor positions where the lines of `text` begin, as a rich-text view breaks a
// preformatted text into paragraphs: at LF, CR LF and U+2029, and at a lone CR when
// `lone_cr_breaks` (the highlighter's fragments break there; plain text loses the CR).
std::vector<qsizetype> line_starts(const QString& text, bool lone_cr_breaks)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == QChar::ParagraphSeparator)
            starts.push_back(i + 1);
        else if (c == u'\r' && lone_cr_breaks && (i + 1 == text.size() || text[i + 1] != u'\n'))
            starts.push_back(i + 1);
    }
    return starts;
}

// How many of the text's first lines a view showing `lines` paragraphs leaves out, when the
// text begins its lines at `starts`. A rich-text view may leave out the empty line before a first
// line break and the one after a last (a plain preformatted block drops both); nothing when the
// count fits no such reading, or more than one.
std::optional<int> lines_left_out(const std::vector<qsizetype>& starts, const QString& text,
                                  int lines)
{
    const auto count = static_cast<int>(starts.size());
    const bool leading =
        count > 1 && std::all_of(text.begin(), text.begin() + starts[1], [](QChar c) {
            return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
        });
    const bool trailing = count > 1 && starts.back() == text.size();
    std::optional<int> left_out;
    int readings = 0;
    for (const int first : {0, 1})
        for (const int last : {0, 1})
            if ((first == 0 || leading) && (last == 0 || trailing) &&
                count - first - last == lines && (readings == 0 || *left_out != first)) {
                left_out = first;
                ++readings;
            }
    if (readings != 1)
        return std::nullopt;
    return left_out;
}

// The line that holds the character at `offset`.
int line_of(const std::vector<qsizetype>& starts, qsizetype offset)
{
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) -
                            starts.begin()) -
           1;
}

// A code element of a document: the numbers of its first and last paragraphs.
struct Element {
    int first;
    int last;
};

// Every preformatted element: a run of paragraphs that keep their lines whole. Each element
// carries its top margin on its first line and its bottom margin on its last, which separates
// two elements that follow one another.
std::vector<Element> preformatted_elements(const QTextDocument& document)
{
    std::vector<Element> elements;
    bool open = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (!format.nonBreakableLines()) {
            open = false;
            continue;
        }
        if (open && format.topMargin() <= 0)
            elements.back().last = block.blockNumber();
        else
            elements.push_back({block.blockNumber(), block.blockNumber()});
        open = format.bottomMargin() <= 0;
    }
    return elements;
}

// The paragraphs on a background that end the document.
std::vector<Element> trailing_box(const QTextDocument& document)
{
    std::vector<Element> elements;
    for (QTextBlock block = document.lastBlock(); block.isValid(); block = block.previous()) {
        if (!block.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
            break;
        if (elements.empty())
            elements.push_back({block.blockNumber(), block.blockNumber()});
        elements.back().first = block.blockNumber();
    }
    return elements;
}

std::optional<StoredBlock> block_of(const ShownCode& code, const ShownCode::Part& part)
{
    if (part.begin >= part.end)
        return std::nullopt;
    return StoredBlock{code.text.sliced(part.begin, part.end - part.begin), part.language};
}

} // namespace

ShownCode whole_block(const QString& text, const QString& language)
{
    return {text, {{0, text.size(), language}}};
}

ShownCode fenced_code(const QString& markdown)
{
    ShownCode shown{markdown, {}};
    const std::vector<Line> lines = lines_of(markdown);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<Fence> fence = opening_fence(markdown, lines[i]);
        if (!fence)
            continue;
        size_t close = i + 1;
        while (close < lines.size() && !closes(markdown, lines[close], *fence))
            ++close;
        if (close > i + 1)
            shown.parts.push_back({lines[i + 1].begin, lines[close - 1].end,
                                   info_language(markdown, lines[i], *fence)});
        i = close;
    }
    return shown;
}

SourceLines::SourceLines(const QString& source) : source(source), lines(lines_of(source))
{
}

std::optional<QString> SourceLines::stored_lines(int first, int last, const QString& literal) const
{
    if (first < 1 || last < first || static_cast<size_t>(last) > lines.size())
        return std::nullopt;
    const qsizetype begin = lines[static_cast<size_t>(first - 1)].begin;
    const qsizetype end = lines[static_cast<size_t>(last - 1)].end;
    const QString stored = source.sliced(begin, end - begin);
    const auto as_parsed = [](QString text) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        text.replace(QChar(0), QChar::ReplacementCharacter);
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text;
    };
    if (as_parsed(stored + u'\n') != as_parsed(literal))
        return std::nullopt;
    return stored;
}

CodeBlockMap::CodeBlockMap(std::vector<ShownCode> shown, CodeLayout layout)
    : shown(std::move(shown)), layout(layout)
{
}

bool CodeBlockMap::is_empty() const
{
    return !first_block();
}

std::optional<StoredBlock> CodeBlockMap::first_block() const
{
    for (const ShownCode& code : shown)
        for (const ShownCode::Part& part : code.parts)
            if (std::optional<StoredBlock> block = block_of(code, part))
                return block;
    return std::nullopt;
}

std::optional<StoredBlock> CodeBlockMap::block_at(const QTextDocument& document, int position) const
{
    // An element without text shows no paragraph at all.
    std::vector<const ShownCode*> with_text;
    for (const ShownCode& code : shown)
        if (!code.text.isEmpty())
            with_text.push_back(&code);
    const std::vector<Element> elements = layout == CodeLayout::preformatted
                                              ? preformatted_elements(document)
                                              : trailing_box(document);
    if (elements.size() != with_text.size())
        return std::nullopt;

    const QTextBlock paragraph = document.findBlock(position);
    if (!paragraph.isValid())
        return std::nullopt;
    const int number = paragraph.blockNumber();
    const auto element = std::find_if(elements.begin(), elements.end(), [number](const Element& e) {
        return e.first <= number && number <= e.last;
    });
    if (element == elements.end())
        return std::nullopt;
    const ShownCode& code = *with_text[static_cast<size_t>(element - elements.begin())];
    if (code.parts.size() == 1 && code.parts[0].begin == 0 && code.parts[0].end == code.text.size())
        return block_of(code, code.parts[0]);

    // Blocks inside a longer text: the paragraph's line of the text tells which.
    const int shown_lines = element->last - element->first + 1;
    std::vector<qsizetype> starts = line_starts(code.text, true);
    std::optional<int> left_out = lines_left_out(starts, code.text, shown_lines);
    if (!left_out) {
        starts = line_starts(code.text, false);
        left_out = lines_left_out(starts, code.text, shown_lines);
        if (!left_out)
            return std::nullopt;
    }
    const int line = number - element->first + *left_out;
    for (const ShownCode::Part& part : code.parts)
        if (part.begin < part.end && line_of(starts, part.begin) <= line &&
            line <= line_of(starts, part.end))
            return block_of(code, part);
    return std::nullopt;
}
