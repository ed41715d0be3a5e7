/*
 * Tracks which stored snippet the form edits and writes the form back without silently undoing
 * another copy's change. The id, the row and the baseline are set together: the row is compared
 * with the database before a write, the baseline with the boxes to tell what is unsaved. save()
 * passes the boxes through stored_fields() first, and typed_text() extracts plain text from an
 * editor's document. save() and remove() touch the form's state only after their database work, so
 * an exception leaves it as it was.
 */
#include "views/snippet_form.h"

#include "database/manager.h"
#include "utils/text_codec.h"
#include "utils/text_slices.h"
#include "views/snippet_format.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <chrono>

namespace {

// Two rows stand for the same snippet when they were created at the same moment: a snippet
// stored later under a reused id has another timestamp.
bool same_snippet(const UserSnippet& a, const UserSnippet& b)
{
    return a.id == b.id && a.created_at == b.created_at;
}

// Leaves out the id and creation time, which same_snippet() has compared before this is asked.
bool same_content(const UserSnippet& a, const UserSnippet& b)
{
    return a.title == b.title && a.language == b.language && a.code == b.code &&
           a.description == b.description;
}

// Whether the character at `position` stands for an image or another object; one typed or
// pasted as text has no object format.
bool holds_object(const QTextDocument& document, int position)
{
    // A fragment is a run of characters sharing one format, so the format of the fragment around
    // `position` is that of the character itself.
    const QTextBlock block = document.findBlock(position);
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
        if (fragment.fragment().contains(position))
            return fragment.fragment().charFormat().objectType() != QTextFormat::NoObject;
    return false;
}

// Tells white space that ends a line from spaces and tabs, which stored_code() has to keep where
// they indent the first line.
bool is_line_break(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return true;
    default:
        return false;
    }
}

// Leading blank lines and trailing white space go; indentation is part of the code.
QString stored_code(const QString& code)
{
    // For "\n\n  x = 1\n", `first` stops at 4, the "x"; `line_start` walks back to 2, just after
    // the second break; `end` drops to 9. The result is "  x = 1".
    qsizetype first = 0;
    while (first < code.size() && code.at(first).isSpace())
        ++first;
    // Code of white space alone ends here, and save() then sees it as blank. The loop that lowers
    // `end` relies on this: it needs a visible character to stop at.
    if (first == code.size())
        return {};
    qsizetype line_start = first;
    while (line_start > 0 && !is_line_break(code.at(line_start - 1)))
        --line_start;
    qsizetype end = code.size();
    while (code.at(end - 1).isSpace())
        --end;
    return code.mid(line_start, end - line_start);
}

} // namespace

SnippetFields stored_fields(const SnippetFields& shown)
{
    return {storable_text(shown.title.trimmed()), storable_text(shown.language),
            storable_text(stored_code(shown.code)), storable_text(shown.description)};
}

QString typed_text(const QTextDocument& document, int from, int to)
{
    // toPlainText() would turn no-break spaces into spaces and U+2028 into line feeds. The raw
    // text keeps them, and its indexes are document positions, as holds_object() needs.
    const QString raw = document.toRawText();
    // A negative `to` means up to the end, and one past the end is cut back to it.
    const qsizetype end = to < 0 ? raw.size() : std::min<qsizetype>(to, raw.size());
    QString text;
    text.reserve(end - from);
    for (qsizetype position = from; position < end; ++position) {
        const char16_t ch = raw[position].unicode();
        if (breaks_line(ch)) {
            text += u'\n';
        } else if (ch == QChar::ObjectReplacementCharacter) {
            if (!holds_object(document, static_cast<int>(position)))
                text += raw[position];
        } else {
            text += raw[position];
        }
    }
    return text;
}

std::optional<UserSnippet> SnippetForm::fetch(qint64 id)
{
    ::Session session = db_manager->Session();
    std::optional<UserSnippet> found = session.get<UserSnippet>(id);
    session.close();
    return found;
}

void SnippetForm::loaded(const UserSnippet& stored, const SnippetFields& shown)
{
    current_id = stored.id;
    row = stored;
    // The baseline is what the boxes show, not the row: an editor may change a text on loading,
    // such as "\r\n" into one paragraph break, and comparing with the row would then report
    // unsaved changes at once.
    baseline = shown;
}

void SnippetForm::clear()
{
    current_id.reset();
    row = UserSnippet{};
    baseline = SnippetFields{};
}

bool SnippetForm::is_modified(const SnippetFields& shown) const
{
    return shown != baseline;
}

SnippetForm::SaveResult SnippetForm::save(const SnippetFields& shown, SaveMode mode)
{
    const SnippetFields written = stored_fields(shown);
    UserSnippet record{std::nullopt, written.title,       written.language,
                       written.code, written.description, std::nullopt};
    // Tested on the normalised texts, so a title of spaces alone counts as missing.
    if (record.title->isEmpty() || record.code->isEmpty())
        return SaveResult::missing_fields;
    ::Session session = db_manager->Session();
    // The write lock is held from the read to the commit, so no other copy can change the row
    // in between.
    session.begin_write();
    // A form without an id adds a row in whichever mode; as_new does so even with an id and leaves
    // the old row alone.
    if (current_id && mode != SaveMode::as_new) {
        const std::optional<UserSnippet> stored = session.get<UserSnippet>(*current_id);
        if (!stored || !same_snippet(*stored, row))
            return SaveResult::not_found;
        // overwrite skips just this content test. The identity test above holds for it too, so it
        // cannot write over a different snippet that took the id.
        if (mode == SaveMode::if_unchanged && !same_content(*stored, row))
            return SaveResult::changed_elsewhere;
        record.id = current_id;
        // The creation time is part of the row's identity: a new one would make other copies, and
        // drafts typed for this snippet, take it for another.
        record.created_at = stored->created_at;
        session.update(record);
        session.commit();
    } else {
        record.created_at = snippet_timestamp(std::chrono::system_clock::now());
        session.add(record);
        session.commit();
        // The record was added without an id, so the one the database gave it is read back for
        // later saves to update this row.
        record.id = session.last_insert_id();
    }
    session.close();
    current_id = record.id;
    row = record;
    // The baseline is the normalised text, not what was typed: if " a " is saved as "a" and the
    // box keeps its spaces, is_modified() still returns true.
    baseline = written;
    return SaveResult::saved;
}

bool SnippetForm::remove()
{
    if (!current_id)
        return false;
    ::Session session = db_manager->Session();
    session.begin_write();
    const std::optional<UserSnippet> stored = session.get<UserSnippet>(*current_id);
    const bool removing = stored && same_snippet(*stored, row);
    if (removing) {
        session.remove(*stored);
        session.commit();
    }
    session.close();
    // The form is emptied even when the row was already gone or replaced; the return value alone
    // tells the caller whether anything was deleted.
    clear();
    return removing;
}
