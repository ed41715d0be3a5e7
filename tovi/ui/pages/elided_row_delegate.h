#pragma once

#include <QStyledItemDelegate>

// Keeps every row of a one-column list as wide as the list: a text longer than that is elided at
// its end, never laid wider than the list under a horizontal scroll bar, and the row's tool tip
// gives the whole text. With uniform row sizes a list takes its width from the first row, so
// without this a long first row (after a filter) widens every row past the visible part.
class ElidedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
