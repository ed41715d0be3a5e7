// The My Snippets page with 100,000 user snippets: filling the list, filter keystrokes (also at
// 20,000 and 50,000, to find where a keystroke leaves a frame), and the two exports (reading the
// table included, as the Export button does).
#include "database/manager.h"
#include "qt_bench_main.h"
#include "ui/pages/my_snippets_page.h"
#include "utils/export_utils.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

// A data directory with `snippet_count` snippets of realistic size: a title, one of a few
// languages, about 300 bytes of code over several lines, a description with a quoted word and a
// comma; and the page, shown, on it.
struct Fixture {
    explicit Fixture(int snippet_count)
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        database = std::make_unique<DatabaseManager>();
        db_manager = database.get();
        theme_manager = &themes;
        const char* languages[] = {"Python", "C++", "SQL", "Bash", "Rust", "Go", "Java", "Ruby"};
        ::Session session = db_manager->Session();
        for (int i = 0; i < snippet_count; ++i) {
            QString code;
            while (code.size() < 300)
                code += QStringLiteral("for (int k = 0; k < %1; ++k) total += k;\n").arg(i);
            session.add(UserSnippet{std::nullopt,
                                    QStringLiteral("Snippet %1 quick sort variant").arg(i),
                                    QString::fromLatin1(languages[i % 8]), code,
                                    QStringLiteral("Sorts \"numbers\", in place; case %1").arg(i),
                                    QStringLiteral("2024-03-05T14:%1:%2.%3")
                                        .arg(i / 6000 % 60, 2, 10, QChar('0'))
                                        .arg(i / 100 % 60, 2, 10, QChar('0'))
                                        .arg(i % 1000000, 6, 10, QChar('0'))});
        }
        session.commit();
        page = std::make_unique<MySnippetsPage>();
        page->resize(1100, 750);
        page->show();
    }

    QTemporaryDir home;
    std::unique_ptr<DatabaseManager> database;
    ThemeManager themes;
    std::unique_ptr<MySnippetsPage> page;
};

// One per snippet count, made on first use and destroyed before the application object.
std::map<int, std::unique_ptr<Fixture>> fixtures;

Fixture& fixture(int snippet_count)
{
    std::unique_ptr<Fixture>& slot = fixtures[snippet_count];
    if (!slot)
        slot = std::make_unique<Fixture>(snippet_count);
    db_manager = slot->database.get();
    return *slot;
}

void BM_LoadSnippets(benchmark::State& state)
{
    MySnippetsPage& page = *fixture(static_cast<int>(state.range(0))).page;
    for (auto _ : state) {
        page.load_snippets();
        QApplication::processEvents(); // the list lays its rows out on the next turn of the loop
    }
}

// One keystroke in the filter box, with the list's relayout that follows it. Typing a character
// only hides rows; taking one back shows some again.
void filter_keystroke(benchmark::State& state, const QString& before, const QString& after)
{
    QLineEdit* filter = fixture(static_cast<int>(state.range(0))).page->search_input;
    for (auto _ : state) {
        state.PauseTiming();
        filter->setText(before);
        QApplication::processEvents();
        state.ResumeTiming();
        filter->setText(after);
        QApplication::processEvents();
    }
    filter->clear();
    QApplication::processEvents();
}

void BM_FilterTypeFirstCharacter(benchmark::State& state)
{
    filter_keystroke(state, QString(), QStringLiteral("4"));
}

void BM_FilterTypeCharacter(benchmark::State& state)
{
    filter_keystroke(state, QStringLiteral("snippet 4"), QStringLiteral("snippet 42"));
}

void BM_FilterBackspace(benchmark::State& state)
{
    filter_keystroke(state, QStringLiteral("snippet 42"), QStringLiteral("snippet 4"));
}

void BM_FilterClear(benchmark::State& state)
{
    filter_keystroke(state, QStringLiteral("snippet 42"), QString());
}

using Exporter = bool (*)(const std::vector<ExportRecord>&, const QString&);

void export_all(benchmark::State& state, Exporter exporter)
{
    fixture(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export"));
    for (auto _ : state) {
        ::Session session = db_manager->Session();
        const std::vector<UserSnippet> snippets = session.all<UserSnippet>();
        session.close();
        if (!exporter(export_records(snippets), path))
            state.SkipWithError("the export failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void BM_ExportJson(benchmark::State& state)
{
    export_all(state, &export_to_json);
}

void BM_ExportCsv(benchmark::State& state)
{
    export_all(state, &export_to_csv);
}

// The filter at several list sizes, to show where a keystroke leaves the frame.
void filter_sizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000);
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_LoadSnippets)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterTypeFirstCharacter)->Apply(filter_sizes);
BENCHMARK(BM_FilterTypeCharacter)->Apply(filter_sizes);
BENCHMARK(BM_FilterBackspace)->Apply(filter_sizes);
BENCHMARK(BM_FilterClear)->Apply(filter_sizes);
BENCHMARK(BM_ExportJson)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

QtBenchHooks qt_bench_hooks()
{
    return {.set_up = {}, .tear_down = [] { fixtures.clear(); }};
}
