// One keystroke of the global search: both LIKE scans, the list refill, its layout and the
// paint, on generated tables of 2,000 and 10,000 tutorials (about 2 KB each) and as many
// snippets. Each keystroke is timed against the same two queries run bare through SQLite's C
// API, interleaved in the same loop so that both see the same machine; `x_bare` is the
// keystroke's time over the bare queries' time.
#include "database/manager.h"
#include "qt_bench_main.h"
#include "ui/main_window.h"
#include "ui/pages/search_page.h"
#include "ui/sidebar.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

// Thread CPU time: the machine that runs the benchmarks is shared, and a keystroke's work is all
// on this one thread, so wall time would mostly measure the other processes.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;
    static time_point now()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

// Two keystrokes of one word, so that every one changes the text. About one tutorial and one
// snippet in twenty match (their topic is "Closures").
const QString keystrokes[] = {QStringLiteral("closur"), QStringLiteral("closure")};

const char* const languages[] = {"Python", "Javascript", "Typescript", "SQL",  "HTML", "Rust",
                                 "Julia",  "C",          "Bash",       "Git",  "Go",   "Kotlin",
                                 "Swift",  "PHP",        "Ruby",       "Scala"};
const char* const topics[] = {"Basics",         "Variables",       "Functions", "Loops",
                              "Conditionals",   "Data Structures", "Strings",   "Closures",
                              "Error Handling", "Modules",         "Classes",   "Iterators",
                              "Testing",        "Files",           "Regex",     "Dates",
                              "Concurrency",    "Generics",        "Traits",    "Packaging"};

QString tutorial_text(int i, const QString& language, const QString& topic)
{
    QString text = "# " + language + " " + topic + "\n\nNotes number " + QString::number(i) +
                   " on " + topic.toLower() + " in " + language + ".\n\n";
    while (text.size() < 2000)
        text += QStringLiteral("Write the value to a variable, call the function with it and "
                               "print what it returns:\n\n```\nresult = compute(value, 42)\n```\n");
    return text;
}

// One generated database of `rows` tutorials and `rows` snippets, kept for the whole run.
struct Tables {
    explicit Tables(int rows) : manager(QStringLiteral("search_%1.db").arg(rows))
    {
        Session session = manager.get_session();
        for (int i = 0; i < rows; ++i) {
            const QString language = QString::fromLatin1(languages[i % 16]);
            const QString topic = QString::fromLatin1(topics[i % 20]);
            session.add(
                LanguageTutorial{std::nullopt, language, topic, tutorial_text(i, language, topic)});
            session.add(Snippet{std::nullopt, topic + " example " + QString::number(i),
                                tutorial_text(i, language, topic).left(400), language,
                                topic.toLower() + ", " + language.toLower()});
        }
        session.commit();
    }

    DatabaseManager manager;
};

Tables& tables(int rows)
{
    static QTemporaryDir home;
    static std::map<int, std::unique_ptr<Tables>> made;
    qputenv("HOME", QFile::encodeName(home.path()));
    auto& slot = made[rows];
    if (!slot)
        slot = std::make_unique<Tables>(rows);
    db_manager = &slot->manager;
    return *slot;
}

// The page's two queries, prepared once and run bare: bind, step, read every column.
class BareQueries {
public:
    explicit BareQueries(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // The program's connection keeps the tables in its page cache; so does this one, so
        // that the comparison is of the page's work, not of two cache sizes.
        sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        prepare("SELECT id, language, topic, content FROM language_tutorials WHERE "
                "lower(language) LIKE lower(?1) OR lower(topic) LIKE lower(?1) OR "
                "lower(content) LIKE lower(?1)");
        prepare("SELECT id, title, code, language, tags FROM snippets WHERE lower(title) LIKE "
                "lower(?1) OR lower(language) LIKE lower(?1) OR lower(tags) LIKE lower(?1)");
    }
    ~BareQueries()
    {
        for (sqlite3_stmt* statement : statements)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    // Returns the number of rows found.
    int run(const QString& text)
    {
        const QByteArray pattern = ('%' + text + '%').toUtf8();
        int rows = 0;
        for (sqlite3_stmt* statement : statements) {
            sqlite3_bind_text(statement, 1, pattern.constData(), pattern.size(), SQLITE_STATIC);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            }
            sqlite3_reset(statement);
        }
        return rows;
    }

private:
    void prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        statements.push_back(statement);
    }

    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
};

double seconds_since(ThreadClock::time_point begin)
{
    return std::chrono::duration<double>(ThreadClock::now() - begin).count();
}

// Times `keystroke` (which types one text and must leave `page` filled and painted) against
// the bare queries for the same text.
template <typename Keystroke>
void measure(benchmark::State& state, SearchPage& page, Keystroke keystroke)
{
    Tables& data = tables(static_cast<int>(state.range(0)));
    BareQueries bare(data.manager.database_path());
    double page_seconds = 0;
    double bare_seconds = 0;
    double search_seconds = 0; // queries and list refill
    double layout_seconds = 0;
    double paint_seconds = 0;
    size_t count = 0;
    // One keystroke and one bare run untimed, so that both connections start with the tables in
    // their page caches.
    keystroke(keystrokes[1]);
    bare.run(keystrokes[1]);
    for (auto _ : state) {
        const QString& text = keystrokes[count++ % 2];
        ThreadClock::time_point begin = ThreadClock::now();
        keystroke(text);
        const double searched = seconds_since(begin);
        QApplication::processEvents(); // the list lays out its new rows
        const double laid_out = seconds_since(begin);
        page.repaint();
        const double elapsed = seconds_since(begin);
        search_seconds += searched;
        layout_seconds += laid_out - searched;
        paint_seconds += elapsed - laid_out;
        state.SetIterationTime(elapsed);
        page_seconds += elapsed;

        begin = ThreadClock::now();
        const int rows = bare.run(text);
        bare_seconds += seconds_since(begin);
        if (rows != page.results_list->count())
            state.SkipWithError("the page and the bare queries disagree");
    }
    state.counters["rows"] = page.results_list->count();
    const auto per_keystroke_ms = [count](double seconds) {
        return seconds * 1000 / static_cast<double>(count);
    };
    state.counters["search_ms"] = per_keystroke_ms(search_seconds);
    state.counters["layout_ms"] = per_keystroke_ms(layout_seconds);
    state.counters["paint_ms"] = per_keystroke_ms(paint_seconds);
    state.counters["bare_ms"] = per_keystroke_ms(bare_seconds);
    state.counters["x_bare"] = page_seconds / bare_seconds;
}

void BM_PageKeystroke(benchmark::State& state)
{
    tables(static_cast<int>(state.range(0)));
    SearchPage page;
    page.resize(840, 700);
    page.show();
    measure(state, page, [&page](const QString& text) { page.search_input->setText(text); });
}

// The sidebar's box: the window shows the search page, fills its box and searches again.
void BM_SidebarKeystroke(benchmark::State& state)
{
    tables(static_cast<int>(state.range(0)));
    MainWindow window;
    window.show();
    measure(state, *window.search_page,
            [&window](const QString& text) { window.sidebar->search_bar->setText(text); });
}

} // namespace

BENCHMARK(BM_PageKeystroke)->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarKeystroke)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

QtBenchHooks qt_bench_hooks()
{
    return {};
}
