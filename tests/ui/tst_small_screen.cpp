// The window on a screen smaller than its preferred size (run on one 1024 by 640 screen): it
// fits the screen, and every control of every page can be reached there, scrolling where the
// page scrolls.
#include "database/manager.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/pages/about_page.h"
#include "ui/pages/settings_page.h"
#include "ui/sidebar.h"
#include "utils/theme_manager.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>
#include <QtTest>

#include <memory>

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void window_fits_the_screen_data();
    void window_fits_the_screen();
    void every_control_can_be_reached_data();
    void every_control_can_be_reached();
    void about_labels_keep_their_text();
    void a_page_scrolls_only_when_it_does_not_fit();

private:
    // Chooses the font size on the settings page and presses "Apply Settings", as a user would.
    void apply_font_size(int size);

    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<MainWindow> window;
};

void TestSmallScreen::init()
{
    themes = std::make_unique<ThemeManager>(); // finds the style-sheet template before the sandbox
    theme_manager = themes.get();
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
    qApp->setStyleSheet(themes->get_style("dark"));
    window = std::make_unique<MainWindow>();
}

void TestSmallScreen::cleanup()
{
    window.reset();
    database.reset();
    sandbox.reset();
    themes.reset();
    qApp->setStyleSheet(QString());
    QApplication::setFont(QFont());
}

void TestSmallScreen::apply_font_size(int size)
{
    window->switch_page(4);
    window->settings_page->font_spin->setValue(size);
    QTest::mouseClick(window->settings_page->apply_btn, Qt::LeftButton);
    QApplication::processEvents();
}

void TestSmallScreen::window_fits_the_screen_data()
{
    QTest::addColumn<int>("font_size");
    for (const int size : {10, 12, 18, 24})
        QTest::addRow("font size %d", size) << size;
}

void TestSmallScreen::window_fits_the_screen()
{
    QFETCH(int, font_size);
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(free.size(), QSize(1024, 640));
    QCOMPARE(window->size(), QSize(1100, 750)); // until it is shown
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A larger font, chosen once the window is up, must not push it past the screen either.
    apply_font_size(font_size);
    for (int index = 0; index < 9; ++index) {
        window->switch_page(index);
        QApplication::processEvents();
        QVERIFY2(free.contains(window->frameGeometry()), qPrintable(QStringLiteral("page %1: %2x%3")
                                                                        .arg(index)
                                                                        .arg(window->width())
                                                                        .arg(window->height())));
    }
    // It takes the room there is: no more than a title bar and a border are left over.
    QVERIFY(window->width() >= free.width() - 8);
    QVERIFY(window->height() >= free.height() - 38);
}

void TestSmallScreen::every_control_can_be_reached_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("font_size");
    for (const int size : {12, 24})
        for (int index = 0; index < 9; ++index)
            QTest::addRow("page %d, font size %d", index, size) << index << size;
}

void TestSmallScreen::every_control_can_be_reached()
{
    QFETCH(int, index);
    QFETCH(int, font_size);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    apply_font_size(font_size);
    window->switch_page(index);
    QWidget* page = window->content_stack->widget(index);
    QTRY_VERIFY(page->isVisible());
    QApplication::processEvents();

    const QRect shown = window->rect();
    int checked = 0;
    for (QWidget* control : page->findChildren<QWidget*>()) {
        const bool wanted =
            qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
            qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractScrollArea*>(control) ||
            qobject_cast<QLabel*>(control);
        if (!wanted || !control->isVisibleTo(page))
            continue;
        // A control inside a scroll area is reached by scrolling there, and there may be one
        // area inside another.
        for (QWidget* above = control->parentWidget(); above; above = above->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(above))
                area->ensureWidgetVisible(control);
        const QRect in_window(control->mapTo(window.get(), QPoint(0, 0)),
                              control->size().boundedTo(QSize(40, 20)));
        QVERIFY2(shown.contains(in_window),
                 qPrintable(QStringLiteral("%1 \"%2\" at %3,%4 outside %5x%6")
                                .arg(control->metaObject()->className(),
                                     control->property("text").toString())
                                .arg(in_window.x())
                                .arg(in_window.y())
                                .arg(shown.width())
                                .arg(shown.height())));
        QVERIFY(control->height() > 0 && control->width() > 0);
        ++checked;
    }
    QVERIFY(checked > 0);
}

// The names of the about page's rows are as wide as their text, also in a larger font.
void TestSmallScreen::about_labels_keep_their_text()
{
    QFont font = QApplication::font();
    font.setPointSize(16);
    QApplication::setFont(font);
    window->show();
    window->switch_page(6);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    QStringList names;
    for (QLabel* label : window->about_page->findChildren<QLabel*>())
        if (label->text() == "Version:" || label->text() == "Developer:") {
            names << label->text();
            QVERIFY(label->width() >= 80);
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
        }
    QApplication::setFont(QFont());
    QCOMPARE(names, QStringList({"Version:", "Developer:"}));
}

// The pages share one scrolled stack, which is as large as the page shown, not as its largest
// page: at font size 24 My Snippets needs more width than the screen has, the about page none.
void TestSmallScreen::a_page_scrolls_only_when_it_does_not_fit()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    apply_font_size(24);
    auto* area = window->findChild<QScrollArea*>(QStringLiteral("page_area"));
    QVERIFY(area);
    window->switch_page(8);
    QApplication::processEvents();
    QVERIFY(area->horizontalScrollBar()->maximum() > 0);
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    window->switch_page(6);
    QApplication::processEvents();
    QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(area->horizontalScrollBar()->value(), 0);
    QCOMPARE(window->about_page->mapTo(window.get(), QPoint(0, 0)).x(), window->sidebar->width());
}

QTEST_MAIN(TestSmallScreen)
#include "tst_small_screen.moc"
