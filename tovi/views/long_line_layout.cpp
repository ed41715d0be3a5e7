#include "views/long_line_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Characters broken into lines at a time: the glyphs of one slice are all that a long paragraph
// holds at once while it is laid out.
constexpr int slice_length = 1 << 13;

void place_line(QTextLine line, qreal x, qreal top, qreal width)
{
    line.setLeadingIncluded(true);
    line.setLineWidth(width);
    line.setPosition(QPointF(x, top));
}

// The ranges of `ranges` that fall in [from, to), counted from `from`.
QList<QTextLayout::FormatRange> ranges_between(const QList<QTextLayout::FormatRange>& ranges,
                                               int from, int to)
{
    QList<QTextLayout::FormatRange> inside;
    for (QTextLayout::FormatRange range : ranges) {
        const int start = std::max(range.start, from);
        const int end = std::min(range.start + range.length, to);
        if (start < end) {
            range.start = start - from;
            range.length = end - start;
            inside.append(range);
        }
    }
    return inside;
}

// The selections of `context` in the document positions [from, to), counted from `from`.
QList<QTextLayout::FormatRange>
selections_between(const QAbstractTextDocumentLayout::PaintContext& context, int from, int to)
{
    QList<QTextLayout::FormatRange> ranges;
    for (const QAbstractTextDocumentLayout::Selection& selection : context.selections) {
        const int start = selection.cursor.selectionStart();
        ranges.append({start, selection.cursor.selectionEnd() - start, selection.format});
    }
    return ranges_between(ranges, from, to);
}

} // namespace

LongLineLayout::LongLineLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document)
{
}

bool LongLineLayout::suits(const QTextDocument* document)
{
    return document->blockCount() > many_paragraphs || has_long_paragraph(document);
}

bool LongLineLayout::has_long_paragraph(const QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 > long_paragraph)
            return true;
    }
    return false;
}

// The paragraph's direction, which a slice or a few lines of it would otherwise take from their
// own first letter: Hebrew at the start of a line would turn the line around.
QTextOption LongLineLayout::text_option(const QTextBlock& block) const
{
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(block.textDirection());
    return option;
}

qreal LongLineLayout::margin() const
{
    return document()->documentMargin();
}

qreal LongLineLayout::line_width() const
{
    return std::max<qreal>(0, width - 2 * margin());
}

// Lays out the blocks the change touched, and moves the ones below. A new page width lays out
// everything; a page without width (the widget pausing the layout) lays out nothing.
void LongLineLayout::documentChanged(int from, int removed, int added)
{
    const QTextDocument* doc = document();
    const qreal page = doc->pageSize().width();
    if (page <= 0) {
        paragraphs.clear();
        width = 0;
        laid_out_for = {};
        return;
    }
    // QTextDocument tells of the whole document, unchanged, whenever the widget sets its page
    // size, font or options again, as it does for every document it shows: laying out a long
    // paragraph or a million short ones again took seconds then.
    const LaidOutFor now{doc->defaultFont(),
                         doc->defaultTextOption().wrapMode(),
                         doc->defaultTextOption().tabStopDistance(),
                         margin(),
                         page,
                         doc->characterCount()};
    const bool restated = from == 0 && removed == 0 && added == now.characters;
    if (restated && now == laid_out_for) {
        emit update(QRectF(QPointF(0, 0), documentSize()));
        return;
    }
    laid_out_for = now;
    const int count = doc->blockCount();
    const int old_count = static_cast<int>(paragraphs.size());
    int first = doc->findBlock(from).blockNumber();
    int last = doc->findBlock(std::min(from + added, doc->characterCount() - 1)).blockNumber();
    int replaced = last - first + 1 - (count - old_count);
    measure_one_line();
    const bool whole = page != width || first < 0 || replaced < 0 || first + replaced > old_count;
    if (whole) {
        width = page;
        first = 0;
        last = count - 1;
        replaced = old_count;
    }
    const bool in_place = !whole && first == last && replaced == 1 &&
                          relaid_in_place(doc->findBlockByNumber(first), from, removed, added);
    if (!in_place) {
        std::vector<Paragraph> fresh;
        QTextBlock block = doc->findBlockByNumber(first);
        for (int number = first; number <= last; ++number, block = block.next())
            fresh.push_back(laid_out(block));
        const auto at = paragraphs.begin() + first;
        paragraphs.erase(at, at + replaced);
        paragraphs.insert(paragraphs.begin() + first, std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
    }

    qreal top = first > 0 ? paragraphs[first - 1].top + paragraphs[first - 1].height : margin();
    for (auto it = paragraphs.begin() + first; it != paragraphs.end(); ++it) {
        it->top = top;
        top += it->height;
    }
    if (documentSize() != reported_size) {
        reported_size = documentSize();
        emit documentSizeChanged(reported_size);
    }
    emit update(QRectF(0, paragraphs[first].top, width, documentSize().height()));
}

LongLineLayout::Paragraph LongLineLayout::laid_out(const QTextBlock& block) const
{
    Paragraph paragraph;
    if (fits_one_line(block)) {
        paragraph.height = one_line.height;
        return paragraph;
    }
    if (block.length() - 1 > long_paragraph) {
        block.layout()->clearLayout();
        paragraph.height = break_lines(block, 0, 0, &paragraph.lines,
                                       [](int /*next*/, qreal /*top*/) { return false; });
        return paragraph;
    }
    paragraph.height = lay_out_short(block);
    return paragraph;
}

qreal LongLineLayout::lay_out_short(const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    qreal height = 0;
    layout->setTextOption(text_option(block));
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        place_line(line, margin(), height, line_width());
        height += line.height();
    }
    layout->endLayout();
    return height;
}

// A short paragraph's QTextLayout, laid out at the page's width if it is not yet: a paragraph
// that fits_one_line is laid out only once it is drawn or the cursor comes to it. Qt forgets the
// lines when the text changes.
QTextLayout* LongLineLayout::short_layout(const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0 || std::abs(layout->lineAt(0).width() - line_width()) > 0.1)
        lay_out_short(block);
    return layout;
}

// True for a paragraph that a layout would certainly put on one line of the height every line
// of printable ASCII in the document's font has: no format of its own, and even at the widest of
// those letters it fits.
// Telling so costs a fraction of laying it out, which is most of the time of a document of a
// million short lines, such as formatted JSON.
bool LongLineLayout::fits_one_line(const QTextBlock& block) const
{
    const int length = block.length() - 1;
    if (length > long_paragraph || length * one_line.widest > line_width() ||
        block.blockFormat().propertyCount() > 0)
        return false;
    QTextBlock::iterator fragments = block.begin();
    if (!fragments.atEnd()) {
        if (fragments.fragment().charFormat().propertyCount() > 0)
            return false;
        if (!(++fragments).atEnd())
            return false;
    }
    const QString text = block.text();
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// The line that fits_one_line stands for, measured on a layout of its own as laid_out would.
void LongLineLayout::measure_one_line()
{
    const QFont font = document()->defaultFont();
    QTextLayout sample(QStringLiteral("x"), font, paintDevice());
    sample.setTextOption(document()->defaultTextOption());
    sample.beginLayout();
    QTextLine line = sample.createLine();
    place_line(line, margin(), 0, line_width());
    sample.endLayout();
    one_line.height = line.height();
    const QFontMetricsF metrics(font, paintDevice());
    one_line.widest = 0;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        one_line.widest = std::max(one_line.widest, metrics.horizontalAdvance(QChar(c)));
    // Room for what rounding to Qt's fixed point and kerning could add.
    one_line.widest += 1;
}

// Breaks the paragraph into lines as one QTextLayout of all of it would, from `start`, the start
// of a line at `top`, a slice at a time, and appends them to `lines`. The last line of a slice
// may end short only because the slice does; the next slice begins with that line. Stops early
// once `known(start of the next line, its top)` says the lines from there on are known. Returns
// the top of the line where it stopped, or the paragraph's height.
template <typename Known>
qreal LongLineLayout::break_lines(const QTextBlock& block, int start, qreal top,
                                  std::vector<Line>* lines, Known known) const
{
    const QList<QTextLayout::FormatRange> formats = block.textFormats();
    const int length = block.length() - 1;
    while (start < length) {
        const int end = std::min(length, start + slice_length);
        QTextLayout slice(text_between(block.position() + start, block.position() + end),
                          document()->defaultFont(), paintDevice());
        slice.setTextOption(text_option(block));
        slice.setFormats(ranges_between(formats, start, end));
        slice.beginLayout();
        int next = end;
        for (QTextLine line = slice.createLine(); line.isValid(); line = slice.createLine()) {
            place_line(line, margin(), top, line_width());
            const int line_end = start + line.textStart() + line.textLength();
            if (end < length && line_end >= end && line.textStart() > 0) {
                next = start + line.textStart();
                break;
            }
            lines->push_back({start + line.textStart(), top});
            top += line.height();
            if (known(line_end, top)) {
                slice.endLayout();
                return top;
            }
        }
        slice.endLayout();
        start = next;
    }
    return top;
}

// After an edit inside a long paragraph that stays long, breaks lines again from the line before
// the edit (which can take in a combining mark put at the start of the next) until they meet
// the old lines past the edit, which then only move.
bool LongLineLayout::relaid_in_place(const QTextBlock& block, int from, int removed, int added)
{
    Paragraph& paragraph = paragraphs[static_cast<size_t>(block.blockNumber())];
    std::vector<Line>& lines = paragraph.lines;
    if (lines.empty() || block.length() - 1 <= long_paragraph)
        return false;
    const int edit = from - block.position();
    const int shift = added - removed;
    const auto after =
        std::upper_bound(lines.begin(), lines.end(), edit,
                         [](int offset, const Line& line) { return offset < line.start; });
    const auto first = static_cast<size_t>(std::max<std::ptrdiff_t>(0, after - lines.begin() - 2));
    std::vector<Line> fresh;
    size_t old = first + 1;
    qreal moved_by = 0;
    bool met = false;
    const qreal end =
        break_lines(block, lines[first].start, lines[first].top, &fresh, [&](int next, qreal top) {
            if (next < edit + added)
                return false;
            while (old < lines.size() && lines[old].start + shift < next)
                ++old;
            met = old < lines.size() && lines[old].start + shift == next;
            moved_by = met ? top - lines[old].top : 0;
            return met;
        });
    if (met) {
        for (auto it = lines.begin() + static_cast<std::ptrdiff_t>(old); it != lines.end(); ++it) {
            it->start += shift;
            it->top += moved_by;
        }
        paragraph.height += moved_by;
    } else {
        old = lines.size();
        paragraph.height = end;
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                lines.begin() + static_cast<std::ptrdiff_t>(old));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
    return true;
}

// A character at a time: a QTextCursor would have the paragraph's own QTextLayout itemize all of
// it (tens of megabytes) only to place itself, and a fragment's text comes whole.
QString LongLineLayout::text_between(int from, int to) const
{
    const QTextDocument* doc = document();
    QString text(to - from, Qt::Uninitialized);
    QChar* out = text.data();
    for (int position = from; position < to; ++position)
        *out++ = doc->characterAt(position);
    return text;
}

const LongLineLayout::Paragraph* LongLineLayout::paragraph_of(const QTextBlock& block) const
{
    const int number = block.blockNumber();
    return number >= 0 && number < static_cast<int>(paragraphs.size()) ? &paragraphs[number]
                                                                       : nullptr;
}

bool LongLineLayout::in_long_paragraph(int position) const
{
    const Paragraph* paragraph = paragraph_of(document()->findBlock(position));
    return paragraph != nullptr && !paragraph->lines.empty();
}

QTextBlock LongLineLayout::block_at(qreal y) const
{
    if (paragraphs.empty())
        return {};
    const auto after = std::upper_bound(paragraphs.begin(), paragraphs.end(), y,
                                        [](qreal y, const Paragraph& p) { return y < p.top; });
    const auto number = std::max<std::ptrdiff_t>(0, after - paragraphs.begin() - 1);
    return document()->findBlockByNumber(static_cast<int>(number));
}

int LongLineLayout::line_count(const QTextBlock& block) const
{
    const Paragraph* paragraph = paragraph_of(block);
    if (paragraph == nullptr)
        return 0;
    return paragraph->lines.empty() ? short_layout(block)->lineCount()
                                    : static_cast<int>(paragraph->lines.size());
}

int LongLineLayout::line_start(const QTextBlock& block, int line) const
{
    const Paragraph& paragraph = *paragraph_of(block);
    return paragraph.lines.empty() ? short_layout(block)->lineAt(line).textStart()
                                   : paragraph.lines[static_cast<size_t>(line)].start;
}

int LongLineLayout::line_end(const QTextBlock& block, int line) const
{
    const Paragraph& paragraph = *paragraph_of(block);
    if (paragraph.lines.empty()) {
        const QTextLine text_line = short_layout(block)->lineAt(line);
        return text_line.textStart() + text_line.textLength();
    }
    const auto next = static_cast<size_t>(line) + 1;
    return next < paragraph.lines.size() ? paragraph.lines[next].start : block.length() - 1;
}

QRectF LongLineLayout::line_rect(const QTextBlock& block, int line) const
{
    const Paragraph& paragraph = *paragraph_of(block);
    if (paragraph.lines.empty()) {
        const QTextLine text_line = short_layout(block)->lineAt(line);
        return {0, paragraph.top + text_line.y(), width, text_line.height()};
    }
    const auto index = static_cast<size_t>(line);
    const qreal top = paragraph.lines[index].top;
    const qreal bottom =
        index + 1 < paragraph.lines.size() ? paragraph.lines[index + 1].top : paragraph.height;
    return {0, paragraph.top + top, width, bottom - top};
}

LongLineLayout::Place LongLineLayout::place_of(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const Paragraph* paragraph = paragraph_of(block);
    if (paragraph == nullptr)
        return {block, 0};
    const int offset = position - block.position();
    if (paragraph->lines.empty())
        return {block, std::max(0, short_layout(block)->lineForTextPosition(offset).lineNumber())};
    const auto after =
        std::upper_bound(paragraph->lines.begin(), paragraph->lines.end(), offset,
                         [](int offset, const Line& line) { return offset < line.start; });
    return {block, static_cast<int>(after - paragraph->lines.begin()) - 1};
}

void LongLineLayout::shape_lines(QTextLayout* layout, const QTextBlock& block, int first,
                                 int last) const
{
    const Paragraph& paragraph = *paragraph_of(block);
    const int from = paragraph.lines[static_cast<size_t>(first)].start;
    const int to = line_end(block, last);
    layout->setText(text_between(block.position() + from, block.position() + to));
    layout->setTextOption(text_option(block));
    layout->setFormats(ranges_between(block.textFormats(), from, to));
    layout->beginLayout();
    for (int line = first; line <= last; ++line) {
        QTextLine text_line = layout->createLine();
        if (!text_line.isValid())
            break;
        // The lines as they were broken: shaped from another start, Qt's items (at most 4,096
        // characters each) split elsewhere, and the widths can differ by a fraction of a pixel.
        text_line.setLeadingIncluded(true);
        text_line.setNumColumns(line_end(block, line) - line_start(block, line), line_width());
        text_line.setPosition(QPointF(margin(), paragraph.lines[static_cast<size_t>(line)].top));
    }
    layout->endLayout();
}

int LongLineLayout::position_in_line(const Place& place, qreal x) const
{
    const Paragraph& paragraph = *paragraph_of(place.block);
    if (paragraph.lines.empty())
        return place.block.position() + short_layout(place.block)->lineAt(place.line).xToCursor(x);
    QTextLayout layout(QString(), document()->defaultFont(), paintDevice());
    shape_lines(&layout, place.block, place.line, place.line);
    return place.block.position() + line_start(place.block, place.line) +
           layout.lineAt(0).xToCursor(x);
}

qreal LongLineLayout::x_in_line(const Place& place, int position) const
{
    const Paragraph& paragraph = *paragraph_of(place.block);
    const int offset = position - place.block.position();
    if (paragraph.lines.empty())
        return short_layout(place.block)->lineAt(place.line).cursorToX(offset);
    QTextLayout layout(QString(), document()->defaultFont(), paintDevice());
    shape_lines(&layout, place.block, place.line, place.line);
    return layout.lineAt(0).cursorToX(offset - line_start(place.block, place.line));
}

QRectF LongLineLayout::cursor_rect(int position) const
{
    const Place place = place_of(position);
    if (paragraph_of(place.block) == nullptr || line_count(place.block) == 0)
        return {};
    const QRectF line = line_rect(place.block, place.line);
    return {x_in_line(place, position), line.top(), qreal(cursor_width()), line.height()};
}

int LongLineLayout::moved(int position, QTextCursor::MoveOperation move, qreal page_height) const
{
    Place place = place_of(position);
    if (line_count(place.block) == 0)
        return position;
    switch (move) {
    case QTextCursor::StartOfLine:
        return place.block.position() + line_start(place.block, place.line);
    case QTextCursor::EndOfLine: {
        const int end = place.block.position() + line_end(place.block, place.line);
        // Like Qt: a line broken at a space ends before it, not at the next line's start.
        const bool wrapped = place.line + 1 < line_count(place.block);
        return wrapped && document()->characterAt(end - 1).isSpace() ? end - 1 : end;
    }
    case QTextCursor::Up:
    case QTextCursor::Down: {
        const qreal x = x_in_line(place, position);
        const bool down = move == QTextCursor::Down;
        if (page_height > 0) {
            const QRectF line = line_rect(place.block, place.line);
            const qreal y = line.center().y() + (down ? page_height : -page_height);
            return hitTest(QPointF(x, std::clamp(y, 0.0, documentSize().height() - 1)),
                           Qt::FuzzyHit);
        }
        if (down && place.line + 1 < line_count(place.block)) {
            ++place.line;
        } else if (down) {
            place = {place.block.next(), 0};
        } else if (place.line > 0) {
            --place.line;
        } else {
            place.block = place.block.previous();
            place.line = line_count(place.block) - 1;
        }
        if (!place.block.isValid() || line_count(place.block) == 0)
            return position;
        return position_in_line(place, x);
    }
    default:
        return position;
    }
}

int LongLineLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy /*accuracy*/) const
{
    const QTextBlock block = block_at(point.y());
    const Paragraph* paragraph = paragraph_of(block);
    if (paragraph == nullptr || line_count(block) == 0)
        return -1;
    int line = 0;
    if (paragraph->lines.empty()) {
        const int count = line_count(block);
        while (line + 1 < count && line_rect(block, line + 1).top() <= point.y())
            ++line;
    } else {
        const auto after = std::upper_bound(paragraph->lines.begin(), paragraph->lines.end(),
                                            point.y() - paragraph->top,
                                            [](qreal y, const Line& line) { return y < line.top; });
        line = std::max(0, static_cast<int>(after - paragraph->lines.begin()) - 1);
    }
    return position_in_line({block, line}, point.x());
}

int LongLineLayout::pageCount() const
{
    return 1;
}

QSizeF LongLineLayout::documentSize() const
{
    if (paragraphs.empty())
        return {width, 0};
    return {width, paragraphs.back().top + paragraphs.back().height + margin()};
}

QRectF LongLineLayout::frameBoundingRect(QTextFrame* /*frame*/) const
{
    return {QPointF(0, 0), documentSize()};
}

// Qt's text cursor asks for this before it reads a paragraph's lines.
QRectF LongLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    const Paragraph* paragraph = paragraph_of(block);
    if (paragraph != nullptr && paragraph->lines.empty())
        short_layout(block);
    return paragraph != nullptr ? QRectF(0, paragraph->top, width, paragraph->height) : QRectF();
}

void LongLineLayout::set_steady_cursor(int position)
{
    steady_cursor = position;
}

void LongLineLayout::draw(QPainter* painter, const PaintContext& context)
{
    const QRectF clip =
        context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    painter->setPen(context.palette.color(QPalette::Text));
    for (QTextBlock block = block_at(clip.top()); block.isValid(); block = block.next()) {
        const Paragraph* paragraph = paragraph_of(block);
        if (paragraph == nullptr || paragraph->top > clip.bottom())
            break;
        if (paragraph->lines.empty())
            draw_short(painter, context, block);
        else
            draw_long(painter, context, block, clip);
    }
}

int LongLineLayout::cursor_width() const
{
    bool ok = false;
    const int set = property("cursorWidth").toInt(&ok);
    return ok ? set : 1;
}

void LongLineLayout::draw_short(QPainter* painter, const PaintContext& context,
                                const QTextBlock& block) const
{
    const QPointF offset(0, paragraph_of(block)->top);
    const int start = block.position();
    QTextLayout* layout = short_layout(block);
    layout->draw(painter, offset, selections_between(context, start, start + block.length()),
                 context.clip);
    if (context.cursorPosition >= start && context.cursorPosition < start + block.length())
        layout->drawCursor(painter, offset, context.cursorPosition - start, cursor_width());
}

// Shapes only the lines in `clip`.
void LongLineLayout::draw_long(QPainter* painter, const PaintContext& context,
                               const QTextBlock& block, const QRectF& clip) const
{
    const Paragraph& paragraph = *paragraph_of(block);
    const auto line_at = [&paragraph](qreal y) {
        const auto after =
            std::upper_bound(paragraph.lines.begin(), paragraph.lines.end(), y - paragraph.top,
                             [](qreal y, const Line& line) { return y < line.top; });
        return std::max(0, static_cast<int>(after - paragraph.lines.begin()) - 1);
    };
    const int first = line_at(clip.top());
    const int last = line_at(clip.bottom());
    QTextLayout layout(QString(), document()->defaultFont(), paintDevice());
    shape_lines(&layout, block, first, last);
    const int from = block.position() + line_start(block, first);
    const int to = block.position() + line_end(block, last);
    const QPointF offset(0, paragraph.top);
    layout.draw(painter, offset, selections_between(context, from, to), clip);
    if (steady_cursor >= from && steady_cursor <= to)
        layout.drawCursor(painter, offset, steady_cursor - from, cursor_width());
}
