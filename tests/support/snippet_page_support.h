#pragma once

// Helpers for the tests of the My Snippets page: snippets stored behind the page's back, and
// clicks on its rows.

#include "database/manager.h"
#include "support/test_support.h"
#include "ui/pages/my_snippets_page.h"
#include "utils/theme_manager.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <vector>

// The box a successful Save shows, as ModalAnswerer records it.
inline const QString snippet_saved =
    QStringLiteral("information|Success|Snippet saved successfully!");

inline UserSnippet make_snippet(const QString& title, const QString& language, const QString& code,
                                const Text& description, const Text& created_at)
{
    return UserSnippet{std::nullopt, title, language, code, description, created_at};
}

// Stores snippets as another copy of the program would, then refills the page's list.
inline void store_snippets(MySnippetsPage& page, const std::vector<UserSnippet>& snippets)
{
    ::Session session = db_manager->Session();
    for (const UserSnippet& snippet : snippets)
        session.add(snippet);
    session.commit();
    page.load_snippets();
}

inline std::vector<UserSnippet> stored_snippets()
{
    return db_manager->Session().all<UserSnippet>();
}

// Clicks a row of the page's list with the mouse.
inline void click_snippet_row(MySnippetsPage& page, int row)
{
    QListWidget* list = page.snippet_list;
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

inline QStringList labels_of(const MySnippetsPage& page)
{
    QStringList labels;
    for (int row = 0; row < page.snippet_list->count(); ++row)
        labels << page.snippet_list->item(row)->text();
    return labels;
}

inline void fill_snippet_form(MySnippetsPage& page, const QString& title, const QString& language,
                              const QString& code, const QString& description)
{
    page.title_input->setText(title);
    page.lang_input->setText(language);
    page.code_editor->setPlainText(code);
    page.desc_input->setPlainText(description);
}

// A sandboxed database and theme manager, set up as start-up sets up the single instances, and
// a shown page on them that lists two snippets: B (row 0) and the older A (row 1).
struct SnippetPageSetup {
    SnippetPageSetup()
    {
        db_manager = &database;
        theme_manager = &themes;
        page = std::make_unique<MySnippetsPage>();
        page->show();
        store_snippets(*page, {make_snippet("A", "C", "a", "", "2024-01-01T00:00:01"),
                               make_snippet("B", "Go", "b", "", "2024-01-01T00:00:02")});
    }
    ~SnippetPageSetup()
    {
        page.reset();
        theme_manager = nullptr;
        db_manager = nullptr;
    }

    Sandbox sandbox;
    DatabaseManager database;
    ThemeManager themes;
    std::unique_ptr<MySnippetsPage> page;
};
