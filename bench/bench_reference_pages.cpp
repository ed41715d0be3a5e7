// What a user waits for on the query snippets and glossary pages: one keystroke in the search
// box and one change of a filter (filtering, refilling the list and painting the page) on
// generated libraries of 10,000 records each, and one click on a shipped snippet or term
// (highlighting and laying out the detail view). The pages run offscreen under the dark style
// sheet, as the program shows them.
#include "database/manager.h"
#include "ui/pages/glossary_page.h"
#include "ui/pages/query_snippets_page.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int generated_records = 10000;

const char* const categories[] = {"SQL",        "Cypher",     "GraphQL",
                                  "MongoDB",    "Redis",      "Python",
                                  "Django ORM", "SQLAlchemy", "C# Entity Framework",
                                  "Rust",       "Kusto"};
const char* const function_types[] = {
    "Select",   "Filter", "Join",  "Aggregate",  "Insert", "Update",      "Delete",    "Upsert",
    "Subquery", "Sort",   "Index", "Pagination", "Schema", "Transaction", "Connection"};
const char* const words[] = {"orders",    "customers", "products", "active",  "recent",
                             "total",     "region",    "by",       "with",    "latest",
                             "top",       "per",       "month",    "count",   "missing",
                             "duplicate", "price",     "stock",    "returns", "reviews"};

template <size_t N> const char* pick(const char* const (&from)[N], int k)
{
    return from[static_cast<size_t>(k) % N];
}

// A description of about six words, a code example of about 300 characters.
QuerySnippet generated_snippet(int k)
{
    QString description =
        QString("%1 %2 %3 %4 %5 #%6")
            .arg(pick(function_types, k), pick(words, k * 7), pick(words, k * 11 + 3),
                 pick(words, k * 13 + 5), pick(words, k * 17 + 9))
            .arg(k);
    QString code = QString("SELECT o.id, o.total, c.name FROM orders o JOIN customers c ON "
                           "c.id = o.customer_id WHERE o.total > %1 AND c.region = 'r%2' "
                           "ORDER BY o.created_at DESC LIMIT 50;\n")
                       .arg(k % 500)
                       .arg(k % 17);
    code += code;
    return {std::nullopt, description, code, QString(pick(categories, k)),
            QString(pick(function_types, k / 11))};
}

// A definition of about 200 characters and a one-line example.
GlossaryTerm generated_term(int k)
{
    const QString name = QString("%1 %2 %3").arg(pick(words, k), pick(words, k / 20)).arg(k);
    QString definition;
    for (int w = 0; definition.size() < 200; ++w)
        definition += QString(pick(words, k + w * 3)) + ' ';
    return {std::nullopt, name, definition, QString("example(%1)").arg(k)};
}

// A private data directory for one database; the process-wide db_manager points at it.
class Library {
public:
    Library()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        manager = std::make_unique<DatabaseManager>();
        db_manager = manager.get();
    }

    void generate()
    {
        ::Session session = manager->get_session();
        for (int k = 0; k < generated_records; ++k) {
            session.add(generated_snippet(k));
            session.add(generated_term(k));
        }
        session.commit();
    }

    void seed_shipped() { manager->seed_initial_data(); }

private:
    QTemporaryDir home;
    std::unique_ptr<DatabaseManager> manager;
};

// A page shown at the size the main window gives it.
template <typename Page> std::unique_ptr<Page> shown_page()
{
    auto page = std::make_unique<Page>();
    page->resize(850, 750);
    page->show();
    QApplication::processEvents();
    return page;
}

void press(QWidget* target, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// One keystroke of a user who types `word` and erases it again, over and over.
class Typist {
public:
    explicit Typist(QString word) : word(std::move(word)) {}

    void keystroke(QLineEdit* box)
    {
        const qsizetype length = word.size();
        if (step < length)
            press(box, Qt::Key_unknown, word.mid(step, 1));
        else
            press(box, Qt::Key_Backspace, QString());
        step = (step + 1) % (2 * length);
    }

private:
    QString word;
    qsizetype step = 0;
};

template <typename Page>
void run_typing(benchmark::State& state, Page& page, QListWidget* list, const QString& word)
{
    page.search_input->clear(); // a run before this one may have stopped mid-word
    Typist typist(word);
    size_t rows = 0;
    for (auto _ : state) {
        typist.keystroke(page.search_input);
        page.repaint();
        rows += static_cast<size_t>(list->count());
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

// Only the keystroke that brings back every row: from a text that matches nothing to the empty
// text, the largest refill there is.
template <typename Page> void run_list_all(benchmark::State& state, Page& page, QListWidget* list)
{
    page.search_input->clear();
    for (auto _ : state) {
        state.PauseTiming();
        press(page.search_input, Qt::Key_unknown, "#");
        page.repaint();
        state.ResumeTiming();
        press(page.search_input, Qt::Key_Backspace, QString());
        page.repaint();
    }
    state.counters["rows"] = list->count();
}

struct GeneratedPages {
    GeneratedPages()
    {
        library.generate();
        queries = shown_page<QuerySnippetsPage>();
        glossary = shown_page<GlossaryPage>();
    }
    Library library;
    std::unique_ptr<QuerySnippetsPage> queries;
    std::unique_ptr<GlossaryPage> glossary;
};

struct ShippedPages {
    ShippedPages()
    {
        library.seed_shipped();
        queries = shown_page<QuerySnippetsPage>();
        glossary = shown_page<GlossaryPage>();
    }
    Library library;
    std::unique_ptr<QuerySnippetsPage> queries;
    std::unique_ptr<GlossaryPage> glossary;
};

// Built on first use and torn down before the application object goes.
std::unique_ptr<GeneratedPages> generated_pages;
std::unique_ptr<ShippedPages> shipped_pages;

GeneratedPages& generated()
{
    if (!generated_pages)
        generated_pages = std::make_unique<GeneratedPages>();
    return *generated_pages;
}

ShippedPages& shipped()
{
    if (!shipped_pages)
        shipped_pages = std::make_unique<ShippedPages>();
    return *shipped_pages;
}

void BM_Queries_Keystroke(benchmark::State& state)
{
    QuerySnippetsPage& page = *generated().queries;
    run_typing(state, page, page.results_list, "order");
}

void BM_Queries_KeystrokeListingAll(benchmark::State& state)
{
    QuerySnippetsPage& page = *generated().queries;
    run_list_all(state, page, page.results_list);
}

// Steps through every item of one filter, "All ..." included, one change per iteration.
void run_filter_changes(benchmark::State& state, QuerySnippetsPage& page, QComboBox* filter)
{
    int index = 0;
    size_t rows = 0;
    for (auto _ : state) {
        index = (index + 1) % filter->count();
        filter->setCurrentIndex(index);
        page.repaint();
        rows += static_cast<size_t>(page.results_list->count());
    }
    filter->setCurrentIndex(0);
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void BM_Queries_CategoryChange(benchmark::State& state)
{
    QuerySnippetsPage& page = *generated().queries;
    run_filter_changes(state, page, page.category_filter);
}

void BM_Queries_TypeChange(benchmark::State& state)
{
    QuerySnippetsPage& page = *generated().queries;
    run_filter_changes(state, page, page.type_filter);
}

void BM_Glossary_Keystroke(benchmark::State& state)
{
    GlossaryPage& page = *generated().glossary;
    run_typing(state, page, page.terms_list, "order");
}

void BM_Glossary_KeystrokeListingAll(benchmark::State& state)
{
    GlossaryPage& page = *generated().glossary;
    run_list_all(state, page, page.terms_list);
}

// One click after another down the whole shipped list.
template <typename Page, typename Show>
void run_clicks(benchmark::State& state, Page& page, QListWidget* list, Show show)
{
    int row = 0;
    for (auto _ : state) {
        (page.*show)(list->item(row));
        row = (row + 1) % list->count();
    }
    state.counters["records"] = list->count();
}

void BM_Queries_ClickShipped(benchmark::State& state)
{
    QuerySnippetsPage& page = *shipped().queries;
    run_clicks(state, page, page.results_list, &QuerySnippetsPage::display_result);
}

void BM_Glossary_ClickShipped(benchmark::State& state)
{
    GlossaryPage& page = *shipped().glossary;
    run_clicks(state, page, page.terms_list, &GlossaryPage::display_term);
}

} // namespace

BENCHMARK(BM_Queries_Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queries_KeystrokeListingAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queries_CategoryChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queries_TypeChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glossary_Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glossary_KeystrokeListingAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queries_ClickShipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glossary_ClickShipped)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeManager themes;
    theme_manager = &themes;
    app.setStyleSheet(themes.get_style("dark"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shipped_pages.reset();
    generated_pages.reset();
    return 0;
}
