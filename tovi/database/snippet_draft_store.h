#pragma once

#include "database/session.h"

#include <QString>

#include <optional>

// The one row of snippet_draft. Each call is its own short transaction; all throw DatabaseError
// with nothing changed.

// Replaces whatever draft is stored with `row` (its id is set to 1).
void store_snippet_draft(Session& session, SnippetDraftRow row);
// The stored draft, if any.
std::optional<SnippetDraftRow> stored_snippet_draft(Session& session);
// Deletes the stored draft when `owner` wrote it, or whoever wrote it when `owner` is empty.
// True when a row was deleted.
bool remove_snippet_draft(Session& session, const std::optional<QString>& owner);
