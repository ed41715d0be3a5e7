// Importing an export of 100,000 snippets with odd Unicode (about 100 MB): into an empty database,
// and once more into the database that holds them all (every snippet a duplicate), for JSON and
// CSV. Reports the file's size and the import's peak memory above what the process held before;
// the first import is also checked to export again to the same bytes. A large import leaves its
// word index to the builder, which the window runs after it off the GUI thread: index_s is the
// time that builder takes, after the import and outside its timing.
//
// BM_json_on_the_page runs the JSON file through the shown My Snippets page as a user would: the
// file dropped on the empty list, then the 100,000 snippets exported through the Export button.
// For each it reports when the progress bar showed, the longest the event loop went without
// turning (a 2 ms timer notes every turn), and when the outcome's message box opened, in seconds
// from the drop (from the save dialog's closing for the export).
#include "database/manager.h"
#include "database/search_index.h"
#include "process_figures.h"
#include "qt_bench_main.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/snippet_io_runner.h"
#include "utils/export_utils.h"
#include "views/snippet_import.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

constexpr int snippet_count = 100'000;

// About 1 KB a snippet: no-break spaces, U+2028, emoji, right-to-left text, quotation marks,
// commas and CR LF inside the fields.
std::vector<UserSnippet> odd_snippets()
{
    const QString line = QString::fromUtf8(
        "for (auto\u00a0k : \"x, y\") { total += k; } // \u05e9\u05dc\u05d5\u05dd \U0001F600\r\n");
    std::vector<UserSnippet> snippets;
    snippets.reserve(snippet_count);
    for (int i = 0; i < snippet_count; ++i) {
        QString code;
        while (code.size() < 900)
            code += line;
        code += QString::number(i);
        snippets.push_back(UserSnippet{
            std::nullopt,
            QString::fromUtf8("Snippet %1 \u2028 \u0645\u0631\u062d\u0628\u0627").arg(i),
            QStringLiteral("C++"), code, QString::fromUtf8("Sorts \"numbers\", in place \u00e9"),
            QStringLiteral("2024-03-05T14:%1:%2.%3")
                .arg(i / 6000 % 60, 2, 10, QChar('0'))
                .arg(i / 100 % 60, 2, 10, QChar('0'))
                .arg(i + 1, 6, 10, QChar('0'))});
    }
    return snippets;
}
// Lets VmHWM start again from the present resident size, after the allocator has given back
// what the last import freed: memory it kept would be reused unseen by the next one.
void reset_peak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Files {
    Files()
    {
        const std::vector<ExportRecord> records = export_records(odd_snippets());
        export_to_json(records, folder.filePath("export.json"));
        export_to_csv(records, folder.filePath("export.csv"));
    }
    QTemporaryDir folder;
};

Files& files()
{
    static Files made;
    return made;
}

void import(benchmark::State& state, const char* format, bool again)
{
    const QString path = files().folder.filePath(QStringLiteral("export.") + format);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    auto database = std::make_unique<DatabaseManager>();
    if (again) {
        ::Session session = database->get_session();
        import_snippet_file(session, path, QStringLiteral("2025-01-01T00:00:00"));
    }
    long peak = 0;
    double index_seconds = 0;
    ImportOutcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        if (!again) {
            database.reset();
            QFile::remove(home.filePath(QStringLiteral(".local/share/tovi/tovi.db")));
            database = std::make_unique<DatabaseManager>();
        }
        reset_peak();
        const long before = static_cast<long>(status_kib("VmRSS:"));
        state.ResumeTiming();
        ::Session session = database->get_session();
        outcome = import_snippet_file(session, path, QStringLiteral("2025-01-01T00:00:00"));
        session.close();
        state.PauseTiming();
        peak = std::max(peak, static_cast<long>(status_kib("VmHWM:")) - before);
        QElapsedTimer indexing;
        indexing.start();
        Connection builder(database->database_path());
        build_search_index(builder);
        index_seconds = double(indexing.nsecsElapsed()) / 1e9;
        if (!search_index_whole(builder))
            state.SkipWithError("the word index was not built");
        state.ResumeTiming();
    }
    if (outcome.imported + outcome.already_present != snippet_count)
        state.SkipWithError("not every snippet was read");
    if (!again) {
        const QString second = home.filePath(QStringLiteral("second.") + format);
        const auto records = export_records(database->get_session().all<UserSnippet>());
        const bool written = QLatin1String(format) == QLatin1String("json")
                                 ? export_to_json(records, second)
                                 : export_to_csv(records, second);
        QFile a(path), b(second);
        if (!written || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) ||
            a.readAll() != b.readAll())
            state.SkipWithError("the second export differs from the first");
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["peak_MB"] = double(peak) * 1024 / 1e6;
    state.counters["index_s"] = index_seconds;
}

void BM_import_json_into_empty(benchmark::State& state)
{
    import(state, "json", false);
}
void BM_import_csv_into_empty(benchmark::State& state)
{
    import(state, "csv", false);
}
void BM_import_json_all_present(benchmark::State& state)
{
    import(state, "json", true);
}
void BM_import_csv_all_present(benchmark::State& state)
{
    import(state, "csv", true);
}

struct PageFigures {
    double progress_shown = -1;
    double longest_turn = 0;
    double end = 0;
};

// Starts the work and turns the event loop until its message box opens; a save dialog on the way
// is answered with `save_to`, and the figures count from its closing.
PageFigures on_the_page(MySnippetsPage& page, const std::function<void()>& start,
                        const QString& save_to = {})
{
    PageFigures figures;
    QElapsedTimer clock;
    qint64 from = 0;
    qint64 last = 0;
    bool ended = false;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figures.longest_turn = std::max(figures.longest_turn, double(now - last) / 1e9);
        last = now;
        if (figures.progress_shown < 0 && page.io_runner->progress_row->isVisible())
            figures.progress_shown = double(now - from) / 1e9;
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(save_to);
            QMetaObject::invokeMethod(dialog, "accept");
            from = last = clock.nsecsElapsed();
            figures.longest_turn = 0;
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && !ended) {
            figures.end = double(now - from) / 1e9;
            ended = true;
            box->done(QMessageBox::Ok);
        }
    });
    clock.start();
    ticker.start();
    start();
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return figures;
}

void BM_json_on_the_page(benchmark::State& state)
{
    const QString path = files().folder.filePath(QStringLiteral("export.json"));
    PageFigures import_figures, export_figures;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        qputenv("HOME", QFile::encodeName(home.path()));
        auto database = std::make_unique<DatabaseManager>();
        db_manager = database.get();
        auto page = std::make_unique<MySnippetsPage>();
        page->resize(1000, 700);
        page->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        import_figures = on_the_page(*page, [&] {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            QWidget* list = page->snippet_list->viewport();
            QDragEnterEvent enter(list->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(list, &enter);
            QDropEvent drop(list->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(list, &drop);
        });
        export_figures = on_the_page(
            *page, [&] { page->btn_export->click(); }, home.filePath(QStringLiteral("out.json")));
        state.PauseTiming();
        if (page->snippet_list->count() != snippet_count ||
            QFileInfo(home.filePath(QStringLiteral("out.json"))).size() != QFileInfo(path).size())
            state.SkipWithError("the page did not import and export every snippet");
        page.reset();
        db_manager = nullptr;
        database.reset();
        state.ResumeTiming();
    }
    state.counters["import_progress_s"] = import_figures.progress_shown;
    state.counters["import_blocked_ms"] = import_figures.longest_turn * 1e3;
    state.counters["import_end_s"] = import_figures.end;
    state.counters["export_progress_s"] = export_figures.progress_shown;
    state.counters["export_blocked_ms"] = export_figures.longest_turn * 1e3;
    state.counters["export_end_s"] = export_figures.end;
}

BENCHMARK(BM_json_on_the_page)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_import_json_into_empty)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_import_csv_into_empty)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_import_json_all_present)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_import_csv_all_present)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

QtBenchHooks qt_bench_hooks()
{
    return {};
}
