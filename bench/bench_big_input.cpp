// Big single-line inputs on the shown developer tools page, through tovi_devtools_big_input (see
// there): paste, click, first paint, the longest blocked turn of the event loop afterwards, and
// peak memory. Each row runs the tool in a fresh process; processor time, since the machine is
// shared. With TOVI_OLD_BIG_INPUT naming the same tool built from older page sources, every row
// runs both, old and new alternately, and reports the old figures beside the new ones.
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Figures {
    double paste = 0, click = 0, blocked = 0, peak_mib = 0, end_shown = 0, end = 0;
};

bool run_tool(const std::string& tool, const std::string& job, double megabytes, Figures& out)
{
    const std::string command = tool + ' ' + job + ' ' + std::to_string(megabytes) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    const int read = std::fscanf(pipe, "%lf %lf %lf %lf %lf %lf", &out.paste, &out.click,
                                 &out.blocked, &out.peak_mib, &out.end_shown, &out.end);
    return pclose(pipe) == 0 && read == 6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(benchmark::State& state, const std::string& prefix, const std::vector<Figures>& runs,
            double megabytes)
{
    std::array<std::vector<double>, 5> columns;
    for (const Figures& run : runs) {
        columns[0].push_back(run.paste);
        columns[1].push_back(run.click);
        columns[2].push_back(run.blocked);
        columns[3].push_back(run.peak_mib);
        columns[4].push_back(run.end);
    }
    state.counters[prefix + "paste_s"] = median(columns[0]);
    state.counters[prefix + "click_s"] = median(columns[1]);
    state.counters[prefix + "blocked_ms"] = median(columns[2]) * 1000;
    state.counters[prefix + "peak_per_input"] =
        median(columns[3]) * 1024 * 1024 / (megabytes * 1e6);
    state.counters[prefix + "end_s"] = median(columns[4]);
}

void big_input(benchmark::State& state, const std::string& job, double megabytes)
{
    const char* old_tool = std::getenv("TOVI_OLD_BIG_INPUT");
    std::vector<Figures> runs, old_runs;
    for (auto _ : state) {
        Figures figures;
        if (old_tool) {
            if (!run_tool(old_tool, job, megabytes, figures)) {
                state.SkipWithError("the old tool failed");
                return;
            }
            old_runs.push_back(figures);
        }
        if (!run_tool(TOVI_BIG_INPUT_TOOL, job, megabytes, figures)) {
            state.SkipWithError("the tool failed");
            return;
        }
        state.SetIterationTime(figures.paste + figures.click);
        runs.push_back(figures);
    }
    report(state, "", runs, megabytes);
    state.counters["end_shown"] = runs.back().end_shown;
    if (!old_runs.empty())
        report(state, "old_", old_runs, megabytes);
}

void register_rows()
{
    for (const double megabytes : {0.1, 1.0, 10.0})
        for (const char* job :
             {"format", "format-small", "encode", "decode", "type", "cancel", "close"}) {
            const std::string name = std::string("big_input/") + job + '/' +
                                     std::to_string(megabytes).substr(0, 4) + "MB";
            benchmark::RegisterBenchmark(
                name.c_str(),
                [job, megabytes](benchmark::State& state) { big_input(state, job, megabytes); })
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(megabytes > 5 ? 1 : 3);
        }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    register_rows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
