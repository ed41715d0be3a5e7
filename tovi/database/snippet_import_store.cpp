#include "database/snippet_import_store.h"

#include <QHashFunctions>

#include <string_view>
#include <unordered_set>

namespace {

// Two independent 64-bit hashes of the four compared fields: duplicates are found without
// holding the stored snippets' text, and a chance match of 128 bits is far past any real risk.
struct SnippetKey {
    size_t first;
    size_t second;
    bool operator==(const SnippetKey&) const = default;
};

struct SnippetKeyHash {
    size_t operator()(const SnippetKey& key) const { return key.first; }
};

template <typename Values> SnippetKey key_of(const Values& values)
{
    SnippetKey key{0x6a09e667f3bcc908ull & ~size_t{0}, 0xbb67ae8584caa73bull & ~size_t{0}};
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

} // namespace

ImportOutcome store_imported_snippets(Session& session,
                                      const std::vector<ImportedSnippet>& snippets)
{
    static constexpr std::array<const char*, 4> compared{"title", "language", "code",
                                                         "description"};
    session.begin_write();
    std::unordered_set<SnippetKey, SnippetKeyHash> known;
    session.each_row_utf8<UserSnippet>(
        compared, [&known](const auto& values) { known.insert(key_of(values)); });
    ImportOutcome outcome;
    for (const ImportedSnippet& snippet : snippets) {
        if (!known.insert(key_of(snippet)).second) {
            ++outcome.already_present;
            continue;
        }
        std::array<std::optional<std::string_view>, 5> values;
        for (size_t k = 0; k < values.size(); ++k)
            if (snippet[k])
                values[k] = *snippet[k];
        session.add_utf8<UserSnippet>(values);
        ++outcome.imported;
    }
    session.commit();
    return outcome;
}
