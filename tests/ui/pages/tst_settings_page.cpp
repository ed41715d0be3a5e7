/*
 * Checks the settings page from its starting state to what Apply sends out. The first test reads
 * the initial texts and values, and the second sets the combo box and spin box, then clicks the
 * button, once for each data row. Both signals append to one list of strings, so a single
 * comparison covers the values sent and their order.
 */
#include "ui/pages/settings_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

class TestSettingsPage : public QObject {
    Q_OBJECT

private slots:
    void controls_start_at_their_defaults();
    void apply_announces_theme_then_font_data();
    void apply_announces_theme_then_font();
};

void TestSettingsPage::controls_start_at_their_defaults()
{
    SettingsPage page;
    QCOMPARE(page.findChild<QLabel*>("settings_header")->text(), "Settings");
    QCOMPARE(page.theme_combo->count(), 2);
    QCOMPARE(page.theme_combo->itemText(0), "Dark (Default)");
    QCOMPARE(page.theme_combo->itemText(1), "Light");
    QCOMPARE(page.theme_combo->currentIndex(), 0);
    QCOMPARE(page.font_spin->value(), 12);
    QCOMPARE(page.apply_btn->objectName(), "primary_btn");
    QCOMPARE(page.apply_btn->text(), "Apply Settings");
    QCOMPARE(page.apply_btn->height(), 45);

    // The spin box clamps instead of refusing: 9 becomes 10 and 25 becomes 24, so 10 and 24 are
    // the ends of its range.
    page.font_spin->setValue(9);
    QCOMPARE(page.font_spin->value(), 10);
    page.font_spin->setValue(25);
    QCOMPARE(page.font_spin->value(), 24);
}

void TestSettingsPage::apply_announces_theme_then_font_data()
{
    QTest::addColumn<int>("theme_index");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("theme");
    // This row repeats the starting values, index 0 and size 12, so Apply has to send both signals
    // even when nothing was changed.
    QTest::newRow("dark") << 0 << 12 << "dark";
    QTest::newRow("light") << 1 << 18 << "light";
}

void TestSettingsPage::apply_announces_theme_then_font()
{
    QFETCH(int, theme_index);
    QFETCH(int, size);
    QFETCH(QString, theme);
    SettingsPage page;
    QStringList order;
    connect(&page, &SettingsPage::theme_changed, &page,
            [&](const QString& name) { order << "theme " + name; });
    connect(&page, &SettingsPage::font_changed, &page,
            [&](int points) { order << "font " + QString::number(points); });

    page.theme_combo->setCurrentIndex(theme_index);
    page.font_spin->setValue(size);
    QVERIFY(order.isEmpty()); // nothing happens before the button is pressed
    QTest::mouseClick(page.apply_btn, Qt::LeftButton);
    QCOMPARE(order, QStringList({"theme " + theme, "font " + QString::number(size)}));
}

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
