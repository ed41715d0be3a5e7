// A copy of the program with the My Snippets page on the database under HOME, typing the
// fields of typed_draft.h into its form through the widgets. With the argument "edit-first" it
// first opens the newest snippet and types over it. Prints "drafted" once the draft is in the
// database, then runs until it is killed.
#include "database/manager.h"
#include "typed_draft.h"
#include "ui/pages/my_snippets_page.h"
#include "utils/console.h"
#include "utils/theme_manager.h"
#include "views/snippet_draft.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QtTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DatabaseManager database;
    db_manager = &database;
    ThemeManager themes;
    theme_manager = &themes;
    MySnippetsPage page;
    page.show();
    if (app.arguments().value(1) == "edit-first") {
        QListWidget* list = page.snippet_list;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
    }
    retype(page.title_input, typed_draft.title);
    retype(page.lang_input, typed_draft.language);
    retype(page.code_editor, typed_draft.code);
    retype(page.desc_input, typed_draft.description);
    if (!QTest::qWaitFor(
            [] {
                const std::optional<SnippetDraft> draft = SnippetDraftStore::stored();
                return draft && draft->fields == typed_draft;
            },
            60000)) {
        print_error(QStringLiteral("the draft was not written"));
        return 1;
    }
    print_line(QStringLiteral("drafted"));
    return app.exec();
}
