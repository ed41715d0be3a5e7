// What a user waits for on the query snippets and glossary pages: one keystroke in the search
// box and one change of a filter (filtering, refilling the list and painting the page) on
// generated libraries of 10,000 records each, and one click on a shipped snippet or term
// (highlighting and laying out the detail view). The pages run offscreen under the dark style
// sheet, as the program shows them.
#include "database/manager.h"
#include "qt_bench_main.h"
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

// What the two pages share for these runs: the list and how a click shows a row.
QListWidget* list_of(QuerySnippetsPage& page)
{
    return page.results_list;
}

QListWidget* list_of(GlossaryPage& page)
{
    return page.terms_list;
}

void show_row(QuerySnippetsPage& page, int row)
{
    page.display_result(page.results_list->item(row));
}

void show_row(GlossaryPage& page, int row)
{
    page.display_term(page.terms_list->item(row));
}

// Both pages, built on a library filled by `fill`.
struct Pages {
    explicit Pages(void (Library::*fill)())
    {
        (library.*fill)();
        queries = shown_page<QuerySnippetsPage>();
        glossary = shown_page<GlossaryPage>();
    }
    Library library;
    std::unique_ptr<QuerySnippetsPage> queries;
    std::unique_ptr<GlossaryPage> glossary;
};

// Built on first use and torn down before the application object goes.
std::unique_ptr<Pages> generated_pages;
std::unique_ptr<Pages> shipped_pages;

Pages& generated()
{
    if (!generated_pages)
        generated_pages = std::make_unique<Pages>(&Library::generate);
    return *generated_pages;
}

Pages& shipped()
{
    if (!shipped_pages)
        shipped_pages = std::make_unique<Pages>(&Library::seed_shipped);
    return *shipped_pages;
}

template <typename Page> using PageOf = std::unique_ptr<Page> Pages::*;

void count_rows(benchmark::State& state, size_t rows)
{
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

// Typing "order" and erasing it again, one keystroke per iteration, on the generated library.
template <typename Page> void BM_Keystroke(benchmark::State& state, PageOf<Page> which)
{
    Page& page = *(generated().*which);
    page.search_input->clear(); // a run before this one may have stopped mid-word
    Typist typist("order");
    size_t rows = 0;
    for (auto _ : state) {
        typist.keystroke(page.search_input);
        page.repaint();
        rows += static_cast<size_t>(list_of(page)->count());
    }
    count_rows(state, rows);
}

// Only the keystroke that brings back every row: from a text that matches nothing to the empty
// text, the largest refill there is.
template <typename Page> void BM_KeystrokeListingAll(benchmark::State& state, PageOf<Page> which)
{
    Page& page = *(generated().*which);
    page.search_input->clear();
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        press(page.search_input, Qt::Key_unknown, "#");
        page.repaint();
        state.ResumeTiming();
        press(page.search_input, Qt::Key_Backspace, QString());
        page.repaint();
        rows += static_cast<size_t>(list_of(page)->count());
    }
    count_rows(state, rows);
}

// Steps through every item of one filter, "All ..." included, one change per iteration.
void BM_FilterChange(benchmark::State& state, QComboBox* QuerySnippetsPage::*filter_of)
{
    QuerySnippetsPage& page = *generated().queries;
    QComboBox* filter = page.*filter_of;
    int index = 0;
    size_t rows = 0;
    for (auto _ : state) {
        index = (index + 1) % filter->count();
        filter->setCurrentIndex(index);
        page.repaint();
        rows += static_cast<size_t>(page.results_list->count());
    }
    filter->setCurrentIndex(0);
    count_rows(state, rows);
}

// One click after another down the whole shipped list.
template <typename Page> void BM_ClickShipped(benchmark::State& state, PageOf<Page> which)
{
    Page& page = *(shipped().*which);
    const int rows = list_of(page)->count();
    int row = 0;
    for (auto _ : state) {
        show_row(page, row);
        row = (row + 1) % rows;
    }
    state.counters["records"] = rows;
}

void register_benchmarks()
{
    qApp->setStyleSheet(theme_manager->get_style("dark"));
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("Queries/Keystroke", BM_Keystroke<QuerySnippetsPage>,
                                 &Pages::queries)
        ->Unit(ms);
    benchmark::RegisterBenchmark("Queries/KeystrokeListingAll",
                                 BM_KeystrokeListingAll<QuerySnippetsPage>, &Pages::queries)
        ->Unit(ms);
    benchmark::RegisterBenchmark("Queries/CategoryChange", BM_FilterChange,
                                 &QuerySnippetsPage::category_filter)
        ->Unit(ms);
    benchmark::RegisterBenchmark("Queries/TypeChange", BM_FilterChange,
                                 &QuerySnippetsPage::type_filter)
        ->Unit(ms);
    benchmark::RegisterBenchmark("Glossary/Keystroke", BM_Keystroke<GlossaryPage>, &Pages::glossary)
        ->Unit(ms);
    benchmark::RegisterBenchmark("Glossary/KeystrokeListingAll",
                                 BM_KeystrokeListingAll<GlossaryPage>, &Pages::glossary)
        ->Unit(ms);
    benchmark::RegisterBenchmark("Queries/ClickShipped", BM_ClickShipped<QuerySnippetsPage>,
                                 &Pages::queries)
        ->Unit(ms);
    benchmark::RegisterBenchmark("Glossary/ClickShipped", BM_ClickShipped<GlossaryPage>,
                                 &Pages::glossary)
        ->Unit(ms);
}

} // namespace

QtBenchHooks qt_bench_hooks()
{
    return {.set_up = register_benchmarks, .tear_down = [] {
                shipped_pages.reset();
                generated_pages.reset();
            }};
}
