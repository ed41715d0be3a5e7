// The row prefix delegate paints the search page's rows pixel for pixel as the style paints them
// without it, in every state a row can be in, in both themes and after a theme change.
#include "ui/pages/row_prefix_delegate.h"
#include "utils/theme_manager.h"
#include "views/search_result.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QtTest>

#include <memory>

namespace {

const QStringList labels{
    tutorial_row_prefix() + "Python: Loops",
    snippet_row_prefix() + "Python: Sort a list",
    tutorial_row_prefix() + "Hebrew: \u05E2\u05D1\u05E8\u05D9\u05EA",
    snippet_row_prefix() + "Bell\u0007 and tab\there",
    "A row without a prefix",
    tutorial_row_prefix() +
        "Rust: Ownership, borrowing and lifetimes explained at a length no list row can show",
    snippet_row_prefix() + "Go: Loop over map",
};

// Pixels of `a` and `b` that differ; both images have the same size.
int differing_pixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

class TestRowPrefixDelegate : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void paints_rows_as_the_style_does_data();
    void paints_rows_as_the_style_does();
};

void TestRowPrefixDelegate::cleanup()
{
    qApp->setStyleSheet(QString());
}

void TestRowPrefixDelegate::paints_rows_as_the_style_does_data()
{
    // Themes or style sheets applied in turn; the rows are compared in the last.
    QTest::addColumn<QStringList>("themes");
    QTest::addColumn<int>("width");

    QTest::newRow("no style sheet") << QStringList{""} << 600;
    QTest::newRow("dark") << QStringList{"dark"} << 600;
    QTest::newRow("light") << QStringList{"light"} << 600;
    QTest::newRow("dark, narrow rows elided") << QStringList{"dark"} << 260;
    QTest::newRow("dark, then light") << QStringList{"dark", "light"} << 600;
    QTest::newRow("light, then dark") << QStringList{"light", "dark"} << 600;
    QTest::newRow("only the selection's colour changed")
        << QStringList{"QListWidget::item:selected { background-color: red; }",
                       "QListWidget::item:selected { background-color: blue; }"}
        << 600;
}

void TestRowPrefixDelegate::paints_rows_as_the_style_does()
{
    QFETCH(QStringList, themes);
    QFETCH(int, width);

    ThemeManager theme_manager;
    QListWidget list;
    list.setObjectName("tutorial_list");
    list.setFrameShape(QFrame::NoFrame);
    list.setUniformItemSizes(true);
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems(labels);
    list.resize(width + 120, 300); // painted wider first: the rows compared follow the resize
    auto* delegate = new RowPrefixDelegate({tutorial_row_prefix(), snippet_row_prefix()}, &list);
    QStyledItemDelegate plain;
    list.setItemDelegate(delegate);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    list.item(0)->setSelected(true);
    list.item(5)->setSelected(true);
    list.setCurrentRow(1, QItemSelectionModel::NoUpdate); // the focus frame, unselected
    // Hover is the selection's case with another colour; offscreen windows get no hover events.

    for (const QString& theme : themes) {
        const bool named = theme == "dark" || theme == "light";
        qApp->setStyleSheet(named ? theme_manager.get_style(theme) : theme);
        list.viewport()->grab(); // paints every row, filling the delegate's cache
    }
    list.resize(width, 300);
    const QImage drawn = list.viewport()->grab().toImage();
    list.setItemDelegate(&plain);
    const QImage expected = list.viewport()->grab().toImage();
    list.setItemDelegate(delegate);

    QCOMPARE(drawn.size(), expected.size());
    QCOMPARE(differing_pixels(drawn, expected), 0);
}

QTEST_MAIN(TestRowPrefixDelegate)
#include "tst_row_prefix_delegate.moc"
