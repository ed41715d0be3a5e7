// The highlighter's worst case: texts that cost just under the budget, on the slowest language
// definitions found (of all shipped, on twelve kinds of line), in lines from the cap's length
// down to short ones, of four kinds: runs of operators, one long word, words joined by dots, and
// code. A click on such a text must stay within 200 ms.
#include "qt_bench_main.h"
#include "utils/highlighting.h"

#include <benchmark/benchmark.h>

namespace {

// As many lines of `length` characters cut from repeats of `pattern` as the budget allows.
QString text_at_budget(const QString& pattern, qsizetype length)
{
    QString line;
    while (line.size() < length)
        line += pattern;
    line.truncate(length);
    line += QLatin1Char('\n');
    return line.repeated(static_cast<qsizetype>(highlight_budget / highlight_cost(line)));
}

void BM_highlight_at_budget(benchmark::State& state, const char* language, const char* pattern)
{
    const QString code = text_at_budget(QString::fromLatin1(pattern), state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(highlight_code(code, QString::fromLatin1(language)));
}

void register_rows()
{
    const std::pair<const char*, const char*> kinds[] = {
        {"operators", "<<= >>= != && || -> :: += "},
        {"word", "a"},
        {"dotted", "a."},
        {"code", "let total = compute(a, b) + offset; // note "}};
    for (const char* language : {"c", "csharp", "scala", "rust"})
        for (const auto& [kind, pattern] : kinds) {
            const std::string name = std::string("highlight_at_budget/") + language + '/' + kind;
            benchmark::RegisterBenchmark(name.c_str(), BM_highlight_at_budget, language, pattern)
                ->Arg(max_highlighted_line)
                ->Arg(300)
                ->Arg(100)
                ->Arg(30)
                ->Arg(10)
                ->Unit(benchmark::kMillisecond);
        }
}

} // namespace

QtBenchHooks qt_bench_hooks()
{
    return {register_rows, {}};
}
