#pragma once

#include <QStyledItemDelegate>

// Draws a find-anything row: the kind label, the title with its matched letters in bold, and a
// dim line of context under it; long text is elided.
class PaletteRowDelegate : public QStyledItemDelegate {
public:
    // Item data roles beside the title (Qt::DisplayRole).
    static constexpr int kind_role = Qt::UserRole + 1;
    static constexpr int context_role = Qt::UserRole + 2;
    static constexpr int matched_role = Qt::UserRole + 3; // QList<int>: title positions in bold

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
