#pragma once

#include "database/records.h"

#include <QString>

#include <optional>

class QTextDocument;

// What the form's four boxes hold, exactly as typed.
struct SnippetFields {
    QString title;
    QString language;
    QString code;
    QString description;

    bool operator==(const SnippetFields&) const = default;
};

// The text of a form's editor as the user sees it, or of its positions `from` to `to`: breaks
// between paragraphs and the edges of pasted tables become line feeds and pasted images are left
// out, while every typed character, no-break spaces and U+2028 included, stays as it is.
QString typed_text(const QTextDocument& document, int from = 0, int to = -1);

// The fields as they are stored: the title trimmed; the code without its leading blank lines and
// trailing white space, its first line keeping its indentation; the language and description as
// typed; and in all four each lone surrogate as U+FFFD, as UTF-8 cannot hold one.
SnippetFields stored_fields(const SnippetFields& shown);

// The My Snippets form apart from its widgets: which snippet it edits, what it showed when it
// was last loaded or saved, and the stored row it stands for. Another running copy of the
// program may change, delete or replace that row (ids are reused), so every write first checks,
// inside its write transaction, that the row is still the one the form was loaded from.
class SnippetForm {
public:
    enum class SaveMode {
        if_unchanged, // update only a row that still holds what the form loaded
        overwrite,    // update the row whatever another copy wrote into it
        as_new,       // store the form as a new snippet
    };
    enum class SaveResult {
        saved,             // exactly one row written; the form now edits it
        missing_fields,    // the title or the code is blank; nothing read or written
        not_found,         // the row is gone, or another snippet now has its id
        changed_elsewhere, // the row was changed since the form loaded it
    };

    // The stored snippet the form edits; empty for one that has not been saved yet.
    const std::optional<qint64>& id() const { return current_id; }
    // What the boxes held when the form was last loaded, or what was stored when it was last
    // saved: comparing the boxes with it tells what is unsaved.
    const SnippetFields& fields() const { return baseline; }
    // The stored row the form edits, as it was read or written last; empty for a new snippet.
    const UserSnippet& snippet() const { return row; }
    // When the snippet the form edits was created; empty for a new one.
    const Text& created_at() const { return row.created_at; }
    // The row with this id, or nothing. Throws DatabaseError; the form's state stays as it was.
    static std::optional<UserSnippet> fetch(qint64 id);
    // Makes `row` the snippet the form edits, `shown` being what the boxes hold after loading it.
    void loaded(const UserSnippet& row, const SnippetFields& shown);
    // Makes the form a new, empty snippet.
    void clear();
    // Whether the boxes differ from what was last loaded or saved; a new snippet with any text
    // counts.
    bool is_modified(const SnippetFields& shown) const;
    // Stores stored_fields(shown) in one write transaction. Throws DatabaseError with
    // nothing written and the form's state unchanged.
    SaveResult save(const SnippetFields& shown, SaveMode mode = SaveMode::if_unchanged);
    // Deletes the snippet the form edits unless another snippet has taken its id; the form
    // becomes a new, empty one. False when there was nothing to delete. Throws DatabaseError
    // with nothing deleted and the form's state unchanged.
    bool remove();

private:
    std::optional<qint64> current_id;
    // The row as it was read or written last; compared with the stored one before every write.
    UserSnippet row;
    SnippetFields baseline;
};
