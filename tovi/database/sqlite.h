#pragma once

#include "database/records.h"
#include "utils/job_progress.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite; the message is SQLite's own.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement. Values are always bound, never spliced into the SQL text.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const Text& value);
    void bind(int index, qint64 value);
    // Binds UTF-8 text that must stay alive until the statement is reset.
    void bind_utf8(int index, std::string_view value);
    void bind_null(int index);

    // Advances to the next row; false when the statement has finished.
    bool step();
    // Runs a statement that returns no rows.
    void execute();
    void reset();

    qint64 column_int(int index) const;
    Text column_text(int index) const;
    // The column's UTF-8 bytes, valid until the next step or reset; empty for SQL NULL.
    std::optional<std::string_view> column_utf8(int index) const;

private:
    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
};

// The open database file, with a cache of prepared statements reused across sessions.
class Connection {
public:
    // Opens the file at `path`, creating it unless `create` is false.
    explicit Connection(const QString& path, bool create = true);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // How long a statement waits for another process's lock before failing with "database is
    // locked".
    static constexpr int usual_lock_wait_ms = 5000;
    void set_lock_wait(int milliseconds);
    // Waits for another's lock as long as usual, but gives up as soon as `progress` is cancelled,
    // so work on a worker thread stops when the user says so. `progress` must outlive the
    // connection or the next set_lock_wait().
    void give_up_waiting_on(const JobProgress& progress);

    void execute(const char* sql);
    // A prepared statement for `sql`, reset and ready to bind.
    Statement& statement(const std::string& sql);
    // The id SQLite gave the row that this connection inserted last.
    qint64 last_insert_id() const;
    // Whether a transaction is open on this connection.
    bool in_transaction() const;
    // Makes the statement running now on this connection, from any thread, stop with an error.
    void interrupt();

    // The rows of watched tables that statements on this connection inserted, updated or
    // deleted, by the table's place in the watched list, in the order they changed. A row
    // changed by a transaction that was rolled back is listed too: whoever reads it again finds
    // it as it is.
    struct ChangedRows {
        std::vector<std::pair<size_t, qint64>> rows;
        bool overflowed = false; // more than the limit changed: they were not kept
    };
    // From now on, keeps the rows of `tables` that change, at most `limit` of them until they
    // are taken.
    void watch_rows(std::vector<std::string> tables, size_t limit);
    ChangedRows take_changed_rows();

private:
    sqlite3* db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache;
    std::vector<std::string> watched;
    size_t watch_limit = 0;
    ChangedRows changed;
};
