/*
 * Gives list rows no width of their own and shows a row's whole text as its tool tip.
 */
#include "ui/pages/elided_row_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

QSize ElidedRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // Only the height comes from the base class; a width of 0 cannot push a row past the viewport.
    return {0, QStyledItemDelegate::sizeHint(option, index).height()};
}

bool ElidedRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Other help events, and tips over no row, keep the default handling.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                       view->visualRect(index));
    return true;
}
