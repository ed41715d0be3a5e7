/*
 * Converts an unsaved form to and from its database row and finds the snippet it was typed for.
 * Each method that touches the draft row opens its own session with a short lock wait. keep() and
 * forget() use the owner id made at construction, while the static stored() and discard() take the
 * row whoever wrote it.
 */
#include "views/snippet_draft.h"

#include "database/manager.h"
#include "database/snippet_draft_store.h"

#include <QUuid>

namespace {

// Long enough for another copy's short write to end, short enough not to be felt while typing.
constexpr int draft_lock_wait_ms = 30;

::Session draft_session()
{
    ::Session session = db_manager->Session();
    session.set_lock_wait(draft_lock_wait_ms);
    return session;
}

} // namespace

// The id is new for each store, so a draft left by an earlier run has another owner: forget() does
// not delete it until keep() has put this store's own draft in its place.
SnippetDraftStore::SnippetDraftStore() : owner(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

void SnippetDraftStore::keep(const SnippetDraft& draft)
{
    const SnippetFields& fields = draft.fields;
    // The snippet id is stored as text, 42 as "42", and stays absent for a snippet never saved.
    SnippetDraftRow row{std::nullopt,
                        owner,
                        draft.snippet_id ? Text(QString::number(*draft.snippet_id)) : Text(),
                        draft.snippet_created_at,
                        fields.title,
                        fields.language,
                        fields.code,
                        fields.description};
    ::Session session = draft_session();
    store_snippet_draft(session, std::move(row));
}

std::optional<SnippetDraft> SnippetDraftStore::stored()
{
    ::Session session = draft_session();
    const std::optional<SnippetDraftRow> row = stored_snippet_draft(session);
    session.close();
    if (!row)
        return std::nullopt;
    SnippetDraft draft{
        std::nullopt, row->snippet_created_at,
        SnippetFields{row->title.value_or(QString()), row->language.value_or(QString()),
                      row->code.value_or(QString()), row->description.value_or(QString())}};
    // Absent, empty or non-numeric text clears the flag, and the draft then counts as one for a
    // snippet never saved instead of pointing at id 0.
    bool is_number = false;
    const qint64 id = row->snippet_id.value_or(QString()).toLongLong(&is_number);
    if (is_number)
        draft.snippet_id = id;
    return draft;
}

void SnippetDraftStore::forget()
{
    ::Session session = draft_session();
    remove_snippet_draft(session, owner);
}

void SnippetDraftStore::discard()
{
    ::Session session = draft_session();
    remove_snippet_draft(session, std::nullopt);
}

std::optional<UserSnippet> SnippetDraftStore::snippet_of(const SnippetDraft& draft)
{
    if (!draft.snippet_id)
        return std::nullopt;
    std::optional<UserSnippet> snippet = SnippetForm::fetch(*draft.snippet_id);
    // An id alone does not prove identity, since ids are reused; a differing creation time means
    // another snippet now sits there.
    if (snippet && snippet->created_at != draft.snippet_created_at)
        return std::nullopt;
    return snippet;
}
