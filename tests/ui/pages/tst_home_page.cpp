/*
 * Checks the home page's grid of tool cards and the page number that each card asks for through
 * nav_requested. Mouse tests press the cards with different buttons, and keyboard tests tab
 * through them and trigger them with Return, Enter or Space. A signal spy collects the requests,
 * and taking each one out at once shows which card sent it. The focus tests need an active window,
 * so they show one and wait for it before sending keys.
 */
#include "ui/pages/home_page.h"
#include "ui/pages/tool_card.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Looks the label up by object name. The card must have such a child, since the result is used
// without a check.
QString card_title(ToolCard* card)
{
    return card->findChild<QLabel*>("card_title")->text();
}

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT

private slots:
    void header_and_card_grid();
    void press_with_any_button_navigates_data();
    void press_with_any_button_navigates();
    void card_defaults_and_settings();
    void tab_reaches_every_card_in_order();
    void keys_on_a_focused_card_navigate_data();
    void keys_on_a_focused_card_navigate();
};

void TestHomePage::header_and_card_grid()
{
    HomePage page;
    QCOMPARE(page.findChild<QLabel*>("page_header")->text(), "Welcome to Tovi");
    QCOMPARE(page.findChild<QLabel*>("page_subheader")->text(),
             "Search or select a tool to get started.");

    auto* grid = page.findChild<QGridLayout*>();
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 20);
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->columnCount(), 2);
    QStringList cells;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            // The cast gives null for any other widget, so all six cells must hold a card.
            auto* card = qobject_cast<ToolCard*>(grid->itemAtPosition(row, column)->widget());
            // The icon label is taken by position, as the first child label, while title and
            // description are found by object name.
            const QList<QLabel*> labels = card->findChildren<QLabel*>();
            cells << labels.at(0)->text() + " " + card_title(card) + " / " +
                         card->findChild<QLabel*>("card_desc")->text();
        }
    QCOMPARE(cells,
             QStringList({"\U0001F4C4 Cheatsheets / Offline language tutorials",
                          "\U0001F50D Query Snippets / Search & filter snippets",
                          "\U0001F4E6 Base64 Encoder / Decoder / Encode and decode Base64 data",
                          "\U0001F510 Hash Generator / Generate MD5 or SHA hashes",
                          "{} JSON Formatter / Indent and prettify JSON data",
                          "\u2699\uFE0F Settings / Configure theme and fonts"}));
}

void TestHomePage::press_with_any_button_navigates_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestHomePage::press_with_any_button_navigates()
{
    QFETCH(Qt::MouseButton, button);
    HomePage page;
    QSignalSpy requested(&page, &HomePage::nav_requested);
    QList<int> pages;
    for (ToolCard* card : page.findChildren<ToolCard*>()) {
        QTest::mousePress(card, button);
        // Taking the signal out leaves the spy empty again, so the check after the release proves
        // that releasing the button sends nothing more.
        pages << requested.takeFirst().at(0).toInt(); // on press, before any release
        QTest::mouseRelease(card, button);
        QVERIFY(requested.isEmpty());
    }
    // One number per card in grid order: Cheatsheets 1, Query Snippets 5, the three tools all 3,
    // and Settings 4.
    QCOMPARE(pages, QList<int>({1, 5, 3, 3, 3, 4}));
}

void TestHomePage::card_defaults_and_settings()
{
    ToolCard card("Title", "Description");
    QCOMPARE(card.objectName(), "tool_card");
    QCOMPARE(card.height(), 120);
    QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
    // No icon was passed to the constructor, so this is the default one.
    QCOMPARE(card.findChildren<QLabel*>().at(0)->text(), "\U0001F6E0\uFE0F");
    QVERIFY(card.findChild<QLabel*>("card_desc")->wordWrap());
}

void TestHomePage::tab_reaches_every_card_in_order()
{
    // A low page: the last row of cards starts below the visible part of the scroll area.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* page = new HomePage;
    layout->addWidget(before);
    layout->addWidget(page);
    // Three rows of cards 120 high with two gaps of 20 need 400 pixels, more than the whole window
    // has, so the last row can only be reached by scrolling.
    window.resize(800, 330);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* scroll = page->findChild<QScrollArea*>();

    before->setFocus();
    QStringList reached;
    for (int step = 0; step < 6; ++step) {
        // The key goes to whatever has the focus now, so each step carries on from the card
        // reached before, and the first one starts in the line edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* card = qobject_cast<ToolCard*>(QApplication::focusWidget());
        QVERIFY2(card, qPrintable(QStringLiteral("step %1 left the cards").arg(step)));
        reached << card_title(card);
        // The card's rectangle in viewport coordinates. It must lie wholly inside, which means
        // that the scroll area has followed the focus.
        const QRect in_view(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
        QVERIFY2(scroll->viewport()->rect().contains(in_view), qPrintable(reached.back()));
    }
    QCOMPARE(reached, QStringList({"Cheatsheets", "Query Snippets", "Base64 Encoder / Decoder",
                                   "Hash Generator", "JSON Formatter", "Settings"}));
    // Confirms that scrolling did take place; in a page tall enough for all the cards the
    // visibility checks would prove nothing.
    QVERIFY(scroll->verticalScrollBar()->value() > 0);

    // A click on a card navigates without taking the focus.
    before->setFocus();
    QTest::mouseClick(page->findChildren<ToolCard*>().at(1), Qt::LeftButton);
    QVERIFY(before->hasFocus());
}

void TestHomePage::keys_on_a_focused_card_navigate_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
    QTest::newRow("Space") << Qt::Key_Space;
}

void TestHomePage::keys_on_a_focused_card_navigate()
{
    QFETCH(Qt::Key, key);
    HomePage page;
    page.show();
    // A widget has the keyboard focus only in an active window, so hasFocus() below depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QSignalSpy requested(&page, &HomePage::nav_requested);
    QList<int> pages;
    for (ToolCard* card : page.findChildren<ToolCard*>()) {
        card->setFocus(Qt::TabFocusReason);
        QVERIFY(card->hasFocus());
        QTest::keyClick(card, key);
        // keyClick() sends a press and a release, and together they must ask for exactly one page.
        QCOMPARE(requested.count(), 1);
        pages << requested.takeFirst().at(0).toInt();
    }
    QCOMPARE(pages, QList<int>({1, 5, 3, 3, 3, 4}));
    // Other keys pass on.
    QTest::keyClick(page.findChildren<ToolCard*>().at(0), Qt::Key_A);
    QVERIFY(requested.isEmpty());
}

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
