/*
 * Shows stored query snippets in a list narrowed by three controls, and renders the clicked one as
 * highlighted HTML. load_initial_data reads the database and fills all_data and search_keys; after
 * that, perform_search works from memory whenever a control changes. It rebuilds the list and
 * current_results together, because display_result uses the clicked row's number as an index into
 * that vector.
 */
#include "ui/pages/query_snippets_page.h"

#include "database/manager.h"
#include "ui/action_guard.h"
#include "ui/pages/code_block_menu.h"
#include "ui/pages/filter_choice.h"
#include "ui/pages/list_detail_splitter.h"
#include "utils/highlighting.h"
#include "utils/theme_manager.h"
#include "views/viewed_code.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <optional>

QuerySnippetsPage::QuerySnippetsPage()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);

    auto* header = new QLabel(QStringLiteral("Query Snippets"));
    header->setObjectName(QStringLiteral("page_header"));
    layout->addWidget(header);

    auto* filter_row = new QHBoxLayout;
    filter_row->setSpacing(15);
    search_input = new QLineEdit;
    search_input->setPlaceholderText(QStringLiteral("Search snippets..."));
    connect(search_input, &QLineEdit::textChanged, this,
            guarded(this, &QuerySnippetsPage::perform_search));
    filter_row->addWidget(search_input);
    category_filter = new QComboBox;
    // The first item added to an empty combo box becomes current and emits currentTextChanged. It
    // goes in before the signal is connected, because perform_search would use type_filter and
    // results_list, which do not exist yet.
    category_filter->addItem(QStringLiteral("All Categories"));
    connect(category_filter, &QComboBox::currentTextChanged, this,
            guarded(this, &QuerySnippetsPage::perform_search));
    filter_row->addWidget(category_filter);
    type_filter = new QComboBox;
    type_filter->addItem(QStringLiteral("All Types"));
    connect(type_filter, &QComboBox::currentTextChanged, this,
            guarded(this, &QuerySnippetsPage::perform_search));
    filter_row->addWidget(type_filter);
    layout->addLayout(filter_row);

    results_list = new QListWidget;
    connect(results_list, &QListWidget::itemClicked, this,
            guarded(this, &QuerySnippetsPage::display_result));
    detail_view = new QTextBrowser;
    code_menu = new CodeBlockMenu(detail_view);
    QSplitter* splitter = list_detail_splitter(results_list, detail_view);
    layout->addWidget(splitter, 1);

    // Comes last, as it fills the combo boxes and runs a search that reads the three controls and
    // writes to the list.
    load_initial_data();
}

void QuerySnippetsPage::load_initial_data()
{
    ::Session session = db_manager->get_session();
    all_data = session.all<QuerySnippet>();
    // Rebuilt in the order of all_data, since perform_search pairs the two by index.
    search_keys.clear();
    for (const QuerySnippet& snippet : all_data)
        search_keys.push_back(search_keys_of(snippet));
    // Adding entries behind the current "All" entry changes no current text, so no signal starts a
    // search. That is why perform_search is called explicitly below.
    category_filter->addItems(distinct_values(all_data, &QuerySnippet::category));
    type_filter->addItems(distinct_values(all_data, &QuerySnippet::function_type));
    session.close();
    perform_search();
}

void QuerySnippetsPage::perform_search()
{
    const QString search = search_input->text().toLower();
    const std::optional<QString> category = filter_choice(category_filter);
    const std::optional<QString> function_type = filter_choice(type_filter);
    results_list->clear();
    current_results.clear();
    current_results.reserve(all_data.size());
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(all_data.size()));
    // Label and record are appended together, which keeps list rows and current_results in step.
    // If only elements 1 and 3 of all_data match, they become rows 0 and 1, and a click on row 1
    // shows element 3.
    for (size_t k = 0; k < all_data.size(); ++k)
        if (query_snippet_matches(all_data[k], search_keys[k], search, category, function_type)) {
            rows << query_snippet_label(all_data[k]);
            current_results.push_back(all_data[k]);
        }
    // One insertion for all rows: one model signal instead of one per row.
    results_list->addItems(rows);
}

void QuerySnippetsPage::display_result(QListWidgetItem* item)
{
    // row() gives -1 for an item that is not in the list, so the sign is tested before the cast to
    // an unsigned index.
    const int row = results_list->row(item);
    if (row < 0 || static_cast<size_t>(row) >= current_results.size())
        return;
    // Refers into current_results, so it is valid only until perform_search next clears that
    // vector.
    const QuerySnippet& snippet = current_results[static_cast<size_t>(row)];
    const Palette& palette = theme_manager->current_palette();
    // A failure inside the highlighter abandons the click here, before the view changes.
    const QString code_html = _highlight_code(snippet.code_example, snippet.category,
                                              palette[PaletteKey::HIGHLIGHT_STYLE]);
    detail_view->setHtml(query_snippet_html(snippet, palette, code_html));
    code_menu->show_code(query_snippet_code(snippet));
}

QString QuerySnippetsPage::_highlight_code(const Text& code, const Text& category,
                                           const QString& style)
{
    // A snippet without code is highlighted as empty text.
    return highlight_code(code.value_or(QString()), lexer_for_category(category), style);
}
