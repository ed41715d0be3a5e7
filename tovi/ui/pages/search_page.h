#pragma once

#include "database/records.h"
#include "views/search_result.h"

#include <QWidget>

#include <vector>

class CodeBlockMenu;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;

// The global search over tutorials and snippets. Every change of the search text queries the
// database; a mouse click on a hit shows it highlighted in the current theme.
class SearchPage : public QWidget {
    Q_OBJECT

public:
    SearchPage();

    // Lists the hits for `text` exactly as given. A failing query leaves the list empty and
    // passes on to the application's guard.
    void perform_search(const QString& text);
    void display_result(QListWidgetItem* item);
    // The HTML fragment of `text` highlighted as the lower-cased `language` (plain for none).
    static QString _highlight_code(const Text& text, const Text& language, const QString& style);

    QLineEdit* search_input;
    QListWidget* results_list;
    QTextBrowser* detail_view;
    // The code entries of detail_view's context menu.
    CodeBlockMenu* code_menu;
    // Entry i stands for row i of results_list.
    std::vector<SearchResult> all_results;
};
