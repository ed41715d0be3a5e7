#pragma once

#include "views/palette_search.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads what the find-anything box holds in memory on a thread of its own, with its own
// connection to the file, so that the window never waits for 100,000 records; then builds the
// word index when it is missing or out of date. Touches no widget: the callbacks run on the
// loader's thread, and hand their results over to the GUI thread themselves.
class PaletteLoader {
public:
    struct Callbacks {
        // The items, or the failure that kept them from being read.
        std::function<void(std::vector<PaletteItem> items, QString problem)> loaded;
        // The index is being built.
        std::function<void()> indexing;
        // The work has ended: the index is whole, or the failure that ended its building (empty
        // also when the items could not be read, and the index was not looked at).
        std::function<void(QString problem)> finished;
    };

    PaletteLoader(QString database_path, Callbacks callbacks);
    // Stops the work between two rows or two transactions and waits for the thread.
    ~PaletteLoader();
    PaletteLoader(const PaletteLoader&) = delete;
    PaletteLoader& operator=(const PaletteLoader&) = delete;

    // Reads the items and then, when it is not whole, builds the index. The work started before
    // must have called `finished`.
    void start();

private:
    void run();

    QString path;
    Callbacks callbacks;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex connection_guard; // over `connection`, which stop() interrupts
    class Connection* connection = nullptr;
};
