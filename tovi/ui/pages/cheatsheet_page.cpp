/*
 * Loads the tutorials into memory, filters them as the user types and renders the one clicked.
 * refresh_data fills all_data, search_index and row_labels in one shared order, so a position
 * found by the index picks the matching record and row text. perform_search turns those positions
 * into list rows and current_results, again in step, and display_result goes back from the clicked
 * row to its record. The search box and both filters lead to perform_search, which works without
 * the database.
 */
#include "ui/pages/cheatsheet_page.h"

#include "database/manager.h"
#include "ui/action_guard.h"
#include "ui/pages/code_block_menu.h"
#include "ui/pages/code_tab_stops.h"
#include "ui/pages/elided_row_delegate.h"
#include "ui/pages/filter_choice.h"
#include "utils/console.h"
#include "utils/theme_manager.h"
#include "views/viewed_code.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <exception>

namespace {

// Refills silently: the caller searches once when both filters are full.
void refill_filter(QComboBox* filter, const QString& first_item, const QStringList& values)
{
    // Clearing and refilling changes the current text, and each change would run perform_search
    // with the filters half filled.
    const QSignalBlocker quiet(filter);
    filter->clear();
    // The first item becomes current, so a refill also drops the user's choice.
    filter->addItem(first_item);
    filter->addItems(distinct_sorted_by_code_point(values));
}

} // namespace

CheatsheetPage::CheatsheetPage()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);

    auto* header = new QLabel(QStringLiteral("Language Tutorials"));
    header->setObjectName(QStringLiteral("page_header"));
    layout->addWidget(header);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(15);
    search_input = new QLineEdit;
    search_input->setPlaceholderText(QStringLiteral("Search tutorials..."));
    connect(search_input, &QLineEdit::textChanged, this,
            guarded(this, &CheatsheetPage::perform_search));
    filters->addWidget(search_input);

    lang_filter = new QComboBox;
    // Added before the connection: the new current text is signalled, and a search at this point
    // would use topic_filter and results_list before they exist.
    lang_filter->addItem(QStringLiteral("All Languages"));
    connect(lang_filter, &QComboBox::currentTextChanged, this,
            guarded(this, &CheatsheetPage::perform_search));
    filters->addWidget(lang_filter);

    topic_filter = new QComboBox;
    topic_filter->addItem(QStringLiteral("All Topics"));
    connect(topic_filter, &QComboBox::currentTextChanged, this,
            guarded(this, &CheatsheetPage::perform_search));
    filters->addWidget(topic_filter);
    layout->addLayout(filters);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setHandleWidth(1);
    layout->addWidget(splitter, 1);

    results_list = new QListWidget;
    results_list->setObjectName(QStringLiteral("tutorial_list"));
    results_list->setFrameShape(QFrame::NoFrame);
    // Rows of one height are laid out without measuring each, which keeps a refill of
    // thousands of rows within a frame.
    results_list->setUniformItemSizes(true);
    results_list->setItemDelegate(new ElidedRowDelegate(results_list));
    connect(results_list, &QListWidget::itemClicked, this,
            guarded(this, &CheatsheetPage::display_result));
    splitter->addWidget(results_list);

    detail_view = new QTextBrowser;
    detail_view->setObjectName(QStringLiteral("tutorial_detail"));
    detail_view->setFrameShape(QFrame::NoFrame);
    keep_code_tab_stops(detail_view, CodeFont::preformatted_html);
    code_menu = new CodeBlockMenu(detail_view);
    splitter->addWidget(detail_view);
    // Rows are short; the tutorial gets the room.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);

    all_data.clear();
    // Has to come last, because it fills the filters and the list built above.
    refresh_data();
}

void CheatsheetPage::refresh_data()
{
    ::Session session = db_manager->get_session();
    // search_index and row_labels refer to all_data by position, so all three are rebuilt
    // together.
    all_data = session.all<LanguageTutorial>();
    search_index = TutorialSearch(all_data);

    QStringList languages;
    QStringList topics;
    row_labels.clear();
    for (const LanguageTutorial& tutorial : all_data) {
        languages.append(tutorial.language.value_or(QString()));
        topics.append(tutorial.topic.value_or(QString()));
        // A missing field counts as empty: language Python without a topic gives the row "Python |
        // ".
        row_labels.append(languages.back() + QStringLiteral(" | ") + topics.back());
    }
    refill_filter(lang_filter, QStringLiteral("All Languages"), languages);
    refill_filter(topic_filter, QStringLiteral("All Topics"), topics);
    session.close();

    perform_search();
}

void CheatsheetPage::perform_search()
{
    const std::vector<size_t> found = search_index.matching(
        search_input->text(), filter_choice(lang_filter), filter_choice(topic_filter));

    current_results.clear();
    current_results.reserve(found.size());
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(found.size()));
    for (size_t k : found) {
        // Row n of the list and current_results[n] come from the same k: with found = {2, 5}, row
        // 1 shows row_labels[5] and stands for all_data[5].
        current_results.push_back(all_data[k]);
        rows.append(row_labels[static_cast<qsizetype>(k)]);
    }
    results_list->clear();
    results_list->addItems(rows);
}

void CheatsheetPage::display_result(QListWidgetItem* item)
{
    const int row = results_list->row(item);
    // row() gives -1 for an item that is not in the list; the upper bound guards the access to
    // current_results.
    if (row < 0 || static_cast<size_t>(row) >= current_results.size())
        return;
    // A tutorial that cannot be rendered leaves the tutorial shown before on screen.
    try {
        const LanguageTutorial& tutorial = current_results[static_cast<size_t>(row)];
        // The HTML is built before setHtml runs, so a throw while building it leaves the view and
        // code_menu both on the earlier tutorial.
        detail_view->setHtml(tutorial_html(tutorial, theme_manager->current_palette()));
        code_menu->show_code(tutorial_code(tutorial));
    } catch (const std::exception& error) {
        print_error(QStringLiteral("Cannot show the tutorial: ") + QString::fromUtf8(error.what()));
    }
}
