#pragma once

#include <functional>

// What one Qt benchmark executable adds to the shared main of qt_bench_main.cpp, which makes the
// offscreen application and the theme manager, runs Google Benchmark, and lets both go last.
struct QtBenchHooks {
    // After the application and the theme manager exist: register benchmarks, set a style sheet.
    std::function<void()> set_up;
    // After the last benchmark, while the application still exists: free pages and fixtures.
    std::function<void()> tear_down;
};

// Defined once by every executable that links the shared main.
QtBenchHooks qt_bench_hooks();
