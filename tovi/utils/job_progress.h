#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>

// Work that stopped because the user asked it to; it has changed nothing.
class JobCancelled : public std::runtime_error {
public:
    JobCancelled() : std::runtime_error("cancelled") {}
};

// How far a piece of work on a worker thread has come, and whether the user wants it to stop.
// The worker sets the figures and checks; the window reads them and cancels. Any thread may call
// any member.
class JobProgress {
public:
    void set_total(std::uint64_t units) { total.store(units, std::memory_order_relaxed); }
    void set_done(std::uint64_t units) { done.store(units, std::memory_order_relaxed); }

    // 0 to 100; 0 while the total is unknown.
    int percent() const
    {
        const std::uint64_t whole = total.load(std::memory_order_relaxed);
        if (whole == 0)
            return 0;
        const std::uint64_t part = std::min(done.load(std::memory_order_relaxed), whole);
        return static_cast<int>(part * 100 / whole);
    }

    void cancel() { cancelled_flag.store(true); }
    bool cancelled() const { return cancelled_flag.load(); }
    // Throws JobCancelled once cancel() was called: the worker calls it between small steps.
    void check() const
    {
        if (cancelled())
            throw JobCancelled();
    }

private:
    std::atomic<std::uint64_t> total{0};
    std::atomic<std::uint64_t> done{0};
    std::atomic<bool> cancelled_flag{false};
};
