/*
 * Runs the registered benchmarks without a display, inside one application and one global theme
 * manager that outlive both hooks.
 */
#include "qt_bench_main.h"

#include "utils/theme_manager.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeManager themes;
    theme_manager = &themes;
    const QtBenchHooks hooks = qt_bench_hooks();
    if (hooks.set_up)
        hooks.set_up();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (hooks.tear_down)
        hooks.tear_down();
    theme_manager = nullptr;
    return 0;
}
