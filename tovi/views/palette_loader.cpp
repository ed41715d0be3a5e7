/*
 * Opens a connection of its own, reads the palette's items through it, then builds the search
 * index if it is not whole, and reports the stages through the callbacks. The destructor and the
 * thread share the `stop` flag, which ends the work early, and the `connection` pointer under its
 * lock, through which running work can be interrupted.
 */
#include "views/palette_loader.h"

#include "database/search_index.h"

PaletteLoader::PaletteLoader(QString database_path, Callbacks callbacks)
    : path(std::move(database_path)), callbacks(std::move(callbacks))
{
}

PaletteLoader::~PaletteLoader()
{
    // Set before the interrupt, so that run() finds the flag up when a DatabaseError follows from
    // it and reports no failure.
    stop = true;
    {
        const std::lock_guard lock(connection_guard);
        if (connection)
            connection->interrupt();
    }
    if (thread.joinable())
        thread.join();
}

void PaletteLoader::start()
{
    if (thread.joinable())
        thread.join(); // it has called `finished`: at most its last instructions are left
    thread = std::thread([this] { run(); });
}

void PaletteLoader::run()
{
    std::unique_ptr<Connection> own;
    try {
        // Never creates the file: one deleted under the program is not replaced by an empty one.
        own = std::make_unique<Connection>(path, false);
        const std::lock_guard lock(connection_guard);
        connection = own.get();
    } catch (const DatabaseError& error) {
        callbacks.loaded({}, QString::fromUtf8(error.what()));
        callbacks.finished(QString());
        return;
    }
    // Runs before `own` closes the connection: under the lock the destructor finds either an open
    // connection or null.
    const auto release = [&] {
        const std::lock_guard lock(connection_guard);
        connection = nullptr;
    };
    try {
        std::vector<PaletteItem> items = PaletteSearch::read_items(*own, &stop);
        if (stop) {
            release();
            return;
        }
        callbacks.loaded(std::move(items), QString());
    } catch (const DatabaseError& error) {
        release();
        if (!stop) {
            callbacks.loaded({}, QString::fromUtf8(error.what()));
            callbacks.finished(QString());
        }
        return;
    }
    try {
        if (!search_index_whole(*own)) {
            callbacks.indexing();
            build_search_index(*own, &stop);
        }
        release();
        if (!stop)
            callbacks.finished(QString());
    } catch (const DatabaseError& error) {
        release();
        if (!stop)
            callbacks.finished(QString::fromUtf8(error.what()));
    }
}
