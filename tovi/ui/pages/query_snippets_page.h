#pragma once

#include "database/records.h"
#include "views/query_snippet_view.h"

#include <QWidget>

#include <vector>

class CodeBlockMenu;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;

// Every query snippet in the database, narrowed by a search text, a category and a function
// type; a click on a row shows that snippet with its code highlighted for its category. The
// snippets are read once, when the page is built.
class QuerySnippetsPage : public QWidget {
    Q_OBJECT

public:
    QuerySnippetsPage();

    // Reads the snippets, offers their categories and function types, and lists them all.
    void load_initial_data();
    // Rebuilds the list and current_results from the three controls.
    void perform_search();
    // Shows the snippet behind the clicked row; a row without one is ignored.
    void display_result(QListWidgetItem* item);
    // `code` highlighted in the lexer that `category` calls for, in the scheme `style`.
    static QString _highlight_code(const Text& code, const Text& category,
                                   const QString& style = QStringLiteral("monokai"));

    QLineEdit* search_input;
    QComboBox* category_filter;
    QComboBox* type_filter;
    QListWidget* results_list;
    QTextBrowser* detail_view;
    // The code entries of detail_view's context menu.
    CodeBlockMenu* code_menu;
    std::vector<QuerySnippet> all_data;
    // The lower-cased search texts of all_data, element for element.
    std::vector<QuerySnippetSearchKeys> search_keys;
    // Row i of results_list stands for element i.
    std::vector<QuerySnippet> current_results;
};
