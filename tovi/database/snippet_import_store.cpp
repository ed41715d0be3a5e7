/*
 * Filters duplicates out of an import by hashing, inside one write transaction. The constructor
 * takes the lock, suspends per-row indexing and hashes the stored rows; add() then stages rows
 * whose hash is new, write() may flush them in batches, and commit() flushes the rest, indexes and
 * ends the transaction.
 */
#include "database/snippet_import_store.h"

#include <QHashFunctions>

#include <string_view>

template <typename Values> SnippetImportStore::Key SnippetImportStore::key_of(const Values& values)
{
    // The mask cuts each seed to the width of size_t, so the braces don't narrow where that is 32
    // bits.
    Key key{0x6a09e667f3bcc908ull & ~size_t{0}, 0xbb67ae8584caa73bull & ~size_t{0}};
    for (size_t k = 0; k < 4; ++k) {
        // The length goes in too, so ("ab", "c") and ("a", "bc") differ.
        const std::string_view text = values[k] ? std::string_view(*values[k]) : std::string_view();
        const size_t length = text.size();
        key.first = qHashBits(&length, sizeof length, key.first);
        key.second = qHashBits(&length, sizeof length, key.second);
        key.first = qHashBits(text.data(), text.size(), key.first);
        key.second = qHashBits(text.data(), text.size(), ~key.second);
    }
    return key;
}

SnippetImportStore::SnippetImportStore(Session& session, JobProgress* progress)
    : session(session), progress(progress)
{
    static constexpr std::array<const char*, 4> compared{"title", "language", "code",
                                                         "description"};
    session.begin_write();
    // Needs the transaction opened above, so that a rollback also restores the dropped trigger.
    indexing.emplace(session.database(), IndexedTable::user_snippets);
    size_t read = 0;
    session.each_row_utf8<UserSnippet>(compared, [&](const auto& values) {
        if (progress && ++read % 1024 == 0)
            progress->check();
        known.insert(key_of(values));
    });
}

void SnippetImportStore::add(const ImportedSnippet& snippet)
{
    // The insert both tests and records: with A stored, adding A, B, B gives imported 1,
    // already_present 2.
    if (!known.insert(key_of(snippet)).second) {
        ++outcome.already_present;
        return;
    }
    std::array<std::optional<std::string_view>, 5> values;
    for (size_t k = 0; k < values.size(); ++k)
        if (snippet[k])
            values[k] = *snippet[k];
    session.add_utf8<UserSnippet>(values);
    ++outcome.imported;
}

void SnippetImportStore::write()
{
    session.write_staged();
}

ImportOutcome SnippetImportStore::commit()
{
    // Rows must be in the table before finish() indexes them and restores the trigger.
    session.write_staged();
    indexing->finish();
    session.commit();
    if (progress)
        progress->mark_committed();
    return outcome;
}
