#include "database/session.h"

#include "database/search_index.h"

#include <stdexcept>
#include <utility>

Session::Session(Connection& connection) : connection(&connection)
{
}

Session::~Session()
{
    close();
}

Session::Session(Session&& other) noexcept
    : connection(other.connection), staged(std::move(other.staged)),
      in_transaction(std::exchange(other.in_transaction, false)),
      lock_wait_changed(std::exchange(other.lock_wait_changed, false))
{
    other.staged.clear();
}

namespace {

// SQLite may already have rolled back by itself (a full disk, say); then ROLLBACK fails.
void roll_back(Connection& connection) noexcept
{
    try {
        connection.execute("ROLLBACK");
    } catch (const DatabaseError&) {
    }
}

} // namespace

void Session::begin_write()
{
    if (in_transaction)
        return;
    connection->execute("BEGIN IMMEDIATE");
    in_transaction = true;
    // The triggers of an index another program dropped would fail every write: the user's
    // snippet is stored, the index is built again later.
    try {
        detach_broken_search_index(*connection);
    } catch (...) {
        in_transaction = false;
        roll_back(*connection);
        throw;
    }
}

void Session::set_lock_wait(int milliseconds)
{
    connection->set_lock_wait(milliseconds);
    lock_wait_changed = true;
}

void Session::write_staged()
{
    if (!in_transaction)
        throw std::logic_error("write_staged() needs begin_write() first");
    std::vector<Step> steps;
    steps.swap(staged);
    try {
        for (const Step& step : steps)
            step(*connection);
    } catch (...) {
        in_transaction = false;
        roll_back(*connection);
        throw;
    }
}

void Session::commit()
{
    std::vector<Step> steps;
    steps.swap(staged);
    if (steps.empty() && !in_transaction)
        return;
    const bool begun = std::exchange(in_transaction, false);
    if (!begun)
        connection->execute("BEGIN");
    try {
        if (!begun) // as in begin_write()
            detach_broken_search_index(*connection);
        for (const Step& step : steps)
            step(*connection);
        connection->execute("COMMIT");
    } catch (...) {
        roll_back(*connection);
        throw;
    }
}

void Session::rollback()
{
    staged.clear();
    if (std::exchange(in_transaction, false))
        roll_back(*connection);
}

void Session::close()
{
    rollback();
    // The connection outlives the session; the next session waits the usual time.
    if (std::exchange(lock_wait_changed, false))
        connection->set_lock_wait(Connection::usual_lock_wait_ms);
}

qint64 Session::last_insert_id() const
{
    return connection->last_insert_id();
}

Connection& Session::database() const
{
    return *connection;
}
