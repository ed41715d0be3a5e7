#include "database/session.h"

Session::Session(Connection& connection) : connection(&connection)
{
}

Session::~Session()
{
    close();
}

Session::Session(Session&& other) noexcept
    : connection(other.connection), staged(std::move(other.staged))
{
    other.staged.clear();
}

void Session::commit()
{
    std::vector<Step> steps;
    steps.swap(staged);
    if (steps.empty())
        return;
    connection->execute("BEGIN");
    try {
        for (const Step& step : steps)
            step(*connection);
        connection->execute("COMMIT");
    } catch (...) {
        // SQLite may already have rolled back by itself (a full disk, say); then ROLLBACK fails.
        try {
            connection->execute("ROLLBACK");
        } catch (const DatabaseError&) {
        }
        throw;
    }
}

void Session::rollback()
{
    staged.clear();
}

void Session::close()
{
    staged.clear();
}

qint64 Session::last_insert_id() const
{
    return connection->last_insert_id();
}
