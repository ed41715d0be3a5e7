#pragma once

#include "database/session.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A snippet read from an import file: UTF-8 values of the columns of user_snippets after `id`
// (title, language, code, description, created_at), null where the file gives none.
using ImportedSnippet = std::array<std::optional<std::string>, 5>;

struct ImportOutcome {
    size_t imported = 0;
    size_t already_present = 0;
};

// Stores `snippets` in user_snippets in one write transaction, all of them or, on a failure,
// none. A snippet equal in title, language, code and description to a stored one or to an
// earlier one of `snippets` is skipped; null and empty text count as equal. The write lock is
// taken before the stored snippets are read, so no other writer comes in between. Throws
// DatabaseError; the session has then stored nothing.
ImportOutcome store_imported_snippets(Session& session,
                                      const std::vector<ImportedSnippet>& snippets);
