#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Small steps (JSON values, say) that work on a worker thread takes between two calls of
// JobProgress::check(): well under a millisecond's worth, and the check costs nothing beside them.
inline constexpr std::size_t job_check_interval = 16384;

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

    // Asks the work to stop. Refused, returning false, once the work has kept its result (see
    // mark_committed): it then ends as done.
    bool cancel()
    {
        State running = State::running;
        return state.compare_exchange_strong(running, State::cancelled) ||
               running == State::cancelled;
    }
    bool cancelled() const { return state.load() == State::cancelled; }
    bool committed() const { return state.load() == State::committed; }
    // Throws JobCancelled once cancel() was called: the worker calls it between small steps.
    void check() const
    {
        if (cancelled())
            throw JobCancelled();
    }
    // Called once the result is kept for good (the commit went through): the work ends as done
    // from here on, whatever is asked. Before, a Cancel pressed after the commit was shown as
    // taken while the snippets stayed.
    void mark_committed() { state.store(State::committed); }

private:
    enum class State { running, cancelled, committed };

    std::atomic<std::uint64_t> total{0};
    std::atomic<std::uint64_t> done{0};
    std::atomic<State> state{State::running};
};
