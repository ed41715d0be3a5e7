#pragma once

#include "database/sqlite.h"

#include <QString>
#include <QStringList>

#include <array>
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

// Indexes many new rows of one table at once, inside the write transaction that adds them. The
// constructor drops the trigger that indexes each new row, if the index is there; finish() indexes
// every row added since in a few statements and puts the trigger back, so anything outside the
// transaction sees the index in step with the table. A transaction given up rolls both back.
// Throws DatabaseError, and JobCancelled from finish() once the user cancelled.
class BulkIndexing {
public:
    BulkIndexing(Connection& connection, IndexedTable table);
    void finish(const JobProgress* progress = nullptr);

private:
    Connection& connection;
    IndexedTable table;
    bool indexed = false; // the trigger was there and is dropped until finish()
    qint64 last_id = 0;   // the highest id before the new rows
};

// Creates what is missing of the index. A table whose index or triggers are missing (a file of
// an older version, or one another program changed) is indexed again from its rows, so the
// index never disagrees with the table. Throws DatabaseError (a read-only file, for one).
void create_search_index(Connection& connection);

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
