#pragma once

// Helpers for the tests of pages that list records and show one on a click.

#include "database/manager.h"
#include "support/test_support.h"
#include "utils/resource_utils.h"
#include "utils/theme_manager.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QtTest>

#include <memory>
#include <vector>

// A sandboxed database and theme manager, set up as start-up sets up the single instances.
class PageEnvironment {
public:
    PageEnvironment() : database(std::make_unique<DatabaseManager>()), themes("dark")
    {
        // The highlighter's own definitions, so that code is coloured as the program colours it.
        const QString highlight = QStringLiteral("tovi/resources/highlight");
        QDir().mkpath(QFileInfo(sandbox.resources() + '/' + highlight).path());
        QFile::link(QDir(installed_root).filePath(highlight),
                    QDir(sandbox.resources()).filePath(highlight));
        db_manager = database.get();
        theme_manager = &themes;
    }
    ~PageEnvironment()
    {
        theme_manager = nullptr;
        db_manager = nullptr;
    }

    template <typename Record> void store(const std::vector<Record>& records)
    {
        ::Session session = database->get_session();
        for (const Record& record : records)
            session.add(record);
        session.commit();
    }

private:
    const QString installed_root = resource_root();
    Sandbox sandbox;
    std::unique_ptr<DatabaseManager> database;
    ThemeManager themes;
};

// One page at a time on its own sandboxed database.
template <typename Page, typename Record> class PageUnderTest {
public:
    // A fresh page built on `records`, shown at about the size the main window gives it.
    Page& open(const std::vector<Record>& records)
    {
        close();
        environment = std::make_unique<PageEnvironment>();
        environment->store(records);
        page = std::make_unique<Page>();
        page->resize(1000, 700);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qFatal("the page was not shown");
        return *page;
    }

    void close()
    {
        page.reset();
        environment.reset();
    }

private:
    std::unique_ptr<PageEnvironment> environment;
    std::unique_ptr<Page> page;
};

inline QStringList row_texts(const QListWidget* list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->item(row)->text();
    return rows;
}

inline QStringList item_texts(const QComboBox* combo)
{
    QStringList items;
    for (int index = 0; index < combo->count(); ++index)
        items << combo->itemText(index);
    return items;
}

// Types `text` into a line edit key by key, as a user would (any Unicode character).
inline void type_text(QWidget* box, const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        i += length;
    }
}

// Picks an item as a user does from the drop-down; fails the test when it is not offered.
inline void choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(index >= 0, qPrintable("no item " + text));
    combo->setCurrentIndex(index);
}

// A left click in the middle of a row, scrolled into view first.
inline void click_row(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// What a rich-text view shows for `html`, for comparing a page's view with the HTML it should
// have been given.
inline QString rendered(const QString& html)
{
    QTextBrowser view;
    view.setHtml(html);
    return view.toHtml();
}

// The page's layout is a vertical box with margins of 40 that holds `items` items, the first
// the page's title `title`.
inline void check_page_frame(const QWidget& page, int items, const QString& title)
{
    auto* layout = qobject_cast<QVBoxLayout*>(page.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(40, 40, 40, 40));
    QCOMPARE(layout->count(), items);
    auto* header = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    QVERIFY(header);
    QCOMPARE(header->text(), title);
    QCOMPARE(header->objectName(), "page_header");
}

// The page layout's item `index` is the splitter with the list on the left and the detail view
// on the right, both frameless and named for the style sheet, and takes the spare height.
inline void check_list_and_detail(const QBoxLayout* layout, int index, const QListWidget* list,
                                  const QTextBrowser* detail)
{
    auto* splitter = qobject_cast<QSplitter*>(layout->itemAt(index)->widget());
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Horizontal);
    QCOMPARE(splitter->handleWidth(), 1);
    QCOMPARE(layout->stretch(index), 1);
    QCOMPARE(splitter->widget(0), list);
    QCOMPARE(splitter->widget(1), detail);
    QCOMPARE(list->objectName(), "tutorial_list");
    QCOMPARE(detail->objectName(), "tutorial_detail");
    QCOMPARE(list->frameShape(), QFrame::NoFrame);
    QCOMPARE(detail->frameShape(), QFrame::NoFrame);
    QVERIFY(detail->isReadOnly());
    QVERIFY(detail->toPlainText().isEmpty());
}
