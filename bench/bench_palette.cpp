// The find-anything box on a shown window over the shipped content and 100,000 of the user's
// snippets of about 1 KB each: one keystroke to the list filled and painted (one, three and ten
// letters, and a word that half the snippets hold); Ctrl+K to the box painted, with the records
// read already and at the first open; and the building of the word index for the shipped
// content, with the file's growth for the 100,000 snippets. Keystrokes are timed in thread CPU
// time, as the machine is shared; the first open and the index are timed on the wall clock.
#include "database/manager.h"
#include "database/search_index.h"
#include "qt_bench_main.h"
#include "ui/command_palette.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

constexpr int snippet_count = 100'000;

struct ThreadClock {
    static double now()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
};

double wall_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* const words[] = {"buffer", "vector", "socket", "parser", "thread", "widget",
                             "cursor", "stream", "render", "filter", "signal", "tensor"};

QString snippet_code(int i)
{
    QString code;
    for (int k = 0; code.size() < 1000; ++k)
        code += QStringLiteral("auto %1_%2 = make_%3(%4); // %5 step\n")
                    .arg(QLatin1String(words[(i + k) % 12]))
                    .arg(k)
                    .arg(QLatin1String(words[(i * 7 + k) % 12]))
                    .arg(i)
                    .arg(QLatin1String(words[(i * 3 + k) % 12]));
    if (i % 2 == 0)
        code += QStringLiteral("// commonplace marker\n"); // the word half the records hold
    return code;
}

// The home with the database of the shipped content and 100,000 user snippets, made once.
struct Data {
    Data()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        manager = std::make_unique<DatabaseManager>();
        manager->seed_initial_data();
        Session session = manager->get_session();
        for (int i = 0; i < snippet_count; ++i)
            session.add(UserSnippet{
                std::nullopt,
                QStringLiteral("%1 %2 helper %3")
                    .arg(QLatin1String(words[i % 12]), QLatin1String(words[(i / 12) % 12]))
                    .arg(i),
                QStringLiteral("C++"), snippet_code(i),
                QStringLiteral("Keeps the %1 in step").arg(words[i % 5]),
                QStringLiteral("2024-03-05T14:00:00.%1").arg(i + 1, 6, 10, QChar('0'))});
        session.commit();
        db_manager = manager.get();
    }

    QTemporaryDir home;
    std::unique_ptr<DatabaseManager> manager;
};

Data& data()
{
    static Data made;
    return made;
}

// Lets the box read the records off the GUI thread, as it does once the window is shown.
void wait_until_loaded(CommandPalette& palette)
{
    while (palette.busy()) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    QApplication::processEvents();
}

void BM_Keystroke(benchmark::State& state, const QString& text)
{
    data();
    MainWindow window;
    window.show();
    CommandPalette& palette = *window.command_palette;
    palette.open();
    wait_until_loaded(palette);
    // Each keystroke changes the text: the last letter is typed, then typed again.
    const QString before = text.left(text.size() - 1);
    palette.palette_input->setText(before);
    QApplication::processEvents();
    double search = 0, paint = 0;
    size_t count = 0;
    for (auto _ : state) {
        const QString& typed = count++ % 2 ? before : text;
        const double begin = ThreadClock::now();
        palette.palette_input->setText(typed);
        QApplication::processEvents(); // the queued search runs and the list lays out its rows
        const double searched = ThreadClock::now();
        palette.repaint();
        const double end = ThreadClock::now();
        search += searched - begin;
        paint += end - searched;
        state.SetIterationTime(end - begin);
    }
    state.counters["rows"] = palette.palette_results->count();
    state.counters["search_ms"] = search * 1000 / static_cast<double>(count);
    state.counters["paint_ms"] = paint * 1000 / static_cast<double>(count);
}

void BM_Open(benchmark::State& state)
{
    data();
    MainWindow window;
    window.show();
    CommandPalette& palette = *window.command_palette;
    palette.open();
    wait_until_loaded(palette);
    palette.close_palette();
    for (auto _ : state) {
        const double begin = ThreadClock::now();
        palette.open();
        palette.repaint();
        state.SetIterationTime(ThreadClock::now() - begin);
        palette.close_palette();
    }
}

// Ctrl+K at once after start-up, while the records are still being read off the GUI thread
// (the box opens and says so); and, on the wall clock, how long after the window is shown the
// records are all there.
void BM_FirstOpen(benchmark::State& state)
{
    data();
    double loaded = 0;
    for (auto _ : state) {
        MainWindow window;
        const double shown = wall_now();
        window.show();
        QApplication::processEvents();
        const double begin = wall_now();
        window.command_palette->open();
        window.command_palette->repaint();
        state.SetIterationTime(wall_now() - begin);
        wait_until_loaded(*window.command_palette);
        loaded += wall_now() - shown;
    }
    state.counters["loaded_ms"] = loaded * 1000 / static_cast<double>(state.iterations());
}

// The index of the shipped content built from its rows, as for a file that has none; and the
// file's growth for the index of the 100,000 snippets.
void BM_ShippedIndex(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    DatabaseManager manager;
    manager.seed_initial_data();
    Connection connection(manager.database_path());
    for (auto _ : state) {
        for (const char* table : {"language_tutorials", "query_snippets", "glossary_terms",
                                  "user_snippets", "snippets"})
            connection.execute((std::string("DROP TABLE IF EXISTS ") + table + "_words").c_str());
        const double begin = wall_now();
        build_search_index(connection);
        state.SetIterationTime(wall_now() - begin);
    }
}

void BM_SnippetIndexSize(benchmark::State& state)
{
    Data& made = data();
    const QString path = made.manager->database_path();
    QTemporaryDir copies;
    for (auto _ : state) {
        const QString copy = copies.filePath("copy.db");
        QFile::remove(copy);
        {
            Connection connection(path);
            connection.execute(("VACUUM INTO '" + copy.toStdString() + "'").c_str());
        }
        const double with_index = static_cast<double>(QFileInfo(copy).size());
        {
            Connection connection(copy);
            for (const char* table : {"language_tutorials", "query_snippets", "glossary_terms",
                                      "user_snippets", "snippets"})
                connection.execute(
                    (std::string("DROP TABLE IF EXISTS ") + table + "_words").c_str());
            connection.execute("VACUUM");
        }
        const double without = static_cast<double>(QFileInfo(copy).size());
        double text = 0;
        {
            Connection connection(copy);
            Statement& statement = connection.statement(
                "SELECT sum(length(CAST(code AS BLOB)) + length(CAST(description AS BLOB))) "
                "FROM user_snippets");
            statement.step();
            text = static_cast<double>(statement.column_int(0));
            statement.reset();
        }
        state.counters["file_mb"] = without / 1e6;
        state.counters["index_mb"] = (with_index - without) / 1e6;
        state.counters["growth_pct"] = 100 * (with_index - without) / without;
        state.counters["of_text_pct"] = 100 * (with_index - without) / text;
        state.SetIterationTime(1);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Keystroke, one_letter, QStringLiteral("w"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, three_letters, QStringLiteral("vec"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, ten_letters, QStringLiteral("socket thr"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, half_the_records, QStringLiteral("commonplace"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShippedIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnippetIndexSize)->UseManualTime()->Iterations(1);

QtBenchHooks qt_bench_hooks()
{
    return {};
}
