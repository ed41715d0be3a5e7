// Seeding throughput: 20,000 generated tutorials of about 2 KB each, stored in one transaction.
#include "database/manager.h"
#include "utils/resource_utils.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int tutorial_count = 20000;

QByteArray generated_tutorials()
{
    const char* languages[] = {"Python", "Javascript", "Typescript", "SQL", "HTML", "Rust",
                               "Julia",  "C",          "Bash",       "Git", "Go",   "Kotlin",
                               "Swift",  "PHP",        "Ruby",       "Scala"};
    QByteArray json = "[";
    for (int i = 0; i < tutorial_count; ++i) {
        QByteArray content = "# Topic " + QByteArray::number(i) + "\\n\\n";
        while (content.size() < 2000)
            content += "Some explanation with `code` and a \\\"quoted\\\" word.\\n";
        json += (i ? ",\n" : "\n") + QByteArray("{\"language\": \"") + languages[i % 16] +
                "\", \"topic\": \"Topic " + QByteArray::number(i) + "\", \"content\": \"" +
                content + "\"}";
    }
    return json + "\n]";
}

void BM_SeedTutorials(benchmark::State& state)
{
    QTemporaryDir resources;
    QFile file(resources.filePath("language_cheatsheet.json"));
    if (!file.open(QIODevice::WriteOnly))
        state.SkipWithError("cannot write the seed file");
    file.write(generated_tutorials());
    file.close();
    set_resource_root(resources.path());

    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", home->path().toUtf8());
        auto manager = std::make_unique<DatabaseManager>();
        state.ResumeTiming();
        manager->seed_initial_data();
        state.PauseTiming();
        if (manager->get_session().count<LanguageTutorial>() != tutorial_count)
            state.SkipWithError("not every tutorial was stored");
        manager.reset();
        home.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(tutorial_count, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * file.size());
}

} // namespace

BENCHMARK(BM_SeedTutorials)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
