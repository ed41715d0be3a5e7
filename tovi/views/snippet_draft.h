#pragma once

#include "views/snippet_form.h"

#include <QString>

#include <optional>

// An unsaved form: the snippet it was typed for and its four boxes exactly as typed.
struct SnippetDraft {
    std::optional<qint64> snippet_id; // empty for a snippet never saved
    Text snippet_created_at;
    SnippetFields fields;

    bool operator==(const SnippetDraft&) const = default;
};

// Keeps one running program's unsaved form in the database, so that it outlives the program.
// The database holds one draft: two running copies that both type share it and the last writer
// wins, but a copy deletes only a draft it wrote itself, unless the user discards it. Every
// call waits only briefly for another process's lock, so it never stalls typing, and throws
// DatabaseError with nothing changed.
class SnippetDraftStore {
public:
    SnippetDraftStore();

    // Stores `draft` as this program's, in place of any stored draft.
    void keep(const SnippetDraft& draft);
    // The stored draft, whoever wrote it.
    static std::optional<SnippetDraft> stored();
    // Deletes the stored draft if this program wrote it.
    void forget();
    // Deletes the stored draft, whoever wrote it.
    static void discard();
    // The stored snippet the draft was typed for, if it is still there: not deleted, nor
    // replaced by another snippet under the same id.
    static std::optional<UserSnippet> snippet_of(const SnippetDraft& draft);

private:
    QString owner;
};
