#pragma once

#include "database/records.h"
#include "views/glossary_view.h"

#include <QWidget>

#include <vector>

class CodeBlockMenu;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;

// The programming glossary: every term, read once when the page is built, filtered as the user
// types; a click on a row shows the term with its definition and example.
class GlossaryPage : public QWidget {
    Q_OBJECT

public:
    GlossaryPage();

    // Reads every term in term order and lists them all.
    void load_terms();
    // Rebuilds the list and current_results from the search box.
    void perform_search();
    // Shows the term behind the clicked row; a row without one is ignored.
    void display_term(QListWidgetItem* item);

    QLineEdit* search_input;
    QListWidget* terms_list;
    QTextBrowser* detail_view;
    // The code entries of detail_view's context menu.
    CodeBlockMenu* code_menu;
    std::vector<GlossaryTerm> all_terms;
    // The lower-cased search texts of all_terms, element for element.
    std::vector<GlossarySearchKeys> search_keys;
    // Row i of terms_list stands for element i.
    std::vector<GlossaryTerm> current_results;
};
