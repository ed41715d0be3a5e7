// What the style sheet makes of widgets on screen, in both themes: the arrows of combo and spin
// boxes (images compiled into the program), the scroll strips of long dropdown lists, the
// keyboard focus marks, and Qt's own file dialog as the export opens it.
#include "database/manager.h"
#include "support/test_support.h"
#include "ui/nav_button.h"
#include "ui/pages/home_page.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/tool_card.h"
#include "ui/sidebar.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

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

double luminance(QColor color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// The contrast ratio of two colours as the web's accessibility guidelines define it, 1 to 21.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between `background` and any pixel inside `area` of `image`: at
// least that of the text drawn there.
double strongest_contrast(const QImage& image, QRect area, QColor background)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
           std::abs(a.blue() - b.blue()) < 8;
}

// The program's start-up, reduced to what a page needs: the two instances and the style sheet.
struct Program {
    explicit Program(const QString& theme)
    {
        db_manager = &database;
        theme_manager = &themes;
        qApp->setStyleSheet(themes.get_style(theme));
    }
    ~Program() { qApp->setStyleSheet(QString()); }
    QColor colour(PaletteKey key) const { return QColor(themes.current_palette()[key]); }

    ThemeManager themes; // made before the sandbox moves the resource root away from the template
    Sandbox sandbox;
    DatabaseManager database;
};

} // namespace

class TestStyleSheet : public QObject {
    Q_OBJECT

private slots:
    void arrow_images_are_compiled_in_data();
    void arrow_images_are_compiled_in();
    void combo_and_spin_boxes_draw_arrows_data();
    void combo_and_spin_boxes_draw_arrows();
    void long_dropdown_lists_scroll_on_themed_strips_data();
    void long_dropdown_lists_scroll_on_themed_strips();
    void focus_has_its_own_mark_data();
    void focus_has_its_own_mark();
    void export_dialog_is_readable_data();
    void export_dialog_is_readable();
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

void TestStyleSheet::long_dropdown_lists_scroll_on_themed_strips_data()
{
    combo_and_spin_boxes_draw_arrows_data();
}

void TestStyleSheet::long_dropdown_lists_scroll_on_themed_strips()
{
    QFETCH(QString, theme);
    Program program(theme);
    QComboBox combo;
    for (int item = 0; item < 200; ++item) // far taller than the screen
        combo.addItem(QStringLiteral("Topic %1").arg(item));
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();

    QList<QWidget*> strips;
    for (QWidget* child : combo.findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()) == "QComboBoxPrivateScroller")
            strips << child;
    QCOMPARE(strips.size(), 2);
    QWidget* down = strips.at(0)->isVisible() ? strips.at(0) : strips.at(1);
    QTRY_VERIFY(down->isVisible() && down->height() > 0);
    const QImage image = down->grab().toImage();
    const QColor card = program.colour(PaletteKey::CARD_BG);
    QVERIFY2(near(image.pixelColor(2, image.height() / 2), card),
             qPrintable(image.pixelColor(2, image.height() / 2).name()));
    // The arrow: grey pixels far from the strip's background.
    int arrow = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            arrow += std::abs(pixel.red() - pixel.blue()) < 10 &&
                     std::abs(pixel.red() - card.red()) > 60;
        }
    QVERIFY2(arrow >= 6, "no arrow on the strip");
    combo.hidePopup();
}

void TestStyleSheet::focus_has_its_own_mark_data()
{
    combo_and_spin_boxes_draw_arrows_data();
}

// A sidebar button and a home card with the keyboard focus show a ring in the heading colour on
// their own background, unlike the hover's fill; without the focus neither has the ring.
void TestStyleSheet::focus_has_its_own_mark()
{
    QFETCH(QString, theme);
    Program program(theme);
    const QColor ring = program.colour(PaletteKey::HEADING_COLOR);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* sidebar = new Sidebar;
    auto* home = new HomePage;
    layout->addWidget(sidebar);
    layout->addWidget(home);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    sidebar->search_bar->setFocus();

    ToolCard* card = home->findChildren<ToolCard*>().at(0);
    for (QWidget* widget : std::initializer_list<QWidget*>{sidebar->btn_glossary, card}) {
        const QImage plain = widget->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        const QImage focused = widget->grab().toImage();
        const int middle = plain.width() / 2;
        const QString name = widget->metaObject()->className();
        QVERIFY2(!near(plain.pixelColor(middle, 0), ring), qPrintable(name));
        QVERIFY2(near(focused.pixelColor(middle, 0), ring), qPrintable(name));
        QVERIFY2(near(focused.pixelColor(middle, focused.height() - 1), ring), qPrintable(name));
        // Inside the ring the background is the unfocused one, not the hover colour.
        const QPoint inside(8, plain.height() / 2);
        QVERIFY2(near(focused.pixelColor(inside), plain.pixelColor(inside)), qPrintable(name));
        sidebar->search_bar->setFocus();
    }
}

void TestStyleSheet::export_dialog_is_readable_data()
{
    combo_and_spin_boxes_draw_arrows_data();
}

// The dialog opens in the working directory; its file list shows the names in the theme's text
// colour on the theme's input background, every column wide enough for what it holds, and
// keeps its title, filters and offered name.
void TestStyleSheet::export_dialog_is_readable()
{
    QFETCH(QString, theme);
    Program program(theme);
    {
        Session session = db_manager->get_session();
        session.add(UserSnippet{std::nullopt, "Hello", "SQL", "SELECT 1;", "", std::nullopt});
        session.commit();
    }
    QTemporaryDir folder;
    for (const char* name : {"alpha_notes.json", "beta_queries.json", "gamma.json"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2500, 'x'));
    }
    const QString working = QDir::currentPath();
    QDir::setCurrent(folder.path());

    MySnippetsPage page;
    page.resize(1000, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QString title;
    QStringList filters;
    QString offered;
    QImage list;
    QRect rows;
    QList<int> column_fits;
    bool seen = false;
    QTimer::singleShot(0, &page, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        offered = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        auto* view = dialog->findChild<QTreeView*>("treeView");
        // The folder is read in the background.
        for (int wait = 0; wait < 500 && view->model()->rowCount(view->rootIndex()) < 3; ++wait)
            QTest::qWait(10);
        QTest::qWait(50);
        const QAbstractItemView* items = view;
        for (int column = 1; column < 4; ++column)
            column_fits << view->header()->sectionSize(column) - items->sizeHintForColumn(column);
        list = view->viewport()->grab().toImage();
        rows = view->visualRect(view->model()->index(0, 0, view->rootIndex()))
                   .united(view->visualRect(view->model()->index(2, 0, view->rootIndex())));
        dialog->reject();
    });
    QTest::mouseClick(page.btn_export, Qt::LeftButton);
    QDir::setCurrent(working);

    QVERIFY2(seen, "no file dialog of Qt's own");
    QCOMPARE(title, "Export Snippets");
    QCOMPARE(filters, QStringList({"JSON (*.json)", "CSV (*.csv)"}));
    QCOMPARE(offered, "my_snippets.json");
    QVERIFY(!list.isNull() && !rows.isEmpty());
    const QColor background = list.pixelColor(list.width() - 3, list.height() - 3);
    QVERIFY2(near(background, program.colour(PaletteKey::INPUT_BG)), qPrintable(background.name()));
    const double text = strongest_contrast(list, rows.intersected(list.rect()), background);
    QVERIFY2(text >= 7, qPrintable(QString::number(text)));
    for (int column = 0; column < column_fits.size(); ++column)
        QVERIFY2(
            column_fits[column] >= 0,
            qPrintable(
                QStringLiteral("column %1 short by %2").arg(column + 1).arg(-column_fits[column])));
}

QTEST_MAIN(TestStyleSheet)
#include "tst_style_sheet.moc"
