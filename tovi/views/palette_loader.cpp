#include "views/palette_loader.h"

#include "database/search_index.h"

PaletteLoader::PaletteLoader(QString database_path, Callbacks callbacks)
    : path(std::move(database_path)), callbacks(std::move(callbacks))
{
}

PaletteLoader::~PaletteLoader()
{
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
    if (busy.exchange(true))
        return;
    if (thread.joinable())
        thread.join(); // it has ended its work
    thread = std::thread([this] {
        run();
        busy = false;
    });
}

bool PaletteLoader::running() const
{
    return busy;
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
        return;
    }
    const auto release = [&] {
        const std::lock_guard lock(connection_guard);
        connection = nullptr;
    };
    try {
        std::vector<PaletteItem> items = PaletteSearch::read_items(*own, &stop);
        if (stop)
            return release();
        callbacks.loaded(std::move(items), QString());
    } catch (const DatabaseError& error) {
        if (!stop)
            callbacks.loaded({}, QString::fromUtf8(error.what()));
        return release();
    }
    try {
        if (!search_index_whole(*own)) {
            callbacks.indexing();
            build_search_index(*own, &stop);
        }
        if (!stop)
            callbacks.indexed(QString());
    } catch (const DatabaseError& error) {
        if (!stop)
            callbacks.indexed(QString::fromUtf8(error.what()));
    }
    release();
}
