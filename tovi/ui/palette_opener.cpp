/*
 * Routes a chosen row by its kind, which also decides what `row.key` means: a page index, the
 * number of a tool or action, or a record id. Each route switches to the target page first and
 * then works on that page's own widgets. Tutorials, queries and terms share one path:
 * `find_or_reset` turns the id into a row number, and `show_row` selects and displays it. Saved
 * snippets and global search hits have lookups of their own. A record that can't be found leaves
 * the page open with nothing newly selected.
 */
#include "ui/palette_opener.h"

#include "ui/action_guard.h"
#include "ui/main_window.h"
#include "ui/pages/cheatsheet_page.h"
#include "ui/pages/devtools_page.h"
#include "ui/pages/glossary_page.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/query_snippets_page.h"
#include "ui/pages/search_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <optional>
#include <vector>

namespace {

// Returns the index of the first record with this id. Callers use it as a row number of the page's
// list widget, so that list must hold one row per record, in the same order.
template <typename Record> std::optional<int> row_of(const std::vector<Record>& records, qint64 id)
{
    for (size_t k = 0; k < records.size(); ++k)
        if (records[k].id == id)
            return static_cast<int>(k);
    return std::nullopt;
}

// Selects row `row` of `list`, scrolls it into view and shows it as a click on it does.
template <typename Page, typename Show>
void show_row(Page* page, QListWidget* list, int row, Show show)
{
    // `item()` gives null for a row out of range, so a list shorter than the records is left
    // alone.
    QListWidgetItem* item = list->item(row);
    if (!item)
        return;
    // Changing the current item emits no `itemClicked`, so the page's display method is called by
    // hand afterwards.
    list->setCurrentItem(item);
    list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    (page->*show)(item);
}

// The row of record `id` on a page that lists `results`; when the page's search text or filters
// hide it, they are reset first.
template <typename Page>
std::optional<int> find_or_reset(Page* page, const std::vector<QComboBox*>& filters, qint64 id)
{
    if (const std::optional<int> row = row_of(page->current_results, id))
        return row;
    // The lookup at the end reads `current_results` straight away, so the page must refill it
    // before `clear()` and `setCurrentIndex()` return. When `action_failed()` reports true after a
    // step, the remaining filters keep their settings and no row is returned.
    page->search_input->clear();
    if (action_failed())
        return std::nullopt;
    for (QComboBox* filter : filters) {
        // Relies on entry 0 of each filter letting every record through.
        filter->setCurrentIndex(0);
        if (action_failed())
            return std::nullopt;
    }
    return row_of(page->current_results, id);
}

void open_tool(MainWindow& window, PaletteTool tool)
{
    DevToolsPage* page = window.devtools_page;
    window.switch_page(3);
    switch (tool) {
    case PaletteTool::base64_encode:
    case PaletteTool::base64_decode:
        // Tab numbers follow the order of the tabs on the page: 0 for Base64, 1 for JSON, 2 for
        // hashes. Reordering them means changing these too. Encoding and decoding lead to the same
        // input.
        page->tabs->setCurrentIndex(0);
        page->b64_input->setFocus();
        break;
    case PaletteTool::format_json:
        page->tabs->setCurrentIndex(1);
        page->json_io->setFocus();
        break;
    case PaletteTool::md5:
    case PaletteTool::sha256:
        page->tabs->setCurrentIndex(2);
        // Entry 0 of the algorithm box must be MD5 and entry 1 SHA-256.
        page->hash_algo->setCurrentIndex(tool == PaletteTool::md5 ? 0 : 1);
        page->hash_input->setFocus();
        break;
    }
}

void open_action(MainWindow& window, PaletteAction action)
{
    MySnippetsPage* page = window.my_snippets_page;
    window.switch_page(8);
    switch (action) {
    case PaletteAction::new_snippet:
        // `click()` does nothing on a disabled button, so an action is available only when its
        // button is.
        page->btn_new->click();
        break;
    case PaletteAction::import_snippets:
        page->btn_import->click();
        break;
    case PaletteAction::export_snippets:
        page->btn_export->click();
        break;
    }
}

// Finds hidden rows as well, since it walks the whole list; the caller deals with a hidden one.
QListWidgetItem* my_snippet_row(QListWidget* list, qint64 id)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toLongLong() == id)
            return list->item(row);
    return nullptr;
}

void open_my_snippet(MainWindow& window, qint64 id)
{
    MySnippetsPage* page = window.my_snippets_page;
    window.switch_page(8);
    QListWidgetItem* item = my_snippet_row(page->snippet_list, id);
    if (!item) { // saved since the list was filled: by an import, or another copy of the program
        page->load_snippets();
        item = my_snippet_row(page->snippet_list, id);
    }
    if (!item)
        return;
    if (item->isHidden()) {
        // This must unhide rows in place: `item` is used again below, and a search that rebuilt
        // the list would leave it dangling.
        page->search_input->clear();
        if (action_failed())
            return;
    }
    const int row = page->snippet_list->row(item);
    page->snippet_list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    page->on_snippet_selected(page->snippet_list->item(row));
}

void open_snippet(MainWindow& window, const PaletteRow& row)
{
    // The global search is the one page that shows these rows: search for the title and click.
    window.switch_page(2);
    SearchPage* page = window.search_page;
    page->search_input->setText(row.title);
    if (action_failed())
        return;
    // `k` serves both as index into `all_results` and as row of `results_list`, so the two must
    // stay in step.
    for (size_t k = 0; k < page->all_results.size(); ++k) {
        const SearchResult& hit = page->all_results[k];
        // The tutorial check comes first because `std::get<Snippet>` throws when the record holds
        // another type. It also keeps a tutorial with the same id from matching.
        if (!hit.is_tutorial() && std::get<Snippet>(hit.record).id == row.key) {
            show_row(page, page->results_list, static_cast<int>(k), &SearchPage::display_result);
            return;
        }
    }
}

} // namespace

void open_palette_row(MainWindow& window, const PaletteRow& row)
{
    switch (row.kind) {
    case PaletteKind::page:
        window.switch_page(static_cast<int>(row.key));
        break;
    case PaletteKind::tool:
        // The cast is unchecked: a key that is no known tool matches no case in `open_tool`, and
        // only the page is shown.
        open_tool(window, static_cast<PaletteTool>(row.key));
        break;
    case PaletteKind::action:
        open_action(window, static_cast<PaletteAction>(row.key));
        break;
    case PaletteKind::tutorial: {
        CheatsheetPage* page = window.cheatsheet_page;
        window.switch_page(1);
        if (const std::optional<int> found =
                find_or_reset(page, {page->lang_filter, page->topic_filter}, row.key))
            show_row(page, page->results_list, *found, &CheatsheetPage::display_result);
        break;
    }
    case PaletteKind::query: {
        QuerySnippetsPage* page = window.query_snippets_page;
        window.switch_page(5);
        if (const std::optional<int> found =
                find_or_reset(page, {page->category_filter, page->type_filter}, row.key))
            show_row(page, page->results_list, *found, &QuerySnippetsPage::display_result);
        break;
    }
    case PaletteKind::term: {
        GlossaryPage* page = window.glossary_page;
        window.switch_page(7);
        // This page has no filters to pass, so only its search text is cleared when the term is
        // not listed.
        if (const std::optional<int> found = find_or_reset(page, {}, row.key))
            show_row(page, page->terms_list, *found, &GlossaryPage::display_term);
        break;
    }
    case PaletteKind::my_snippet:
        open_my_snippet(window, row.key);
        break;
    case PaletteKind::snippet:
        open_snippet(window, row);
        break;
    }
}
