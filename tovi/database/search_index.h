#pragma once

#include "database/sqlite.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <vector>

// The full-text word index of the long texts (tutorial content, query code, definitions and
// examples, the user's code and descriptions, the snippets' code and tags). Each table has an
// FTS5 table over its own columns (external content: no text is stored twice) and triggers that
// keep it in step with every write, whoever makes it: the pages, the import, the seeding or
// another program on the same file.
enum class IndexedTable { tutorials, query_snippets, glossary_terms, user_snippets, snippets };

inline constexpr std::array indexed_tables{IndexedTable::tutorials, IndexedTable::query_snippets,
                                           IndexedTable::glossary_terms,
                                           IndexedTable::user_snippets, IndexedTable::snippets};

// One row whose long texts hold every word: its id and, where asked for, the words around the
// first match.
struct BodyHit {
    qint64 id;
    QString context;
};

// How many rows the builder indexes in one transaction, so that a writer waits for one at most
// (about 0.1 s for 5,000 snippets of 1 KB).
inline constexpr qint64 index_rows_per_transaction = 5000;

// Keeps the word index out of a transaction that adds many rows to one table: the constructor
// drops the trigger that indexes each new row. finish() indexes the new rows in one statement when
// the index was whole and they are at most index_rows_per_transaction; more, or an index being
// built, it leaves to the builder (build_search_index), as indexing 100,000 snippets takes a
// second that would keep the transaction's end waiting and the write lock held. Either way it puts
// the triggers back exactly as made, so anything outside the transaction sees the index whole or
// being built, never out of step. A transaction given up rolls it all back. A missing or broken
// index keeps its triggers (if any); its builder indexes the rows later. Throws DatabaseError.
class BulkIndexing {
public:
    BulkIndexing(Connection& connection, IndexedTable table);
    void finish();

private:
    Connection& connection;
    IndexedTable table;
    bool dropped = false;  // the trigger was there and is dropped until finish()
    bool building = false; // the index was being built
    qint64 last_id = 0;    // the highest id before the new rows
};

// Start-up's part: creates the index of each table that has none and holds no rows yet (a new
// file: the triggers then index what is written), all in one transaction, and drops the triggers
// of an index another program broke, so that writing to its table never fails. Returns whether
// an index must still be built from its table's rows (build_search_index), which start-up leaves
// to a worker: a table of 100,000 rows takes seconds. Throws DatabaseError (a read-only file).
bool prepare_search_index(Connection& connection);
// Whether every table's index is there, as this version writes it, and fully built.
bool search_index_whole(Connection& connection);
// Builds every index that is missing, out of date (another version's, or changed by another
// program) or half built, from its table's rows: at most `rows_per_transaction` rows in each
// transaction, so a writer never waits long for the lock, and the triggers index what is
// written meanwhile. Stops between transactions once `stop` is set; a later call goes on where
// it stopped. Throws DatabaseError.
void build_search_index(Connection& connection, const std::atomic<bool>* stop = nullptr,
                        qint64 rows_per_transaction = index_rows_per_transaction);
// Drops the triggers of an index that is not the one they were made for (its tables are gone, or
// another program changed it), which could fail every write to their table; within the
// connection's open transaction, if it has one. Returns whether there were
// any: the index must then be built again. Throws DatabaseError.
bool detach_broken_search_index(Connection& connection);

// The FTS5 query that finds rows holding every word as the start of a word of the text; a word
// typed with its punctuation matches the same words in sequence. Each word is passed as a
// quoted string, so nothing the user types is read as query syntax. Words that cannot match a
// word start (shorter than three characters, or with no letter or digit) are left out; an empty
// result means there is nothing to ask the index.
// With `whole_words` every word must be a whole word of the text instead: the index streams
// those, where a prefix makes it gather every word that starts so.
QString body_query(const QStringList& words, bool whole_words = false);
// Whether a typed word can be looked up in the index at all.
bool word_searches_bodies(const QString& word);

// At most `limit` rows of `table` that match `query` (from body_query), in no particular order:
// ranking never reads every match of a common word. Throws DatabaseError.
std::vector<BodyHit> body_matches(Connection& connection, IndexedTable table, const QString& query,
                                  int limit);
// Those of `ids` whose long texts in `table` hold every one of `words` as body_query() would
// find them. A handful of rows are read by id and matched here: the index would have to gather
// every match of a common word to check one row. Throws DatabaseError.
// Without `every_word`, a row that holds any of them is listed: the words around the first
// match are the context of a row found by the index.
std::vector<BodyHit> body_matches_among(Connection& connection, IndexedTable table,
                                        const QStringList& words, const std::vector<qint64>& ids,
                                        bool every_word = true);
