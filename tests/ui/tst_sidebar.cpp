/*
 * Tests the sidebar on its own, without a main window: the order and texts of its scroll column,
 * the signals it sends and the way it handles clicks, keys, focus and little space. Two helpers
 * turn its state into string lists, so a single comparison covers the whole column or all checked
 * buttons. Tests build their own sidebar and share nothing. Those that depend on geometry or
 * keyboard focus show it and wait for the window first, as neither is settled before.
 */
#include "ui/nav_button.h"
#include "ui/sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// What the scroll column shows, top to bottom: section labels, buttons with their page index,
// and the stretch.
QStringList column(const Sidebar& sidebar)
{
    // An item that is neither button, label nor spacer adds nothing to the list. For the stretch,
    // widget() is null, both casts give null, and the spacer branch takes it.
    QStringList items;
    for (int i = 0; i < sidebar.scroll_layout->count(); ++i) {
        QLayoutItem* item = sidebar.scroll_layout->itemAt(i);
        if (auto* button = qobject_cast<NavButton*>(item->widget()))
            items << QStringLiteral("%1 -> %2").arg(button->text()).arg(button->index);
        else if (auto* label = qobject_cast<QLabel*>(item->widget()))
            items << "[" + label->text() + "]";
        else if (item->spacerItem())
            items << "stretch";
    }
    return items;
}

// Lists the checked buttons as object name and label, for example "nav_btn:Glossary". Including
// the object name shows that checking a button leaves it unchanged. The label is the part after
// the icon's two spaces.
QStringList checked(const Sidebar& sidebar)
{
    QStringList names;
    for (NavButton* button : sidebar.nav_buttons)
        if (button->isChecked())
            names << button->objectName() + ":" + button->text().section("  ", 1);
    return names;
}

} // namespace

class TestSidebar : public QObject {
    Q_OBJECT

private slots:
    void column_order_and_texts();
    void members_and_button_settings();
    void button_text_without_icon_data();
    void button_text_without_icon();
    void click_checks_every_button_of_the_page();
    void click_on_checked_button_keeps_it_checked();
    void every_text_change_is_sent();
    void settings_sit_at_the_bottom_or_scroll();
    void keys_activate_a_focused_button_data();
    void keys_activate_a_focused_button();
    void focus_scrolls_the_column_data();
    void focus_scrolls_the_column();
};

void TestSidebar::column_order_and_texts()
{
    Sidebar sidebar;
    // Base64, Hash Gen and JSON Formatter share index 3 across three sections. The stretch stands
    // before the SETTINGS label, which is what pushes that section to the bottom.
    QCOMPARE(column(sidebar),
             QStringList({"[GENERAL]", " \U0001F3E0  All tools -> 0", " \U0001F4D6  Glossary -> 7",
                          "[CHEATSHEETS]", " \U0001F4C4  Languages -> 1",
                          " \U0001F50D  Query Snippets -> 5", "[PERSONAL]",
                          " \U0001F4C1  My Snippets -> 8", "[CONVERTERS]",
                          " \U0001F4E6  Base64 -> 3", "[ENCODERS / DECODERS]",
                          " \U0001F510  Hash Gen -> 3", "[FORMATTERS]", " {}  JSON Formatter -> 3",
                          "stretch", "[SETTINGS]", " \u2699\uFE0F  Settings -> 4"}));
}

void TestSidebar::members_and_button_settings()
{
    Sidebar sidebar;
    QCOMPARE(sidebar.objectName(), "sidebar");
    QCOMPARE(sidebar.width(), 260);
    // Equal minimum and maximum fix the width, so a layout cannot stretch or squeeze the sidebar.
    QCOMPARE(sidebar.minimumWidth(), 260);
    QCOMPARE(sidebar.maximumWidth(), 260);
    QCOMPARE(sidebar.search_bar->objectName(), "sidebar_search");
    QCOMPARE(sidebar.search_bar->placeholderText(), "Type to search...");
    QCOMPARE(sidebar.findChild<QLabel*>("nav_title")->text(), "TOVI");

    const QList<NavButton*> members{
        sidebar.btn_home, sidebar.btn_glossary,    sidebar.btn_cs,
        sidebar.btn_qs,   sidebar.btn_my_snippets, sidebar.btn_b64,
        sidebar.btn_hash, sidebar.btn_json,        sidebar.btn_settings};
    // nav_buttons must hold the buttons in column order, top to bottom; lists built from it
    // elsewhere in these tests depend on that.
    QCOMPARE(sidebar.nav_buttons, members);
    for (NavButton* button : sidebar.nav_buttons) {
        QCOMPARE(button->objectName(), "nav_btn");
        QVERIFY(button->isCheckable());
        // A new sidebar marks no page by itself; the first mark has to come from its user or from
        // a click.
        QVERIFY(!button->isChecked());
        QCOMPARE(button->height(), 40);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    // Item 0 is the GENERAL label, taken as the sample for the section labels.
    const auto* section = qobject_cast<QLabel*>(sidebar.scroll_layout->itemAt(0)->widget());
    QCOMPARE(section->styleSheet(),
             "color: #555; font-size: 11px; font-weight: bold; padding: 15px 20px 5px 20px;");
    QVERIFY(section->objectName().isEmpty());
}

void TestSidebar::button_text_without_icon_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    // A null and an empty string are different values in Qt, but both must count as no icon and
    // give the bare label without leading spaces.
    QTest::newRow("no icon") << QString() << "Plain";
    QTest::newRow("empty icon") << ""
                                << "Plain";
    QTest::newRow("icon") << "*"
                          << " *  Plain";
}

void TestSidebar::button_text_without_icon()
{
    QFETCH(QString, icon);
    QFETCH(QString, text);
    Sidebar sidebar;
    // The new button is appended to nav_buttons as well as returned, so it takes part in the
    // checking of pages like the built-in ones.
    NavButton* button = sidebar.add_nav_item("Plain", 2, icon);
    QCOMPARE(button->text(), text);
    QCOMPARE(sidebar.nav_buttons.last(), button);
    QCOMPARE(button->index, 2);
}

// Buttons are checked by page index, not one by one: whichever of the three buttons for index 3 is
// clicked, all three end up checked, and a click for another page clears them together.
void TestSidebar::click_checks_every_button_of_the_page()
{
    Sidebar sidebar;
    QSignalSpy requested(&sidebar, &Sidebar::nav_requested);
    for (NavButton* button : {sidebar.btn_hash, sidebar.btn_b64, sidebar.btn_json}) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(checked(sidebar),
                 QStringList({"nav_btn:Base64", "nav_btn:Hash Gen", "nav_btn:JSON Formatter"}));
    }
    QTest::mouseClick(sidebar.btn_glossary, Qt::LeftButton);
    QCOMPARE(checked(sidebar), QStringList{"nav_btn:Glossary"});
    // Three clicks for page 3 and one for page 7. Clicks on a page that is already marked are
    // reported too.
    QCOMPARE(requested.size(), 4);
    QCOMPARE(requested.at(0).at(0).toInt(), 3);
    QCOMPARE(requested.at(3).at(0).toInt(), 7);
}

// A checkable button normally flips on each click, so the second click would uncheck it. The
// sidebar has to restore the mark, and it still sends the request again.
void TestSidebar::click_on_checked_button_keeps_it_checked()
{
    Sidebar sidebar;
    QSignalSpy requested(&sidebar, &Sidebar::nav_requested);
    QTest::mouseClick(sidebar.btn_settings, Qt::LeftButton);
    QTest::mouseClick(sidebar.btn_settings, Qt::LeftButton);
    QVERIFY(sidebar.btn_settings->isChecked());
    QCOMPARE(requested.size(), 2);
    QCOMPARE(requested.at(1).at(0).toInt(), 4);
}

// The sidebar passes on each text as it stands, without trimming or skipping blanks. Typing " a"
// and deleting it gives " ", " a", " " and finally the empty text; deciding what to ignore is up
// to the receiver.
void TestSidebar::every_text_change_is_sent()
{
    Sidebar sidebar;
    QSignalSpy sent(&sidebar, &Sidebar::search_triggered);
    QTest::keyClicks(sidebar.search_bar, " a");
    QTest::keyClick(sidebar.search_bar, Qt::Key_Backspace);
    QTest::keyClick(sidebar.search_bar, Qt::Key_Backspace);
    QStringList texts;
    for (const QList<QVariant>& arguments : sent)
        texts << arguments.at(0).toString();
    QCOMPARE(texts, QStringList({" ", " a", " ", ""}));
}

void TestSidebar::settings_sit_at_the_bottom_or_scroll()
{
    Sidebar sidebar;
    auto* scroll = sidebar.findChild<QScrollArea*>();
    // The last item is the settings button, so the one before it, at count() - 2, is its section
    // label.
    const int settings_label = sidebar.scroll_layout->count() - 2;
    const auto position = [&](int layout_index) {
        return sidebar.scroll_layout->itemAt(layout_index)->geometry();
    };

    // Tall enough for the whole column, so there is nothing to scroll and the stretch takes up the
    // spare height.
    sidebar.resize(260, 1400);
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    // bottom() is the last pixel row inside a rectangle: a button 40 high at y = 100 has bottom()
    // 139 and ends at 140. Hence the + 1 before the margin of 10 is added.
    QCOMPARE(sidebar.btn_settings->geometry().bottom() + 1 + 10,
             scroll->widget()->height()); // only the bottom margin below it
    QVERIFY(position(settings_label).top() > sidebar.btn_json->geometry().bottom() + 100);

    sidebar.resize(260, 300);
    // The layout may follow the resize with a delay, so the scroll range is polled before
    // positions are read.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // The stretch has shrunk to nothing: one spacing step separates the two.
    QCOMPARE(position(settings_label).top(), sidebar.btn_json->geometry().bottom() + 1 + 2);
}

void TestSidebar::keys_activate_a_focused_button_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
    QTest::newRow("Space") << Qt::Key_Space;
}

void TestSidebar::keys_activate_a_focused_button()
{
    QFETCH(Qt::Key, key);
    Sidebar sidebar;
    sidebar.show();
    // Keyboard focus needs an active window; being visible is not enough for the hasFocus()
    // checks.
    QVERIFY(QTest::qWaitForWindowActive(&sidebar));
    // Tab reaches the buttons from the search box; a click does not take the focus from it.
    sidebar.search_bar->setFocus();
    // Clicks a different button than the one tested later, so Languages is checked when the key
    // arrives and the mark has to move to Glossary.
    QTest::mouseClick(sidebar.btn_cs, Qt::LeftButton);
    QVERIFY(sidebar.search_bar->hasFocus());
    QTest::keyClick(sidebar.search_bar, Qt::Key_Tab);
    QVERIFY(sidebar.btn_home->hasFocus());
    QTest::keyClick(sidebar.btn_home, Qt::Key_Tab);
    QVERIFY(sidebar.btn_glossary->hasFocus());

    // Created after the mouse click, so the single request counted below comes from the key.
    QSignalSpy requested(&sidebar, &Sidebar::nav_requested);
    QTest::keyClick(sidebar.btn_glossary, key);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).toInt(), 7);
    QCOMPARE(checked(sidebar), QStringList{"nav_btn:Glossary"});
}

void TestSidebar::focus_scrolls_the_column_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab down the column") << false;
    QTest::newRow("Shift+Tab from beyond the column") << true;
}

void TestSidebar::focus_scrolls_the_column()
{
    QFETCH(bool, backwards);
    // A low window: the column shows its first buttons only. Shift+Tab comes back from a field
    // after the sidebar, as from a page of the window.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // Created without a parent; adding them to the layout makes the window their parent, which
    // deletes them with it. The order of adding also puts the field after the sidebar in the tab
    // order.
    auto* sidebar = new Sidebar;
    auto* after = new QLineEdit;
    layout->addWidget(sidebar);
    layout->addWidget(after);
    window.resize(500, 260);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* scroll = sidebar->findChild<QScrollArea*>();
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    // True only if the whole button lies inside the visible part of the column; its rectangle is
    // first translated into viewport coordinates.
    const auto shown = [scroll](QWidget* button) {
        const QRect in_view(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        return scroll->viewport()->rect().contains(in_view);
    };
    // The button must start out of sight, otherwise the checks after the key press would prove
    // nothing.
    QVERIFY(!shown(sidebar->btn_settings));

    // Both ways end on the settings button, the last in the column: Tab from JSON Formatter just
    // before it, Shift+Tab from the field just after it.
    if (backwards) {
        after->setFocus();
        QTest::keyClick(after, Qt::Key_Backtab);
    } else {
        sidebar->btn_json->setFocus();
        QTest::keyClick(sidebar->btn_json, Qt::Key_Tab);
    }
    QVERIFY(sidebar->btn_settings->hasFocus());
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
    QVERIFY(shown(sidebar->btn_settings));

    // And back up to the first button.
    sidebar->btn_home->setFocus();
    // Value 0 is the very top, so the GENERAL label above the first button is back in view too.
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestSidebar)
#include "tst_sidebar.moc"
