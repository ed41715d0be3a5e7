#include "ui/pages/search_page.h"

#include "database/manager.h"
#include "ui/action_guard.h"
#include "ui/pages/code_block_menu.h"
#include "ui/pages/code_tab_stops.h"
#include "ui/pages/row_prefix_delegate.h"
#include "utils/highlighting.h"
#include "utils/theme_manager.h"
#include "views/viewed_code.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

SearchPage::SearchPage()
{
    auto* layout = new QVBoxLayout(this);

    search_input = new QLineEdit;
    search_input->setPlaceholderText(QStringLiteral("Search for tutorials or snippets..."));
    search_input->setObjectName(QStringLiteral("page_search_input"));
    connect(search_input, &QLineEdit::textChanged, this,
            guarded(this, &SearchPage::perform_search));
    layout->addWidget(search_input);

    auto* splitter = new QSplitter(Qt::Vertical);
    results_list = new QListWidget;
    results_list->setObjectName(QStringLiteral("tutorial_list"));
    results_list->setFrameShape(QFrame::NoFrame);
    // Every row is one line of text: laying out a refilled list then measures one row, not all.
    results_list->setUniformItemSizes(true);
    results_list->setItemDelegate(
        new RowPrefixDelegate({tutorial_row_prefix(), snippet_row_prefix()}, results_list));
    connect(results_list, &QListWidget::itemClicked, this,
            guarded(this, &SearchPage::display_result));
    splitter->addWidget(results_list);

    detail_view = new QTextBrowser;
    detail_view->setObjectName(QStringLiteral("tutorial_detail"));
    detail_view->setFrameShape(QFrame::NoFrame);
    keep_code_tab_stops(detail_view, CodeFont::preformatted_html);
    code_menu = new CodeBlockMenu(detail_view);
    splitter->addWidget(detail_view);
    layout->addWidget(splitter);
}

void SearchPage::perform_search(const QString& text)
{
    // The rows and their entries go together, so that a failing query leaves neither behind.
    results_list->clear();
    all_results.clear();
    if (!is_searchable(text))
        return;
    Session session = db_manager->get_session();
    // Runs on every keystroke: on a file that another process holds locked it gives up within
    // two frames, leaving the list empty, rather than stalling the typing for seconds.
    session.set_lock_wait(30);
    std::vector<SearchResult> found = search_records(session, text);
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(found.size()));
    for (const SearchResult& result : found)
        labels.append(result.label());
    results_list->addItems(labels);
    all_results = std::move(found);
}

void SearchPage::display_result(QListWidgetItem* item)
{
    const SearchResult& result = all_results.at(static_cast<size_t>(results_list->row(item)));
    const Palette& palette = theme_manager->current_palette();
    const QString fragment =
        _highlight_code(result.text(), result.language(), palette[PaletteKey::HIGHLIGHT_STYLE]);
    detail_view->setHtml(result.detail_html(fragment, palette));
    code_menu->show_code(search_result_code(result));
}

QString SearchPage::_highlight_code(const Text& text, const Text& language, const QString& style)
{
    return highlight_code(text.value_or(QString()), language.value_or(QString()).toLower(), style);
}
