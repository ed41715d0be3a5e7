#include "database/search_index.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

struct IndexShape {
    const char* table;
    const char* index;
    std::vector<const char*> columns;
};

IndexShape shape_of(IndexedTable table)
{
    switch (table) {
    case IndexedTable::tutorials:
        return {"language_tutorials", "language_tutorials_words", {"content"}};
    case IndexedTable::query_snippets:
        return {"query_snippets", "query_snippets_words", {"code_example"}};
    case IndexedTable::glossary_terms:
        return {"glossary_terms", "glossary_terms_words", {"definition", "example"}};
    case IndexedTable::user_snippets:
        return {"user_snippets", "user_snippets_words", {"code", "description"}};
    case IndexedTable::snippets:
        return {"snippets", "snippets_words", {"code", "tags"}};
    }
    return {};
}

std::string joined(const std::vector<const char*>& columns, const char* prefix)
{
    std::string text;
    for (const char* column : columns)
        text += std::string(text.empty() ? "" : ", ") + prefix + column;
    return text;
}

void execute(Connection& connection, const std::string& sql)
{
    connection.execute(sql.c_str());
}

const char* const trigger_suffixes[] = {"_inserted", "_deleted", "_updated"};

// The schema an index is made of, as SQLite keeps it in sqlite_master.
struct IndexSchema {
    std::string table;
    std::array<std::string, 3> triggers; // inserted, deleted, updated
};

// The index and its triggers as this version writes them. While an index is being built from
// its table's rows, its triggers remove only rows already indexed: removing a row the index never
// held would corrupt it.
IndexSchema expected_schema(const IndexShape& shape, bool building)
{
    const std::string index = shape.index;
    const std::string columns = joined(shape.columns, "");
    const std::string old_values = joined(shape.columns, "old.");
    const std::string insert = "INSERT INTO " + index + "(rowid, " + columns +
                               ") VALUES (new.id, " + joined(shape.columns, "new.") + ");";
    const std::string remove =
        building ? "INSERT INTO " + index + "(" + index + ", rowid, " + columns +
                       ") SELECT 'delete', old.id, " + old_values +
                       " WHERE EXISTS (SELECT 1 FROM " + index + "_docsize WHERE id = old.id);"
                 : "INSERT INTO " + index + "(" + index + ", rowid, " + columns +
                       ") VALUES ('delete', old.id, " + old_values + ");";
    const std::string on = std::string(" ON ") + shape.table + " BEGIN ";
    // Word tokens with a prefix index for three letters, the shortest word looked up.
    return {"CREATE VIRTUAL TABLE " + index + " USING fts5(" + columns + ", content='" +
                shape.table + "', content_rowid='id', tokenize='unicode61', prefix='3')",
            {"CREATE TRIGGER " + index + "_inserted AFTER INSERT" + on + insert + " END",
             "CREATE TRIGGER " + index + "_deleted AFTER DELETE" + on + remove + " END",
             "CREATE TRIGGER " + index + "_updated AFTER UPDATE" + on + remove + " " + insert +
                 " END"}};
}

// The tables FTS5 keeps an external-content index in.
const char* const shadow_suffixes[] = {"_data", "_idx", "_docsize", "_config"};

enum class IndexState { whole, building, missing, broken };

using Schema = std::unordered_map<std::string, std::string>;

// The tables and triggers of the file, name to SQL, read in one statement.
Schema read_schema(Connection& connection)
{
    Statement& statement = connection.statement(
        "SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'trigger')");
    Schema schema;
    while (statement.step()) {
        const auto name = statement.column_utf8(0);
        const auto sql = statement.column_utf8(1);
        schema.emplace(name ? std::string(*name) : std::string(),
                       sql ? std::string(*sql) : std::string());
    }
    statement.reset();
    return schema;
}

bool shadows_present(const Schema& schema, const std::string& index)
{
    return std::all_of(std::begin(shadow_suffixes), std::end(shadow_suffixes),
                       [&](const char* suffix) { return schema.contains(index + suffix); });
}

bool has_trigger(const Schema& schema, const std::string& index)
{
    return std::any_of(std::begin(trigger_suffixes), std::end(trigger_suffixes),
                       [&](const char* suffix) { return schema.contains(index + suffix); });
}

bool matches(const Schema& schema, const std::string& name, const std::string& sql)
{
    const auto found = schema.find(name);
    return found != schema.end() && found->second == sql;
}

IndexState state_of(const Schema& schema, const IndexShape& shape)
{
    const std::string index = shape.index;
    if (!schema.contains(index) && !has_trigger(schema, index))
        return IndexState::missing;
    if (!shadows_present(schema, index))
        return IndexState::broken;
    for (const bool building : {false, true}) {
        const IndexSchema expected = expected_schema(shape, building);
        bool same = matches(schema, index, expected.table);
        for (size_t k = 0; k < 3 && same; ++k)
            same = matches(schema, index + trigger_suffixes[k], expected.triggers[k]);
        if (same)
            return building ? IndexState::building : IndexState::whole;
    }
    return IndexState::broken; // another version's, or changed by another program
}

// Triggers that are not the ones this version made for the index it made may fail every write
// to their table (their index is gone, or has other columns).
bool breaks_writes(const Schema& schema, const IndexShape& shape)
{
    const IndexState state = state_of(schema, shape);
    return has_trigger(schema, shape.index) && state != IndexState::whole &&
           state != IndexState::building;
}

void drop_triggers(Connection& connection, const IndexShape& shape)
{
    for (const char* suffix : trigger_suffixes)
        execute(connection, std::string("DROP TRIGGER IF EXISTS ") + shape.index + suffix);
}

// Drops what `schema` holds of the index.
void drop_index(Connection& connection, const Schema& schema, const IndexShape& shape)
{
    const std::string index = shape.index;
    for (const char* suffix : trigger_suffixes)
        if (schema.contains(index + suffix))
            execute(connection, "DROP TRIGGER " + index + suffix);
    if (schema.contains(index)) {
        execute(connection, "DROP TABLE " + index); // FTS5 drops its own tables with it
        return;
    }
    for (const char* suffix : shadow_suffixes) // left without the index they belonged to
        if (schema.contains(index + suffix))
            execute(connection, "DROP TABLE " + index + suffix);
}

void create_index(Connection& connection, const IndexShape& shape, bool building)
{
    const IndexSchema schema = expected_schema(shape, building);
    execute(connection, schema.table);
    for (const std::string& trigger : schema.triggers)
        execute(connection, trigger);
}

void replace_triggers(Connection& connection, const IndexShape& shape, bool building)
{
    drop_triggers(connection, shape);
    for (const std::string& trigger : expected_schema(shape, building).triggers)
        execute(connection, trigger);
}

bool table_is_empty(Connection& connection, const IndexShape& shape)
{
    Statement& statement =
        connection.statement(std::string("SELECT NOT EXISTS (SELECT 1 FROM ") + shape.table + ")");
    statement.step();
    const bool empty = statement.column_int(0) != 0;
    statement.reset();
    return empty;
}

// Runs `work` in one write transaction; a failure rolls it back and passes on.
template <typename Work> void in_write_transaction(Connection& connection, Work work)
{
    execute(connection, "BEGIN IMMEDIATE");
    try {
        work();
        execute(connection, "COMMIT");
    } catch (...) {
        try {
            connection.execute("ROLLBACK");
        } catch (const DatabaseError&) {
            // SQLite has already rolled back; the first failure is the one to report.
        }
        throw;
    }
}

// How many rows the table holds, counted up to `limit`.
qint64 rows_up_to(Connection& connection, const IndexShape& shape, qint64 limit)
{
    Statement& statement = connection.statement(
        std::string("SELECT count(*) FROM (SELECT 1 FROM ") + shape.table + " LIMIT ?)");
    statement.bind(1, limit);
    statement.step();
    const qint64 rows = statement.column_int(0);
    statement.reset();
    return rows;
}

// Fills an empty index from every row of its table.
void fill_index(Connection& connection, const IndexShape& shape)
{
    const std::string index = shape.index;
    execute(connection, "INSERT INTO " + index + "(" + index + ") VALUES ('rebuild')");
}

// Adds to the index the rows of its table that it does not hold yet, of the next `budget` rows
// in id order after `after`. Returns how many rows it looked at, and moves `after` past them.
qint64 index_rows(Connection& connection, const IndexShape& shape, qint64& after, qint64 budget)
{
    const std::string index = shape.index;
    const std::string columns = joined(shape.columns, "");
    Statement& bound =
        connection.statement(std::string("SELECT max(id), count(*) FROM (SELECT id FROM ") +
                             shape.table + " WHERE id > ? ORDER BY id LIMIT ?)");
    bound.bind(1, after);
    bound.bind(2, budget);
    bound.step();
    const qint64 last = bound.column_int(0);
    const qint64 count = bound.column_int(1);
    bound.reset();
    if (count == 0)
        return 0;
    Statement& fill = connection.statement(
        "INSERT INTO " + index + "(rowid, " + columns + ") SELECT id, " + columns + " FROM " +
        shape.table + " WHERE id > ? AND id <= ? AND NOT EXISTS (SELECT 1 FROM " + index +
        "_docsize WHERE id = " + shape.table + ".id)");
    fill.bind(1, after);
    fill.bind(2, last);
    fill.execute();
    after = last;
    return count;
}

qint64 highest_id(Connection& connection, const IndexShape& shape)
{
    Statement& statement =
        connection.statement(std::string("SELECT coalesce(max(id), 0) FROM ") + shape.table);
    statement.step();
    const qint64 id = statement.column_int(0);
    statement.reset();
    return id;
}

std::vector<BodyHit> read_hits(Statement& statement)
{
    std::vector<BodyHit> hits;
    while (statement.step())
        hits.push_back({statement.column_int(0), statement.column_text(1).value_or(QString())});
    statement.reset();
    return hits;
}

std::string select_hits(const IndexShape& shape)
{
    const std::string index = shape.index;
    // No snippet(): it reads and splits every row found, most of which are never shown.
    return "SELECT rowid, NULL FROM " + index + " WHERE " + index + " MATCH ?";
}

struct Token {
    qsizetype start;
    QString text;
};

// The runs of letters and digits, as the word tokenizer splits a text.
std::vector<Token> positioned_tokens(const QString& text)
{
    std::vector<Token> tokens;
    qsizetype k = 0;
    while (k < text.size()) {
        while (k < text.size() && !text.at(k).isLetterOrNumber())
            ++k;
        const qsizetype start = k;
        while (k < text.size() && text.at(k).isLetterOrNumber())
            ++k;
        if (k > start)
            tokens.push_back({start, text.mid(start, k - start)});
    }
    return tokens;
}

QStringList tokens_of(const QString& word)
{
    QStringList tokens;
    for (const Token& token : positioned_tokens(word))
        tokens << token.text;
    return tokens;
}

// Where `body` holds `tokens` in sequence, the last as a prefix; -1 when it does not.
qsizetype find_sequence(const std::vector<Token>& body, const QStringList& tokens)
{
    if (tokens.isEmpty())
        return -1;
    const size_t count = static_cast<size_t>(tokens.size());
    for (size_t k = 0; k + count <= body.size(); ++k) {
        bool same = true;
        for (size_t t = 0; t + 1 < count && same; ++t)
            same = body[k + t].text == tokens[static_cast<qsizetype>(t)];
        if (same && body[k + count - 1].text.startsWith(tokens.back()))
            return body[k].start;
    }
    return -1;
}

// The words around `position`, on one line.
QString context_at(const QString& text, qsizetype position)
{
    const qsizetype from = std::max<qsizetype>(0, position - 30);
    QString context = text.mid(from, 120).simplified();
    if (from > 0)
        context.prepend(QChar(0x2026));
    return context;
}

} // namespace

BulkIndexing::BulkIndexing(Connection& connection, IndexedTable table)
    : connection(connection), table(table)
{
    const IndexShape shape = shape_of(table);
    const IndexState state = state_of(read_schema(connection), shape);
    if (state != IndexState::whole && state != IndexState::building)
        return;
    building = state == IndexState::building;
    last_id = highest_id(connection, shape);
    execute(connection, std::string("DROP TRIGGER ") + shape.index + trigger_suffixes[0]);
    dropped = true;
}

void BulkIndexing::finish()
{
    if (!std::exchange(dropped, false))
        return;
    const IndexShape shape = shape_of(table);
    const qint64 end = highest_id(connection, shape);
    const bool at_once = !building && end - last_id <= index_rows_per_transaction;
    if (at_once && end > last_id) {
        const std::string columns = joined(shape.columns, "");
        Statement& added = connection.statement(std::string("INSERT INTO ") + shape.index +
                                                "(rowid, " + columns + ") SELECT id, " + columns +
                                                " FROM " + shape.table + " WHERE id > ?");
        added.bind(1, last_id);
        added.execute();
        added.reset();
    }
    // The triggers exactly as the index was made with, so the index still reads as whole, or as
    // being built.
    replace_triggers(connection, shape, !at_once);
}

bool prepare_search_index(Connection& connection)
{
    const Schema schema = read_schema(connection);
    bool to_build = false;
    bool to_change = false;
    for (IndexedTable table : indexed_tables) {
        const IndexShape shape = shape_of(table);
        const IndexState state = state_of(schema, shape);
        if (state == IndexState::building)
            to_build = true;
        else if (state != IndexState::whole)
            to_change = true;
    }
    if (!to_change)
        return to_build;
    in_write_transaction(connection, [&] {
        // Looked at again under the lock: another copy of the program may have been first.
        const Schema now = read_schema(connection);
        for (IndexedTable table : indexed_tables) {
            const IndexShape shape = shape_of(table);
            const IndexState state = state_of(now, shape);
            if (state == IndexState::whole)
                continue;
            if (state == IndexState::building) {
                to_build = true;
            } else if (table_is_empty(connection, shape)) {
                try {
                    drop_index(connection, now, shape);
                    create_index(connection, shape, false);
                } catch (const DatabaseError&) {
                    to_build = true; // the builder says why; the triggers are gone already
                }
            } else {
                to_build = true;
                if (breaks_writes(now, shape))
                    drop_triggers(connection, shape);
            }
        }
    });
    return to_build;
}

bool search_index_whole(Connection& connection)
{
    const Schema schema = read_schema(connection);
    return std::all_of(indexed_tables.begin(), indexed_tables.end(), [&](IndexedTable table) {
        return state_of(schema, shape_of(table)) == IndexState::whole;
    });
}

bool detach_broken_search_index(Connection& connection)
{
    const Schema schema = read_schema(connection);
    std::vector<IndexShape> broken;
    for (IndexedTable table : indexed_tables)
        if (breaks_writes(schema, shape_of(table)))
            broken.push_back(shape_of(table));
    if (broken.empty())
        return false;
    // Only the triggers: a table FTS5 no longer recognises cannot always be dropped.
    const auto drop = [&] {
        for (const IndexShape& shape : broken)
            drop_triggers(connection, shape);
    };
    if (connection.in_transaction())
        drop(); // within the writer's own transaction
    else
        in_write_transaction(connection, drop);
    return true;
}

void build_search_index(Connection& connection, const std::atomic<bool>* stop,
                        qint64 rows_per_transaction)
{
    std::vector<IndexShape> shapes;
    std::vector<qint64> done_through;
    bool started = false;
    // A bounded number of rows per transaction, so that a writer waits for one at most; one
    // transaction serves as many tables as its budget covers (the shipped content: all five).
    while (!(stop && stop->load())) {
        bool finished = false;
        in_write_transaction(connection, [&] {
            qint64 budget = rows_per_transaction;
            if (!started) {
                started = true;
                const Schema schema = read_schema(connection);
                for (IndexedTable table : indexed_tables) {
                    const IndexShape shape = shape_of(table);
                    const IndexState state = state_of(schema, shape);
                    if (state == IndexState::whole)
                        continue;
                    if (state != IndexState::building) {
                        drop_index(connection, schema, shape);
                        // A table that fits in this transaction is indexed in one go, which
                        // FTS5 does several times faster than row by row.
                        const qint64 rows = rows_up_to(connection, shape, budget + 1);
                        create_index(connection, shape, rows > budget);
                        if (rows <= budget) {
                            fill_index(connection, shape);
                            budget -= rows;
                            continue;
                        }
                    }
                    shapes.push_back(shape);
                    done_through.push_back(0);
                }
            }
            while (!shapes.empty() && budget > 0) {
                const qint64 looked_at =
                    index_rows(connection, shapes.front(), done_through.front(), budget);
                budget -= looked_at;
                if (looked_at == 0 || budget > 0) { // the table's last rows are indexed
                    replace_triggers(connection, shapes.front(), false);
                    shapes.erase(shapes.begin());
                    done_through.erase(done_through.begin());
                }
            }
            finished = shapes.empty();
        });
        if (finished)
            return;
    }
}

bool word_searches_bodies(const QString& word)
{
    if (word.size() < 3)
        return false;
    for (const QChar character : word)
        if (character.isLetterOrNumber())
            return true;
    return false;
}

QString body_query(const QStringList& words, bool whole_words)
{
    QStringList terms;
    for (const QString& word : words) {
        if (!word_searches_bodies(word))
            continue;
        QString quoted = word;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        terms << QLatin1Char('"') + quoted + QLatin1Char('"') +
                     (whole_words ? QString() : QStringLiteral("*"));
    }
    return terms.join(QLatin1Char(' '));
}

std::vector<BodyHit> body_matches(Connection& connection, IndexedTable table, const QString& query,
                                  int limit)
{
    Statement& statement = connection.statement(select_hits(shape_of(table)) + " LIMIT ?");
    statement.bind(1, Text(query));
    statement.bind(2, static_cast<qint64>(limit));
    return read_hits(statement);
}

std::vector<BodyHit> body_matches_among(Connection& connection, IndexedTable table,
                                        const QStringList& words, const std::vector<qint64>& ids,
                                        bool every_word)
{
    std::vector<QStringList> wanted;
    for (const QString& word : words)
        wanted.push_back(tokens_of(word.toCaseFolded()));
    const IndexShape shape = shape_of(table);
    std::string columns;
    for (const char* column : shape.columns)
        columns +=
            std::string(columns.empty() ? "" : " || char(10) || ") + "coalesce(" + column + ", '')";
    Statement& statement =
        connection.statement("SELECT " + columns + " FROM " + shape.table + " WHERE id = ?");
    std::vector<BodyHit> hits;
    for (const qint64 id : ids) {
        statement.bind(1, id);
        const QString text =
            statement.step() ? statement.column_text(0).value_or(QString()) : QString();
        statement.reset();
        const QString folded = text.toCaseFolded();
        std::vector<Token> body = positioned_tokens(folded);
        qsizetype first = -1;
        bool all = true;
        for (const QStringList& tokens : wanted) {
            const qsizetype at = find_sequence(body, tokens);
            if (at < 0 && every_word) {
                all = false;
                break;
            }
            if (first < 0)
                first = at;
        }
        if (all && first >= 0)
            hits.push_back({id, context_at(folded.size() == text.size() ? text : folded, first)});
    }
    return hits;
}
