// The arrows of combo boxes and spin boxes: images compiled into the program that the style
// sheet names, drawn readably in both themes.
#include "utils/theme_manager.h"

#include <QComboBox>
#include <QImage>
#include <QSpinBox>
#include <QtTest>

namespace {

// Pixels of the arrows' grey in the rightmost `width` columns of the widget as drawn.
int arrow_pixels(QWidget& widget, int width)
{
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() - width; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - 0x8a) < 12 && std::abs(pixel.green() - 0x8a) < 12 &&
                     std::abs(pixel.blue() - 0x8a) < 12;
        }
    return count;
}

} // namespace

class TestStyleSheet : public QObject {
    Q_OBJECT

private slots:
    void arrow_images_are_compiled_in_data();
    void arrow_images_are_compiled_in();
    void combo_and_spin_boxes_draw_arrows_data();
    void combo_and_spin_boxes_draw_arrows();
};

void TestStyleSheet::arrow_images_are_compiled_in_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("down") << ":/icons/arrow_down.svg";
    QTest::newRow("up") << ":/icons/arrow_up.svg";
}

void TestStyleSheet::arrow_images_are_compiled_in()
{
    QFETCH(QString, path);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(10, 6));
}

void TestStyleSheet::combo_and_spin_boxes_draw_arrows_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

void TestStyleSheet::combo_and_spin_boxes_draw_arrows()
{
    QFETCH(QString, theme);
    ThemeManager themes;
    const QString style = themes.get_style(theme);
    QVERIFY(style.contains("url(:/icons/arrow_down.svg)"));

    QComboBox combo;
    combo.addItem("All Languages");
    combo.setStyleSheet(style);
    combo.resize(200, 36);
    QVERIFY2(arrow_pixels(combo, 30) >= 10, "no arrow on the combo box");

    QSpinBox spin;
    spin.setStyleSheet(style);
    spin.resize(100, 36);
    QVERIFY2(arrow_pixels(spin, 22) >= 10, "no arrows on the spin box");
}

QTEST_MAIN(TestStyleSheet)
#include "tst_style_sheet.moc"
