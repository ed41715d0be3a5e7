#pragma once

#include "database/records.h"
#include "views/tutorial_search.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class CodeBlockMenu;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;

// The language tutorials: read once when the page is built, narrowed by a search text, a language
// and a topic, and shown as themed HTML when the user clicks a row.
class CheatsheetPage : public QWidget {
    Q_OBJECT

public:
    CheatsheetPage();

    // Reads every tutorial and refills both filters, then searches.
    void refresh_data();
    // Rebuilds the list and current_results from all_data and the three controls.
    void perform_search();
    // Shows the tutorial behind the clicked row, in the palette current at the click.
    void display_result(QListWidgetItem* item);

    QLineEdit* search_input;
    QComboBox* lang_filter;
    QComboBox* topic_filter;
    QListWidget* results_list;
    QTextBrowser* detail_view;
    // The code entries of detail_view's context menu.
    CodeBlockMenu* code_menu;
    std::vector<LanguageTutorial> all_data;
    std::vector<LanguageTutorial> current_results;

private:
    // all_data's topics and contents lower-cased once, so a keystroke only compares.
    TutorialSearch search_index;
    // all_data's row texts, built once: a keystroke that lists every tutorial then only copies.
    QStringList row_labels;
};
