/*
 * Paints a row as two lines of text over the style's own item background. A column on the left
 * holds the kind label; to its right stands the title, with matched letters in bold, above a dim
 * context line. `paint` reads the texts and match positions from the model's roles, and its
 * geometry must agree with the height that `sizeHint` reserves.
 */
#include "ui/palette_row_delegate.h"

#include "utils/theme_manager.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int padding = 6;

QColor dim_color(const QStyleOptionViewItem& option)
{
    if (theme_manager)
        return QColor(theme_manager->current_palette()[PaletteKey::SECONDARY_TEXT]);
    return option.palette.color(QPalette::PlaceholderText);
}

} // namespace

void PaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With the text emptied, the style draws the background and selection but no title, which
    // would otherwise show beneath the one painted below.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    // The current row is marked by its background alone: the themes' highlight colour for text
    // is meant for a strong background, which would leave the light theme's text unreadable.
    const QColor text_color = option.palette.color(QPalette::Text);
    const QRect area = option.rect.adjusted(padding, padding / 2, -padding, -padding / 2);
    const QFontMetrics metrics(option.font);
    const int line = metrics.height();

    // The painter is shared with the view, so the font and pen changed below are put back at the
    // end.
    painter->save();
    // The kind label, dim, in a column of its own.
    const int kind_width = metrics.horizontalAdvance(QStringLiteral("My Snippet")) + 2 * padding;
    painter->setFont(option.font);
    painter->setPen(dim_color(option));
    painter->drawText(QRect(area.left(), area.top(), kind_width, line),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(kind_role).toString());

    // The title in runs of plain and bold letters, cut with an ellipsis where the row ends.
    const QString title = index.data(Qt::DisplayRole).toString();
    const QList<int> matched = index.data(matched_role).value<QList<int>>();
    QFont bold = option.font;
    bold.setBold(true);
    const int right = area.right();
    int x = area.left() + kind_width;
    painter->setPen(text_color);
    // Each pass draws the longest stretch of equal weight. For "format" with matches 0, 1 and 4,
    // the runs are "fo" bold, "rm" plain, "a" bold and "t" plain.
    for (qsizetype start = 0; start < title.size() && x < right;) {
        const bool strong = matched.contains(static_cast<int>(start));
        qsizetype end = start + 1;
        while (end < title.size() && matched.contains(static_cast<int>(end)) == strong)
            ++end;
        const QString run = title.mid(start, end - start);
        const QFont& font = strong ? bold : option.font;
        // Bold letters are usually wider, so each run is measured in the font it is drawn with;
        // otherwise the next run would overlap it or leave a gap.
        const QFontMetrics run_metrics(font);
        QString shown = run;
        if (x + run_metrics.horizontalAdvance(run) > right)
            shown = run_metrics.elidedText(run, Qt::ElideRight, right - x);
        painter->setFont(font);
        painter->drawText(QRect(x, area.top(), right - x, line), Qt::AlignLeft | Qt::AlignVCenter,
                          shown);
        // A shortened run has used up the width, so nothing after it is drawn.
        if (shown != run)
            break;
        x += run_metrics.horizontalAdvance(run);
        start = end;
    }

    // The dim context line.
    const QString context = index.data(context_role).toString().simplified();
    painter->setFont(option.font);
    painter->setPen(dim_color(option));
    const int context_left = area.left() + kind_width;
    // `simplified()` has turned line breaks and tabs into single spaces, so a context of several
    // lines still fits on one.
    painter->drawText(QRect(context_left, area.top() + line, right - context_left, line),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(context, Qt::ElideRight, right - context_left));
    painter->restore();
}

QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QFontMetrics metrics(option.font);
    // Two lines plus the padding that `paint` takes off again; a change to either must be made in
    // both.
    return {option.rect.width(), 2 * metrics.height() + padding};
}
