#pragma once

// Helpers for the tests of pages that list records and show one on a click.

#include "database/manager.h"
#include "support/test_support.h"
#include "utils/theme_manager.h"

#include <QComboBox>
#include <QListWidget>
#include <QTextBrowser>
#include <QtTest>

#include <memory>
#include <vector>

// A sandboxed database and theme manager, set up as start-up sets up the single instances.
class PageEnvironment {
public:
    PageEnvironment() : database(std::make_unique<DatabaseManager>()), themes("dark")
    {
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
    Sandbox sandbox;
    std::unique_ptr<DatabaseManager> database;
    ThemeManager themes;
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
