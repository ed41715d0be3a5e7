// Whole-process start-up to the first painted frame: a first start that creates the database
// and seeds the shipped data, and a later start that finds every table filled.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

void start_once(benchmark::State& state, const QString& home)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto begin = std::chrono::steady_clock::now();
    process.start(TOVI_FIRST_PAINT, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        state.SkipWithError("the program did not start and paint");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    state.SetIterationTime(elapsed.count());
}

void BM_FirstStart(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        state.ResumeTiming();
        start_once(state, home.path());
    }
}

void BM_LaterStart(benchmark::State& state)
{
    QTemporaryDir home;
    start_once(state, home.path()); // creates and seeds the database
    for (auto _ : state)
        start_once(state, home.path());
}

} // namespace

BENCHMARK(BM_FirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LaterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
