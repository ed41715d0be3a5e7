/*
 * Reads the glossary from the database into memory and filters it there, so typing in the search
 * box runs no query. Each search rebuilds the visible rows and current_results together, which
 * lets a click find its term by row number alone. The clicked term is rendered as HTML, and its
 * code goes to the context menu.
 */
#include "ui/pages/glossary_page.h"

#include "database/manager.h"
#include "ui/action_guard.h"
#include "ui/pages/code_block_menu.h"
#include "ui/pages/list_detail_splitter.h"
#include "utils/theme_manager.h"
#include "views/viewed_code.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

GlossaryPage::GlossaryPage()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);

    auto* header = new QLabel(QStringLiteral("Programming Glossary"));
    header->setObjectName(QStringLiteral("page_header"));
    layout->addWidget(header);

    search_input = new QLineEdit;
    search_input->setPlaceholderText(QStringLiteral("Search terms..."));
    search_input->setObjectName(QStringLiteral("page_search_input"));
    connect(search_input, &QLineEdit::textChanged, this,
            guarded(this, &GlossaryPage::perform_search));
    layout->addWidget(search_input);

    terms_list = new QListWidget;
    connect(terms_list, &QListWidget::itemClicked, this,
            guarded(this, &GlossaryPage::display_term));
    detail_view = new QTextBrowser;
    code_menu = new CodeBlockMenu(detail_view);
    QSplitter* splitter = list_detail_splitter(terms_list, detail_view);
    layout->addWidget(splitter, 1);

    // Comes last because it ends in perform_search, which reads search_input and fills terms_list.
    load_terms();
}

void GlossaryPage::load_terms()
{
    ::Session session = db_manager->get_session();
    all_terms = session.all_ordered_by<GlossaryTerm>("term");
    // Without this, a second call would append behind the old keys and break their pairing by
    // index with all_terms.
    search_keys.clear();
    for (const GlossaryTerm& term : all_terms)
        search_keys.push_back(search_keys_of(term));
    session.close();
    perform_search();
}

void GlossaryPage::perform_search()
{
    // The keys are lower-case, so a capital left in the search text would never match.
    const QString search = search_input->text().toLower();
    terms_list->clear();
    current_results.clear();
    current_results.reserve(all_terms.size());
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(all_terms.size()));
    for (size_t k = 0; k < all_terms.size(); ++k)
        if (glossary_term_matches(search_keys[k], search)) {
            // A term without a name still gets a row, an empty one, so the rows stay in step with
            // current_results.
            rows << all_terms[k].term.value_or(QString());
            current_results.push_back(all_terms[k]);
        }
    // One insertion for all rows: one model signal instead of one per row.
    terms_list->addItems(rows);
}

void GlossaryPage::display_term(QListWidgetItem* item)
{
    const int row = terms_list->row(item);
    // An item not in the list gives -1, which must be caught before the cast to size_t turns it
    // into a huge index.
    if (row < 0 || static_cast<size_t>(row) >= current_results.size())
        return;
    const GlossaryTerm& term = current_results[static_cast<size_t>(row)];
    // The colours are those of the palette at the time of the click.
    detail_view->setHtml(glossary_term_html(term, theme_manager->current_palette()));
    code_menu->show_code(glossary_code(term));
}
