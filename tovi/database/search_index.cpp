#include "database/search_index.h"

#include <algorithm>
#include <string>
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

bool schema_has(Connection& connection, const std::string& type, const std::string& name)
{
    Statement& statement =
        connection.statement("SELECT count(*) FROM sqlite_master WHERE type = ? AND name = ?");
    statement.bind(1, Text(QString::fromStdString(type)));
    statement.bind(2, Text(QString::fromStdString(name)));
    statement.step();
    const bool found = statement.column_int(0) > 0;
    statement.reset();
    return found;
}

void execute(Connection& connection, const std::string& sql)
{
    connection.execute(sql.c_str());
}

std::string insert_step(const IndexShape& shape)
{
    const std::string index = shape.index;
    return "INSERT INTO " + index + "(rowid, " + joined(shape.columns, "") + ") VALUES (new.id, " +
           joined(shape.columns, "new.") + ");";
}

std::string insert_trigger(const IndexShape& shape)
{
    return std::string("CREATE TRIGGER ") + shape.index + "_inserted AFTER INSERT ON " +
           shape.table + " BEGIN " + insert_step(shape) + " END";
}

// Drops what is left of one table's index and builds it again from the table's rows.
void rebuild(Connection& connection, const IndexShape& shape)
{
    const std::string index = shape.index;
    const std::string columns = joined(shape.columns, "");
    const std::string new_values = joined(shape.columns, "new.");
    const std::string old_values = joined(shape.columns, "old.");
    const std::string remove = "INSERT INTO " + index + "(" + index + ", rowid, " + columns +
                               ") VALUES ('delete', old.id, " + old_values + ");";
    const std::string insert = insert_step(shape);
    for (const char* suffix : {"_inserted", "_deleted", "_updated"})
        execute(connection, "DROP TRIGGER IF EXISTS " + index + suffix);
    execute(connection, "DROP TABLE IF EXISTS " + index);
    // Word tokens with a prefix index for three letters, the shortest word looked up.
    execute(connection, "CREATE VIRTUAL TABLE " + index + " USING fts5(" + columns + ", content='" +
                            shape.table +
                            "', content_rowid='id', tokenize='unicode61', prefix='3')");
    execute(connection, insert_trigger(shape));
    execute(connection, "CREATE TRIGGER " + index + "_deleted AFTER DELETE ON " + shape.table +
                            " BEGIN " + remove + " END");
    execute(connection, "CREATE TRIGGER " + index + "_updated AFTER UPDATE ON " + shape.table +
                            " BEGIN " + remove + " " + insert + " END");
    execute(connection, "INSERT INTO " + index + "(" + index + ") VALUES ('rebuild')");
}

bool complete(Connection& connection, const IndexShape& shape)
{
    const std::string index = shape.index;
    if (!schema_has(connection, "table", index))
        return false;
    for (const char* suffix : {"_inserted", "_deleted", "_updated"})
        if (!schema_has(connection, "trigger", index + suffix))
            return false;
    return true;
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
    if (!complete(connection, shape))
        return; // no index to keep in step
    Statement& last =
        connection.statement(std::string("SELECT coalesce(max(id), 0) FROM ") + shape.table);
    last.step();
    last_id = last.column_int(0);
    last.reset();
    execute(connection, std::string("DROP TRIGGER ") + shape.index + "_inserted");
    indexed = true;
}

void BulkIndexing::finish(const JobProgress* progress)
{
    if (!std::exchange(indexed, false))
        return;
    const IndexShape shape = shape_of(table);
    const std::string columns = joined(shape.columns, "");
    // In slices of rows, so a cancel is noticed between them.
    Statement& slice = connection.statement(std::string("INSERT INTO ") + shape.index + "(rowid, " +
                                            columns + ") SELECT id, " + columns + " FROM " +
                                            shape.table + " WHERE id > ? AND id <= ?");
    Statement& last =
        connection.statement(std::string("SELECT coalesce(max(id), 0) FROM ") + shape.table);
    last.step();
    const qint64 end = last.column_int(0);
    last.reset();
    constexpr qint64 slice_rows = 2000;
    for (qint64 from = last_id; from < end; from += slice_rows) {
        if (progress)
            progress->check();
        slice.bind(1, from);
        slice.bind(2, std::min(from + slice_rows, end));
        slice.execute();
        slice.reset();
    }
    execute(connection, insert_trigger(shape));
}

void create_search_index(Connection& connection)
{
    for (IndexedTable table : indexed_tables) {
        const IndexShape shape = shape_of(table);
        if (complete(connection, shape))
            continue;
        execute(connection, "BEGIN IMMEDIATE");
        try {
            if (!complete(connection, shape)) // another copy may have built it meanwhile
                rebuild(connection, shape);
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
