#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

// Hands items from one thread that makes them to another that uses them, in batches, so that
// both work at once. The maker puts items and finishes, with the failure that stopped it if any;
// the user takes batches until the end, where the maker's failure is thrown again. A user that
// gives up cancels, and the maker's next put() throws PipeCancelled to stop it. At most a few
// batches wait at a time, so a fast maker does not hold everything in memory.
class PipeCancelled : public std::runtime_error {
public:
    PipeCancelled() : std::runtime_error("cancelled") {}
};

template <typename T> class BatchPipe {
public:
    explicit BatchPipe(size_t batch_size, size_t waiting_batches = 4)
        : batch_size(batch_size), waiting_limit(waiting_batches)
    {
    }

    void put(T&& item)
    {
        filling.push_back(std::move(item));
        if (filling.size() >= batch_size)
            pass_on(false, nullptr);
    }

    void finish(std::exception_ptr failure = nullptr) { pass_on(true, failure); }

    // The next batch into `batch`, replacing what it held; false at the end. Throws the maker's
    // failure once every batch before it was taken.
    bool take(std::vector<T>& batch)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !waiting.empty() || finished; });
        if (waiting.empty()) {
            if (failure)
                std::rethrow_exception(std::exchange(failure, nullptr));
            return false;
        }
        batch = std::move(waiting.front());
        waiting.pop_front();
        changed.notify_all();
        return true;
    }

    void cancel()
    {
        const std::lock_guard lock(mutex);
        cancelled = true;
        waiting.clear();
        changed.notify_all();
    }

private:
    void pass_on(bool last, std::exception_ptr error)
    {
        std::unique_lock lock(mutex);
        if (!last)
            changed.wait(lock, [this] { return waiting.size() < waiting_limit || cancelled; });
        if (cancelled) {
            if (last)
                return;
            throw PipeCancelled();
        }
        if (!filling.empty()) {
            try {
                waiting.push_back(std::exchange(filling, {}));
            } catch (...) {
                // Thrown from finish(), the last call of the maker's thread, it would end the
                // program; the batch is lost, and the failure says so.
                if (!last)
                    throw;
                error = std::current_exception();
            }
        }
        if (last) {
            finished = true;
            failure = error;
        }
        changed.notify_all();
    }

    const size_t batch_size;
    const size_t waiting_limit;
    std::vector<T> filling; // the maker's own, not shared
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<T>> waiting;
    bool finished = false;
    bool cancelled = false;
    std::exception_ptr failure;
};
