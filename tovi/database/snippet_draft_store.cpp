#include "database/snippet_draft_store.h"

namespace {

constexpr qint64 draft_row_id = 1;

} // namespace

void store_snippet_draft(Session& session, SnippetDraftRow row)
{
    row.id = draft_row_id;
    session.begin_write();
    session.remove_all<SnippetDraftRow>();
    session.add(std::move(row));
    session.commit();
}

std::optional<SnippetDraftRow> stored_snippet_draft(Session& session)
{
    return session.get<SnippetDraftRow>(draft_row_id);
}

bool remove_snippet_draft(Session& session, const std::optional<QString>& owner)
{
    // The check and the delete share the write lock, so another copy's newer draft is never
    // deleted in between.
    session.begin_write();
    const std::optional<SnippetDraftRow> stored = session.get<SnippetDraftRow>(draft_row_id);
    const bool removing = stored && (!owner || stored->owner == owner);
    if (removing)
        session.remove(*stored);
    session.commit();
    return removing;
}
