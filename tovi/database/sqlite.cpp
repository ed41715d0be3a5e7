#include "database/sqlite.h"

#include "utils/text_codec.h"

#include <sqlite3.h>

namespace {

[[noreturn]] void fail(sqlite3* db)
{
    throw DatabaseError(sqlite3_errmsg(db));
}

} // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db(db)
{
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK)
        fail(db);
}

Statement::~Statement()
{
    sqlite3_finalize(statement);
}

void Statement::bind(int index, const Text& value)
{
    if (!value) {
        bind_null(index);
        return;
    }
    const QByteArray utf8 = storable_text(*value).toUtf8();
    if (sqlite3_bind_text64(statement, index, utf8.constData(),
                            static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        fail(db);
}

void Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(statement, index, value) != SQLITE_OK)
        fail(db);
}

void Statement::bind_utf8(int index, std::string_view value)
{
    if (sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_STATIC,
                            SQLITE_UTF8) != SQLITE_OK)
        fail(db);
}

void Statement::bind_null(int index)
{
    if (sqlite3_bind_null(statement, index) != SQLITE_OK)
        fail(db);
}

bool Statement::step()
{
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    fail(db);
}

void Statement::execute()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

qint64 Statement::column_int(int index) const
{
    return sqlite3_column_int64(statement, index);
}

Text Statement::column_text(int index) const
{
    if (sqlite3_column_type(statement, index) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, index));
}

std::optional<std::string_view> Statement::column_utf8(int index) const
{
    if (sqlite3_column_type(statement, index) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, index)));
}

Connection::Connection(const QString& path, bool create)
{
    const int result =
        sqlite3_open_v2(path.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    if (result != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
        sqlite3_close(db);
        throw DatabaseError(message);
    }
    // Another process reading the file (a database browser, a backup) briefly holds a lock;
    // wait for it instead of failing the write at once.
    set_lock_wait(usual_lock_wait_ms);
    // The search scans whole tables on every keystroke. With SQLite's default cache of 2 MB a
    // table of a few MB is copied out of the OS cache with one pread per page each time; a cache
    // of up to 64 MiB keeps it in this connection, and it lasts across sessions for as long as
    // no other process changes the file. It holds only pages that were read. Setting it reads
    // nothing from the file; should it fail, the default cache serves.
    sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
}

Connection::~Connection()
{
    cache.clear();
    sqlite3_close(db);
}

void Connection::set_lock_wait(int milliseconds)
{
    sqlite3_busy_timeout(db, milliseconds);
}

void Connection::give_up_waiting_on(const JobProgress& progress)
{
    constexpr int step_ms = 5;
    sqlite3_busy_handler(
        db,
        [](void* watched, int calls) {
            if (static_cast<const JobProgress*>(watched)->cancelled() ||
                calls * step_ms >= usual_lock_wait_ms)
                return 0;
            sqlite3_sleep(step_ms);
            return 1;
        },
        const_cast<JobProgress*>(&progress));
}

void Connection::execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw DatabaseError(text);
    }
}

Statement& Connection::statement(const std::string& sql)
{
    auto& slot = cache[sql];
    if (!slot)
        slot = std::make_unique<Statement>(db, sql);
    else
        slot->reset();
    return *slot;
}

qint64 Connection::last_insert_id() const
{
    return sqlite3_last_insert_rowid(db);
}

bool Connection::in_transaction() const
{
    return sqlite3_get_autocommit(db) == 0;
}

void Connection::interrupt()
{
    sqlite3_interrupt(db);
}

void Connection::watch_rows(std::vector<std::string> tables, size_t limit)
{
    watched = std::move(tables);
    watch_limit = limit;
    changed = {};
    sqlite3_update_hook(
        db,
        [](void* self, int, const char*, const char* table, sqlite3_int64 id) {
            auto& connection = *static_cast<Connection*>(self);
            ChangedRows& rows = connection.changed;
            if (rows.overflowed)
                return;
            for (size_t k = 0; k < connection.watched.size(); ++k) {
                if (connection.watched[k] != table)
                    continue;
                if (rows.rows.size() >= connection.watch_limit) {
                    rows.overflowed = true;
                    rows.rows.clear();
                } else {
                    rows.rows.emplace_back(k, id);
                }
                return;
            }
        },
        this);
}

Connection::ChangedRows Connection::take_changed_rows()
{
    return std::exchange(changed, {});
}
