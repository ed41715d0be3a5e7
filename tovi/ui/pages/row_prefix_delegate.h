#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <map>
#include <tuple>

class QAbstractItemView;

// Paints list rows that begin with one of a few fixed prefixes exactly as the style does, but
// without shaping the prefix on every paint: Qt's FreeType engine decodes a colour emoji's
// bitmap each time it measures the glyph. The start of a row up to the end of its prefix
// (background, state and prefix) is drawn once per look into a pixmap and copied from there;
// the style draws the rest of the row, shifted by the prefix's width, beside it.
class RowPrefixDelegate : public QStyledItemDelegate {
public:
    RowPrefixDelegate(QStringList prefixes, QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // A new style sheet, palette or font makes every cached look stale: they are dropped.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Prefix, state, row size, font, palette, device pixel ratio, row position.
    using Look = std::tuple<int, int, int, int, QString, qint64, qreal, int>;

    // The start of a row drawn by the style with only the prefix as its text, and the prefix's
    // width in the row's font.
    struct Start {
        QPixmap pixmap;
        qreal advance = 0;
    };

    const Start& row_start(int prefix, const QStyleOptionViewItem& option, qreal pixel_ratio) const;

    QStringList prefixes;
    mutable std::map<Look, Start> starts;
};
