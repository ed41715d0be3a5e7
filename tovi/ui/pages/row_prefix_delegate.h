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

    // The start of a row drawn by the style with only the prefix as its text, and where the
    // rest goes. Columns count from the row's left edge: the pixmap gives everything before
    // `split` and from `end` on, where the style puts no text (its margin inside the text
    // rectangle). The prefix ends in a space, so `split` falls where neither part has ink.
    struct Start {
        QPixmap pixmap;
        int shift = 0;      // the prefix's width in whole pixels
        qreal fraction = 0; // and the rest of it
        int split = 0;
        int end = 0;
    };

    const Start& row_start(int prefix, const QStyleOptionViewItem& option, qreal pixel_ratio) const;

    QStringList prefixes;
    mutable std::map<Look, Start> starts;
};
