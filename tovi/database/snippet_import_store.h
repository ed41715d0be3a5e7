#pragma once

#include "database/search_index.h"
#include "database/session.h"
#include "utils/job_progress.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// A snippet read from an import file: UTF-8 values of the columns of user_snippets after `id`
// (title, language, code, description, created_at), null where the file gives none.
using ImportedSnippet = std::array<std::optional<std::string>, 5>;

struct ImportOutcome {
    size_t imported = 0;
    size_t already_present = 0;
};

// Stores imported snippets in user_snippets in one write transaction, all of them or, on a
// failure, none. A snippet equal in title, language, code and description to a stored one or to
// one added earlier is skipped; null and empty text count as equal. The write lock is taken
// before the stored snippets are read, so no other writer comes in between. The new snippets are
// word-indexed all at once (see BulkIndexing), which is much quicker than a trigger per row. Every
// call throws DatabaseError; the session has then stored nothing. Abandoned before commit(), the
// session's rollback() drops what was written.
class SnippetImportStore {
public:
    // With `progress`, the reading of the stored snippets stops with JobCancelled once the user
    // cancelled.
    explicit SnippetImportStore(Session& session, JobProgress* progress = nullptr);

    // Stages `snippet` unless it is already present; its text must live until write() or commit().
    void add(const ImportedSnippet& snippet);
    // Writes what add() staged inside the transaction, so that its text may go.
    void write();
    ImportOutcome commit();

private:
    // Two independent 64-bit hashes of the four compared fields: duplicates are found without
    // holding the stored snippets' text, and a chance match of 128 bits is far past any real risk.
    struct Key {
        size_t first;
        size_t second;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return key.first; }
    };
    template <typename Values> static Key key_of(const Values& values);

    Session& session;
    JobProgress* progress;
    std::optional<BulkIndexing> indexing;
    std::unordered_set<Key, KeyHash> known;
    ImportOutcome outcome;
};
