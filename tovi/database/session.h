#pragma once

#include "database/records.h"
#include "database/sqlite.h"

#include <QString>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// One unit of work on the database. Reads return detached copies; writes are staged and reach
// the file only through commit(), all in one transaction. Closing discards whatever is staged.
class Session {
public:
    explicit Session(Connection& connection);
    ~Session();
    Session(Session&& other) noexcept;
    Session& operator=(Session&&) = delete;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    template <typename Record> qint64 count();
    // All rows in `id` order.
    template <typename Record> std::vector<Record> all();
    // All rows ordered by one of the record's own columns.
    template <typename Record>
    std::vector<Record> all_ordered_by(const char* column, bool descending = false);
    // All rows ordered by one column, reading only `id` and `columns`: the other fields stay
    // null. Lists need a few short columns of many rows.
    template <typename Record>
    std::vector<Record> columns_ordered_by(std::initializer_list<const char*> columns,
                                           const char* order_column, bool descending = false);
    template <typename Record> std::optional<Record> get(qint64 id);
    // Rows where lower(column) LIKE lower('%' || text || '%') for any of `columns`, in table order.
    template <typename Record>
    std::vector<Record> matching(std::initializer_list<const char*> columns, const QString& text);

    // Calls `row` with the UTF-8 values of `columns` (null for SQL NULL) of every row, in table
    // order, without copying them: the views last only for the call.
    template <typename Record, size_t N, typename Row>
    void each_row_utf8(const std::array<const char*, N>& columns, const Row& row);

    template <typename Record> void add(Record record);
    // Stages a new row from UTF-8 column values (null for SQL NULL), in column order. The text
    // must stay alive until commit() returns; seeding binds straight from the parsed file.
    template <typename Record>
    void add_utf8(const std::array<std::optional<std::string_view>,
                                   RecordTable<Record>::columns.size()>& values);
    // Writes every field of a record that was read earlier.
    template <typename Record> void update(Record record);
    template <typename Record> void remove(const Record& record);
    template <typename Record> void remove_all();

    // Takes the database's write lock now (BEGIN IMMEDIATE) and keeps one transaction open until
    // commit(), rollback() or close(), so what is read in it stays true until the staged rows are
    // written: another process doing the same waits here for its turn.
    void begin_write();

    // Gives up on another process's lock after `milliseconds` instead of the usual wait, until
    // the session closes. Reads made on a keystroke use it, so a locked file never stalls typing.
    void set_lock_wait(int milliseconds);

    // Writes what is staged so far inside the transaction begin_write() opened, so that the
    // text it was staged from may go; commit() writes the rest. On failure rolls everything back
    // and rethrows.
    void write_staged();
    // Writes everything staged in one transaction; on failure rolls it all back and rethrows.
    void commit();
    // Discards everything staged, and ends a transaction begun by begin_write().
    void rollback();
    void close();
    // The id the database gave the last new row that commit() stored.
    qint64 last_insert_id() const;
    // The connection this session works on, for statements of its own (the full-text index),
    // under the session's lock wait.
    Connection& database() const;

private:
    using Step = std::function<void(Connection&)>;

    template <typename Record> static std::string select_sql();
    template <typename Record> static Record read_row(const Statement& statement);
    template <typename Record> std::vector<Record> read_all(const std::string& sql);
    template <typename Record> static void require_column(const char* column);
    template <typename Record> static size_t field_index(const char* column);
    template <typename Record> static std::string insert_sql(bool with_id);

    Connection* connection;
    std::vector<Step> staged;
    bool in_transaction = false; // begun by begin_write()
    bool lock_wait_changed = false;
};

template <typename Record> std::string Session::select_sql()
{
    std::string sql = "SELECT id";
    for (const char* column : RecordTable<Record>::columns)
        sql += std::string(", ") + column;
    return sql + " FROM " + RecordTable<Record>::name;
}

template <typename Record> Record Session::read_row(const Statement& statement)
{
    Record record;
    record.id = statement.column_int(0);
    int index = 1;
    for (auto field : RecordTable<Record>::fields)
        record.*field = statement.column_text(index++);
    return record;
}

template <typename Record> std::string Session::insert_sql(bool with_id)
{
    std::string sql = std::string("INSERT INTO ") + RecordTable<Record>::name + " (";
    std::string values;
    const char* separator = "";
    if (with_id) {
        sql += "id";
        values += "?";
        separator = ", ";
    }
    for (const char* column : RecordTable<Record>::columns) {
        sql += std::string(separator) + column;
        values += std::string(separator) + "?";
        separator = ", ";
    }
    return sql + ") VALUES (" + values + ")";
}

template <typename Record> void Session::require_column(const char* column)
{
    for (const char* known : RecordTable<Record>::columns)
        if (std::string_view(known) == column)
            return;
    if (std::string_view(column) != "id")
        throw DatabaseError(std::string("no such column: ") + column);
}

template <typename Record> size_t Session::field_index(const char* column)
{
    const auto& columns = RecordTable<Record>::columns;
    for (size_t k = 0; k < columns.size(); ++k)
        if (std::string_view(columns[k]) == column)
            return k;
    throw DatabaseError(std::string("no such column: ") + column);
}

template <typename Record> std::vector<Record> Session::read_all(const std::string& sql)
{
    Statement& statement = connection->statement(sql);
    std::vector<Record> rows;
    while (statement.step())
        rows.push_back(read_row<Record>(statement));
    statement.reset();
    return rows;
}

template <typename Record> qint64 Session::count()
{
    Statement& statement =
        connection->statement(std::string("SELECT count(*) FROM ") + RecordTable<Record>::name);
    statement.step();
    const qint64 rows = statement.column_int(0);
    statement.reset();
    return rows;
}

template <typename Record> std::vector<Record> Session::all()
{
    return read_all<Record>(select_sql<Record>() + " ORDER BY id");
}

template <typename Record>
std::vector<Record> Session::all_ordered_by(const char* column, bool descending)
{
    require_column<Record>(column);
    return read_all<Record>(select_sql<Record>() + " ORDER BY " + column +
                            (descending ? " DESC" : ""));
}

template <typename Record>
std::vector<Record> Session::columns_ordered_by(std::initializer_list<const char*> columns,
                                                const char* order_column, bool descending)
{
    require_column<Record>(order_column);
    std::string sql = "SELECT id";
    std::vector<size_t> fields;
    for (const char* column : columns) {
        fields.push_back(field_index<Record>(column));
        sql += std::string(", ") + column;
    }
    Statement& statement =
        connection->statement(sql + " FROM " + RecordTable<Record>::name + " ORDER BY " +
                              order_column + (descending ? " DESC" : ""));
    std::vector<Record> rows;
    while (statement.step()) {
        Record& record = rows.emplace_back();
        record.id = statement.column_int(0);
        for (size_t k = 0; k < fields.size(); ++k)
            record.*RecordTable<Record>::fields[fields[k]] =
                statement.column_text(static_cast<int>(k + 1));
    }
    statement.reset();
    return rows;
}

template <typename Record> std::optional<Record> Session::get(qint64 id)
{
    Statement& statement = connection->statement(select_sql<Record>() + " WHERE id = ?");
    statement.bind(1, id);
    std::optional<Record> record;
    if (statement.step())
        record = read_row<Record>(statement);
    statement.reset();
    return record;
}

template <typename Record>
std::vector<Record> Session::matching(std::initializer_list<const char*> columns,
                                      const QString& text)
{
    std::string sql = select_sql<Record>() + " WHERE ";
    const char* separator = "";
    for (const char* column : columns) {
        require_column<Record>(column);
        sql += std::string(separator) + "lower(" + column + ") LIKE lower(?1)";
        separator = " OR ";
    }
    Statement& statement = connection->statement(sql);
    statement.bind(1, Text('%' + text + '%'));
    std::vector<Record> rows;
    while (statement.step())
        rows.push_back(read_row<Record>(statement));
    statement.reset();
    return rows;
}

template <typename Record, size_t N, typename Row>
void Session::each_row_utf8(const std::array<const char*, N>& columns, const Row& row)
{
    std::string sql = "SELECT ";
    const char* separator = "";
    for (const char* column : columns) {
        require_column<Record>(column);
        sql += std::string(separator) + column;
        separator = ", ";
    }
    Statement& statement = connection->statement(sql + " FROM " + RecordTable<Record>::name);
    std::array<std::optional<std::string_view>, N> values;
    while (statement.step()) {
        for (size_t k = 0; k < N; ++k)
            values[k] = statement.column_utf8(static_cast<int>(k));
        row(values);
    }
    statement.reset();
}

template <typename Record> void Session::add(Record record)
{
    staged.push_back([record = std::move(record)](Connection& db) {
        using Table = RecordTable<Record>;
        static const std::string with_id = insert_sql<Record>(true);
        static const std::string without_id = insert_sql<Record>(false);
        Statement& statement = db.statement(record.id ? with_id : without_id);
        int index = 1;
        if (record.id)
            statement.bind(index++, *record.id);
        for (auto field : Table::fields)
            statement.bind(index++, record.*field);
        statement.execute();
        statement.reset();
    });
}

template <typename Record>
void Session::add_utf8(
    const std::array<std::optional<std::string_view>, RecordTable<Record>::columns.size()>& values)
{
    staged.push_back([values](Connection& db) {
        static const std::string sql = insert_sql<Record>(false);
        Statement& statement = db.statement(sql);
        for (size_t k = 0; k < values.size(); ++k) {
            if (values[k])
                statement.bind_utf8(static_cast<int>(k + 1), *values[k]);
            else
                statement.bind_null(static_cast<int>(k + 1));
        }
        statement.execute();
        statement.reset();
    });
}

template <typename Record> void Session::update(Record record)
{
    if (!record.id)
        throw DatabaseError("cannot update a record that was never stored");
    staged.push_back([record = std::move(record)](Connection& db) {
        using Table = RecordTable<Record>;
        std::string sql = std::string("UPDATE ") + Table::name + " SET ";
        const char* separator = "";
        for (const char* column : Table::columns) {
            sql += std::string(separator) + column + " = ?";
            separator = ", ";
        }
        Statement& statement = db.statement(sql + " WHERE id = ?");
        int index = 1;
        for (auto field : Table::fields)
            statement.bind(index++, record.*field);
        statement.bind(index, *record.id);
        statement.execute();
        statement.reset();
    });
}

template <typename Record> void Session::remove(const Record& record)
{
    if (!record.id)
        throw DatabaseError("cannot delete a record that was never stored");
    staged.push_back([id = *record.id](Connection& db) {
        Statement& statement =
            db.statement(std::string("DELETE FROM ") + RecordTable<Record>::name + " WHERE id = ?");
        statement.bind(1, id);
        statement.execute();
        statement.reset();
    });
}

template <typename Record> void Session::remove_all()
{
    staged.push_back([](Connection& db) {
        Statement& statement =
            db.statement(std::string("DELETE FROM ") + RecordTable<Record>::name);
        statement.execute();
        statement.reset();
    });
}
