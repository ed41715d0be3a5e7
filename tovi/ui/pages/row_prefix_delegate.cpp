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
    if (!start.pixmap.isNull())
        return start;
    QStyleOptionViewItem row = option;
    row.rect.moveTopLeft({0, 0});
    row.text = prefixes[prefix];
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    const qreal advance = QFontMetricsF(option.font).horizontalAdvance(prefixes[prefix]);
    // The rest of the text begins where the prefix ends in the whole row, often between two
    // pixels: the style draws it at the whole pixel before, and the painter moves it by the
    // fraction.
    start.shift = static_cast<int>(std::floor(advance));
    start.fraction = advance - start.shift;
    // The text rectangle of a one-line, left-aligned row does not depend on its text, so the
    // prefix's row gives the columns of every row of this look (and the style need not measure
    // each row's text for them).
    const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    start.split = text_rect.left() + margin + start.shift;
    start.end = text_rect.right() + 1 - margin;

    start.pixmap = QPixmap((QSizeF(option.rect.size()) * pixel_ratio).toSize());
    start.pixmap.setDevicePixelRatio(pixel_ratio);
    start.pixmap.fill(Qt::transparent);
    QPainter painter(&start.pixmap);
    style->drawControl(QStyle::CE_ItemViewItem, &row, &painter, widget);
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
    const Start& start = row_start(prefix, row, painter->device()->devicePixelRatio());
    // A row too narrow for the prefix and some text is elided inside the prefix: the style
    // paints it whole.
    if (start.end - start.split < start.shift) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    const qreal ratio = start.pixmap.devicePixelRatio();
    const auto copy_columns = [&](int from, int to) {
        painter->drawPixmap(
            QRectF(row.rect.left() + from, row.rect.top(), to - from, row.rect.height()),
            start.pixmap, QRectF(from * ratio, 0, (to - from) * ratio, row.rect.height() * ratio));
    };
    copy_columns(0, start.split);
    copy_columns(start.end, row.rect.width());

    QStyleOptionViewItem rest = row;
    rest.text = row.text.mid(prefixes[prefix].size());
    rest.rect.setLeft(row.rect.left() + start.shift);
    painter->save();
    painter->setClipRect(QRect(row.rect.left() + start.split, row.rect.top(),
                               start.end - start.split, row.rect.height()),
                         Qt::IntersectClip);
    painter->translate(start.fraction, 0);
    const QWidget* widget = row.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &rest, painter, widget);
    painter->restore();
}
