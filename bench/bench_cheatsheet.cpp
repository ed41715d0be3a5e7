// The tutorials page under load: a keystroke in the search box and a filter choice over 10,000
// generated tutorials of about 2 KB (search, list refill and paint), and the rendering of a
// clicked tutorial (Markdown, highlighting and setHtml). One frame is 16 ms.
#include "database/manager.h"
#include "qt_bench_main.h"
#include "ui/pages/cheatsheet_page.h"
#include "utils/highlighting.h"
#include "utils/theme_manager.h"
#include "views/tutorial_search.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int tutorial_count = 10000;

// A data directory of its own, so the benchmarks never touch the user's database.
struct Workspace {
    QTemporaryDir home;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;

    Workspace()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        database = std::make_unique<DatabaseManager>();
        db_manager = database.get();
        themes = std::make_unique<ThemeManager>();
        theme_manager = themes.get();
    }
};

void add_generated_tutorials()
{
    const char* languages[] = {"Python", "Javascript", "Typescript", "SQL",  "HTML", "Rust",
                               "Julia",  "C",          "Bash",       "Git",  "Go",   "Kotlin",
                               "Swift",  "PHP",        "Ruby",       "Scala"};
    const char* topics[] = {"Basics",       "Loops",           "Functions",      "Variables",
                            "Conditionals", "Data Structures", "Error Handling", "Modules"};
    ::Session session = db_manager->get_session();
    for (int i = 0; i < tutorial_count; ++i) {
        QString content = QStringLiteral("# Topic %1\n\n").arg(i);
        while (content.size() < 2000)
            content +=
                QStringLiteral("Some explanation of item %1 with `code` and a word.\n").arg(i);
        session.add(LanguageTutorial{std::nullopt, QString::fromLatin1(languages[i % 16]),
                                     QString::fromLatin1(topics[i % 8]), content});
    }
    session.commit();
}

std::unique_ptr<CheatsheetPage> shown_page()
{
    auto page = std::make_unique<CheatsheetPage>();
    page->resize(1100, 750);
    page->show();
    QApplication::processEvents();
    return page;
}

void paint_list(CheatsheetPage& page)
{
    page.results_list->viewport()->repaint();
}

// Typing: each iteration is one keystroke that lengthens or shortens the search text.
void BM_SearchKeystroke(benchmark::State& state, const char* word)
{
    Workspace workspace;
    add_generated_tutorials();
    const auto page = shown_page();
    const QString text = QString::fromLatin1(word);
    qsizetype length = 0;
    for (auto _ : state) {
        length = length % text.size() + 1;
        page->search_input->setText(text.left(length));
        paint_list(*page);
    }
    state.counters["rows"] = page->results_list->count();
}

// The search alone, without the list: the part of a keystroke that grows with the tutorials.
void BM_Matching(benchmark::State& state, const char* word)
{
    Workspace workspace;
    add_generated_tutorials();
    const TutorialSearch search(db_manager->get_session().all<LanguageTutorial>());
    const QString text = QString::fromLatin1(word);
    qsizetype length = 0;
    size_t found = 0;
    for (auto _ : state) {
        length = length % text.size() + 1;
        found = search.matching(text.left(length), std::nullopt, std::nullopt).size();
    }
    state.counters["rows"] = static_cast<double>(found);
}

// Choosing a language, then "All Languages" again.
void BM_ChooseFilter(benchmark::State& state)
{
    Workspace workspace;
    add_generated_tutorials();
    const auto page = shown_page();
    int index = 0;
    for (auto _ : state) {
        index = index == 0 ? 3 : 0;
        page->lang_filter->setCurrentIndex(index);
        paint_list(*page);
    }
}

// A click on a shipped tutorial: the largest one and the one at the middle of the sizes.
void BM_RenderShippedTutorial(benchmark::State& state, bool largest)
{
    Workspace workspace;
    db_manager->seed_initial_data();
    std::vector<LanguageTutorial> tutorials = db_manager->get_session().all<LanguageTutorial>();
    std::sort(tutorials.begin(), tutorials.end(),
              [](const auto& a, const auto& b) { return a.content->size() < b.content->size(); });
    const LanguageTutorial& tutorial = largest ? tutorials.back() : tutorials[tutorials.size() / 2];
    QTextBrowser view;
    view.resize(700, 600);
    for (auto _ : state)
        view.setHtml(tutorial_html(tutorial, theme_manager->current_palette()));
    state.SetLabel((*tutorial.language + " - " + *tutorial.topic).toStdString());
    state.SetBytesProcessed(state.iterations() * tutorial.content->size());
}

// One 100 KB code block through the highlighter alone and shown in a view.
void BM_HighlightCodeBlock(benchmark::State& state, bool shown)
{
    QString code;
    for (int i = 0; code.size() < 100 * 1024; ++i)
        code += QStringLiteral("def total_%1(items, limit=%1):\n"
                               "    # sum the first items \"%1\"\n"
                               "    return sum(x for x in items[:limit] if x > 0)\n\n")
                    .arg(i);
    QTextBrowser view;
    for (auto _ : state) {
        const QString html = highlight_code(code, QStringLiteral("python"));
        if (shown)
            view.setHtml(html);
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(state.iterations() * code.size());
}

} // namespace

BENCHMARK_CAPTURE(BM_SearchKeystroke, typing_loops, "loops")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, typing_rare_word, "zebra")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Matching, typing_loops, "loops")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Matching, typing_rare_word, "zebra")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseFilter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderShippedTutorial, median_size, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderShippedTutorial, largest, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HighlightCodeBlock, highlight_only, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HighlightCodeBlock, highlight_and_set_html, true)
    ->Unit(benchmark::kMillisecond);

QtBenchHooks qt_bench_hooks()
{
    return {};
}
