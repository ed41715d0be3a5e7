/*
 * Keeps a short most-recently-used list in one SQLite table, where a higher id means opened later.
 * Opening an item deletes its old row, inserts it again under a new highest id and trims the tail,
 * all in one transaction; reading sorts by id descending. The table has to exist before either
 * runs.
 */
#include "database/recent_items_store.h"

void create_recent_items(Connection& connection)
{
    connection.execute("CREATE TABLE IF NOT EXISTS recent_items (\n"
                       "\tid INTEGER NOT NULL,\n"
                       "\tkind TEXT NOT NULL,\n"
                       "\titem TEXT NOT NULL,\n"
                       "\tPRIMARY KEY (id)\n"
                       ")");
}

std::vector<RecentItem> read_recent_items(Connection& connection)
{
    Statement& statement =
        connection.statement("SELECT kind, item FROM recent_items ORDER BY id DESC LIMIT ?");
    statement.bind(1, static_cast<qint64>(recent_items_kept));
    std::vector<RecentItem> items;
    while (statement.step())
        items.push_back({statement.column_text(0).value_or(QString()),
                         statement.column_text(1).value_or(QString())});
    statement.reset();
    return items;
}

void remember_opened(Connection& connection, const RecentItem& item)
{
    // Takes the write lock before max(id) is read, so no other connection can add a row between
    // that read and the insert.
    connection.execute("BEGIN IMMEDIATE");
    try {
        // The table has no unique constraint on kind and item; this delete is what keeps an item
        // from being listed twice.
        Statement& remove =
            connection.statement("DELETE FROM recent_items WHERE kind = ? AND item = ?");
        remove.bind(1, Text(item.kind));
        remove.bind(2, Text(item.key));
        remove.execute();
        remove.reset();
        Statement& insert = connection.statement(
            "INSERT INTO recent_items (id, kind, item) "
            "VALUES ((SELECT coalesce(max(id), 0) + 1 FROM recent_items), ?, ?)");
        insert.bind(1, Text(item.kind));
        insert.bind(2, Text(item.key));
        insert.execute();
        insert.reset();
        // With ids 1 to 20 stored, a new item gets id 21 and id 1 goes; reopening id 5 leaves 20
        // rows and nothing to trim.
        Statement& trim =
            connection.statement("DELETE FROM recent_items WHERE id NOT IN "
                                 "(SELECT id FROM recent_items ORDER BY id DESC LIMIT ?)");
        trim.bind(1, static_cast<qint64>(recent_items_kept));
        trim.execute();
        trim.reset();
        connection.execute("COMMIT");
    } catch (...) {
        try {
            connection.execute("ROLLBACK");
        } catch (const DatabaseError&) {
            // SQLite has already rolled back; the first failure is the one to report.
        }
        throw;
    }
}
