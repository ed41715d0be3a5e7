#include "ui/pages/row_prefix_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>
#include <utility>

namespace {

constexpr size_t max_looks = 32;

// Rows that the two-part paint reproduces exactly: one line of left-to-right text on the
// style's own background, nothing else in the row. The focus frame is left out: drawn
// half-transparent into a pixmap and copied, its pixels would come out a shade off (it is one
// row, painted whole).
bool is_plain_row(const QStyleOptionViewItem& option)
{
    constexpr auto extras = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::Alternate |
                            QStyleOptionViewItem::HasCheckIndicator |
                            QStyleOptionViewItem::HasDecoration;
    return option.direction == Qt::LeftToRight && !(option.state & QStyle::State_HasFocus) &&
           !(option.features & extras) && option.backgroundBrush.style() == Qt::NoBrush &&
           (option.displayAlignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft;
}

} // namespace

RowPrefixDelegate::RowPrefixDelegate(QStringList prefixes, QAbstractItemView* view)
    : QStyledItemDelegate(view), prefixes(std::move(prefixes))
{
    view->installEventFilter(this);
}

bool RowPrefixDelegate::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::StyleChange || type == QEvent::PaletteChange || type == QEvent::FontChange)
        starts.clear();
    return QStyledItemDelegate::eventFilter(watched, event);
}

const RowPrefixDelegate::Start& RowPrefixDelegate::row_start(int prefix,
                                                             const QStyleOptionViewItem& option,
                                                             qreal pixel_ratio) const
{
    const Look look{prefix,
                    static_cast<int>(option.state),
                    option.rect.width(),
                    option.rect.height(),
                    option.font.key(),
                    option.palette.cacheKey(),
                    pixel_ratio,
                    static_cast<int>(option.viewItemPosition)};
    // Every width the list is resized to makes new looks; a handful serve at any one time.
    if (starts.size() >= max_looks && !starts.count(look))
        starts.clear();
    Start& start = starts[look];
    if (start.pixmap.isNull()) {
        start.advance = QFontMetricsF(option.font).horizontalAdvance(prefixes[prefix]);
        QPixmap& pixmap = start.pixmap;
        pixmap = QPixmap((QSizeF(option.rect.size()) * pixel_ratio).toSize());
        pixmap.setDevicePixelRatio(pixel_ratio);
        pixmap.fill(Qt::transparent);
        QStyleOptionViewItem row = option;
        row.rect.moveTopLeft({0, 0});
        row.text = prefixes[prefix];
        QPainter painter(&pixmap);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, &painter, widget);
    }
    return start;
}

void RowPrefixDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    int prefix = 0;
    while (prefix < prefixes.size() && !row.text.startsWith(prefixes[prefix]))
        ++prefix;
    // Tab stops count from the start of the whole text, so a row with a tab is painted whole.
    if (prefix == prefixes.size() || !is_plain_row(row) || row.text.contains(QLatin1Char('\t'))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = row.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const Start& start = row_start(prefix, row, painter->device()->devicePixelRatio());
    // The rest of the text begins where the prefix ends in the whole row, often between two
    // pixels: the style draws it at the whole pixel before, and the painter moves it by the
    // fraction.
    const int shift = static_cast<int>(std::floor(start.advance));
    // Columns of the row, from its left edge: the prefix's pixmap gives everything before
    // `split` and from `end` on, where the style puts no text (its margin inside the text
    // rectangle). The prefix ends in a space, so `split` falls where neither part has ink.
    const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int split = text_rect.left() + margin + shift - row.rect.left();
    const int end = text_rect.right() + 1 - margin - row.rect.left();
    // A row too narrow for the prefix and some text is elided inside the prefix: the style
    // paints it whole.
    if (end - split < shift) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    const qreal ratio = start.pixmap.devicePixelRatio();
    const auto copy_columns = [&](int from, int to) {
        painter->drawPixmap(
            QRectF(row.rect.left() + from, row.rect.top(), to - from, row.rect.height()),
            start.pixmap, QRectF(from * ratio, 0, (to - from) * ratio, row.rect.height() * ratio));
    };
    copy_columns(0, split);
    copy_columns(end, row.rect.width());

    QStyleOptionViewItem rest = row;
    rest.text = row.text.mid(prefixes[prefix].size());
    rest.rect.setLeft(row.rect.left() + shift);
    painter->save();
    painter->setClipRect(
        QRect(row.rect.left() + split, row.rect.top(), end - split, row.rect.height()),
        Qt::IntersectClip);
    painter->translate(start.advance - shift, 0);
    style->drawControl(QStyle::CE_ItemViewItem, &rest, painter, widget);
    painter->restore();
}
