// Seeding throughput: 20,000 generated tutorials of about 2 KB each, stored in one transaction.
#include "database/manager.h"
#include "utils/resource_utils.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// One count serves the generator, the check after seeding and every rate, so they stay in step
// when it changes.
constexpr int tutorial_count = 20000;

// Builds the JSON by hand, so the content is written already escaped: the doubled backslashes
// leave \n and \" in the file for the parser to decode.
QByteArray generated_tutorials()
{
    const char* languages[] = {"Python", "Javascript", "Typescript", "SQL",  "HTML", "Rust",
                               "Julia",  "C",          "Bash",       "Git",  "Go",   "Kotlin",
                               "Swift",  "PHP",        "Ruby",       "Scala"};
    QByteArray json = "[";
    for (int i = 0; i < tutorial_count; ++i) {
        QByteArray content = "# Topic " + QByteArray::number(i) + "\\n\\n";
        // The size counts escaped bytes and may overshoot by less than one 53-byte line: topic 0
        // starts at 13 bytes and ends at 2027 after 38 lines.
        while (content.size() < 2000)
            content += "Some explanation with `code` and a \\\"quoted\\\" word.\\n";
        // The modulus must match the length of the array; 20,000 rows give each language 1,250.
        // Only the first record goes without a leading comma.
        json += (i ? ",\n" : "\n") + QByteArray("{\"language\": \"") + languages[i % 16] +
                "\", \"topic\": \"Topic " + QByteArray::number(i) + "\", \"content\": \"" +
                content + "\"}";
    }
    return json + "\n]";
}

// Returns rows per second as the script measures them, or 0 when Python cannot be started, fails
// or runs past two minutes.
double python_insert_rate(const QString& seed_file)
{
    // Declared before the process, so it is destroyed after it and the folder outlives a script
    // that timed out.
    QTemporaryDir folder;
    QProcess python;
    python.start("python3", {"-c", R"py(
import json, sqlite3, sys, time
rows = [(t["language"], t["topic"], t["content"]) for t in json.load(open(sys.argv[1], encoding="utf-8"))]
db = sqlite3.connect(sys.argv[2])
db.execute("CREATE TABLE language_tutorials (id INTEGER NOT NULL, language VARCHAR(50) NOT NULL, "
           "topic VARCHAR(100) NOT NULL, content TEXT NOT NULL, PRIMARY KEY (id))")
start = time.perf_counter()
db.executemany("INSERT INTO language_tutorials (language, topic, content) VALUES (?, ?, ?)", rows)
db.commit()
print(len(rows) / (time.perf_counter() - start))
)py",
                             seed_file, folder.filePath("python.db")});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return 0;
    return python.readAllStandardOutput().trimmed().toDouble();
}

void BM_SeedTutorials(benchmark::State& state)
{
    QTemporaryDir resources;
    QFile file(resources.filePath("language_cheatsheet.json"));
    if (!file.open(QIODevice::WriteOnly))
        state.SkipWithError("cannot write the seed file");
    file.write(generated_tutorials());
    // Closing flushes the buffered text, so that seeding reads a complete file.
    file.close();
    set_resource_root(resources.path());

    std::chrono::duration<double> seeding{0};
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<QTemporaryDir>();
        // Must be set before the manager is built, which creates its database under HOME; a new
        // folder gives each iteration empty tables.
        qputenv("HOME", home->path().toUtf8());
        auto manager = std::make_unique<DatabaseManager>();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        manager->seed_initial_data();
        seeding += std::chrono::steady_clock::now() - begin;
        state.PauseTiming();
        if (manager->get_session().count<LanguageTutorial>() != tutorial_count)
            state.SkipWithError("not every tutorial was stored");
        // The manager goes before the folder that holds its database, both while timing is paused.
        manager.reset();
        home.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(tutorial_count, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * file.size());

    // The peer: Python's sqlite3 module inserting the same rows with one prepared statement,
    // timed without its JSON parsing; ours includes reading and parsing the file.
    const double python_rows_per_second = python_insert_rate(file.fileName());
    if (python_rows_per_second > 0) {
        state.counters["python_rows/s"] = python_rows_per_second;
        // With 4 iterations in 2 seconds this is 40,000 rows/s; against 80,000 for Python,
        // x_python is 0.5.
        const double rows_per_second = tutorial_count * state.iterations() / seeding.count();
        state.counters["x_python"] = rows_per_second / python_rows_per_second;
    }
}

} // namespace

BENCHMARK(BM_SeedTutorials)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
