/*
 * Reads the snippets in one query and fills three parallel lists in one pass, so an index means
 * the same snippet in each and they must be reordered or trimmed together.
 */
#include "views/snippet_list_rows.h"

#include "views/snippet_format.h"

SnippetListRows read_snippet_list_rows(Session& session)
{
    const std::vector<UserSnippet> snippets =
        session.columns_ordered_by<UserSnippet>({"title", "language"}, "created_at", true);
    SnippetListRows rows;
    rows.ids.reserve(snippets.size());
    rows.labels.reserve(static_cast<qsizetype>(snippets.size()));
    rows.lowered_labels.reserve(snippets.size());
    for (const UserSnippet& snippet : snippets) {
        // Dereferenced unchecked: each row must carry its id, though just title and language are
        // asked for by name.
        rows.ids.push_back(*snippet.id);
        rows.labels.append(snippet_label(snippet));
        rows.lowered_labels.push_back(rows.labels.back().toLower());
    }
    return rows;
}
