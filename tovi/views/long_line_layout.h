#pragma once

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>

#include <deque>
#include <vector>

// The layout of a plain-text document that holds a paragraph of megabytes, such as minified
// JSON or Base64 on one line, or a million short paragraphs, such as formatted JSON. Qt's own
// layout shapes a paragraph whole and holds about 32 bytes a character while it does; this one
// breaks a long paragraph into lines a slice at a time, keeps only where each line starts, and
// shapes again just the lines it draws. Short paragraphs are laid out as Qt does, in their own
// QTextLayout, once drawn or reached by the cursor, so the text cursor moves through them as usual;
// in a long one, the widget asks this layout where its lines are (cursor_rect, moved).
class LongLineLayout : public QAbstractTextDocumentLayout {
public:
    // A paragraph longer than this is a long one.
    static constexpr int long_paragraph = 1 << 16;

    // More paragraphs than this make a document that Qt's own layout lays out too slowly: about
    // 10 microseconds and 600 bytes a paragraph, all of them, where this one lays out only the
    // paragraphs it draws.
    static constexpr int many_paragraphs = 4096;

    explicit LongLineLayout(QTextDocument* document);

    // True for a document with a long paragraph or many paragraphs.
    static bool suits(const QTextDocument* document);
    static bool has_long_paragraph(const QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Where the cursor at `position` is drawn, in document coordinates.
    QRectF cursor_rect(int position) const;
    // Where a line up or down, a page (`page_height`) up or down, or to the start or end of the
    // line takes the cursor from `position`.
    int moved(int position, QTextCursor::MoveOperation move, qreal page_height) const;
    bool in_long_paragraph(int position) const;
    // The cursor shown in a long paragraph, or -1: steady, since the widget cannot know where
    // to repaint a blinking one there.
    void set_steady_cursor(int position);

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    struct Line {
        int start; // in the paragraph
        qreal top; // from the paragraph's top
    };
    struct Paragraph {
        qreal top = 0;
        qreal height = 0;
        std::vector<Line> lines; // only for a long paragraph
    };
    struct Place {
        QTextBlock block;
        int line; // in the block
    };

    struct OneLine {
        qreal height = 0;
        qreal widest = 0; // the widest printable ASCII letter
    };

    // What the paragraphs were laid out for.
    struct LaidOutFor {
        QFont font;
        QTextOption::WrapMode wrap = QTextOption::WrapAnywhere;
        qreal tab_stops = 0;
        qreal margin = 0;
        qreal width = 0;
        int characters = 0;
        bool operator==(const LaidOutFor&) const = default;
    };

    Paragraph laid_out(const QTextBlock& block) const;
    qreal lay_out_short(const QTextBlock& block) const;
    QTextLayout* short_layout(const QTextBlock& block) const;
    bool fits_one_line(const QTextBlock& block) const;
    void measure_one_line();
    template <typename Known>
    qreal break_lines(const QTextBlock& block, int start, qreal top, std::vector<Line>* lines,
                      Known known) const;
    bool relaid_in_place(const QTextBlock& block, int from, int removed, int added);
    const Paragraph* paragraph_of(const QTextBlock& block) const;
    QTextBlock block_at(qreal y) const;
    Place place_of(int position) const;
    int line_count(const QTextBlock& block) const;
    int line_start(const QTextBlock& block, int line) const;
    int line_end(const QTextBlock& block, int line) const;
    QRectF line_rect(const QTextBlock& block, int line) const;
    int position_in_line(const Place& place, qreal x) const;
    qreal x_in_line(const Place& place, int position) const;
    QString text_between(int from, int to) const;
    // A layout of lines [first, last] of a long paragraph, broken as laid_out broke them.
    void shape_lines(QTextLayout* layout, const QTextBlock& block, int first, int last) const;
    void draw_long(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                   const QRectF& clip) const;
    void draw_short(QPainter* painter, const PaintContext& context, const QTextBlock& block) const;
    int cursor_width() const;
    QTextOption text_option(const QTextBlock& block) const;
    qreal margin() const;
    qreal line_width() const;

    // By block number; empty while the page has no width. A deque, which grows without moving
    // what it holds: moving a million paragraphs at once took a tenth of a second.
    std::deque<Paragraph> paragraphs;
    qreal width = 0;
    int steady_cursor = -1;
    OneLine one_line;
    QSizeF reported_size; // as last told to the widget, which scrolls by it
    LaidOutFor laid_out_for;
};
