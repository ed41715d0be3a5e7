#pragma once

#include "database/snippet_import_store.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that cannot be imported. The message says why and, for a fault in the text, where:
// "Line 42: ..." or "Record 17: ...".
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files above this size are refused before they are read: the import holds the whole file and
// its snippets in memory.
inline constexpr qint64 import_size_limit = qint64{512} << 20;

// The bytes of a readable, non-empty regular file within the size limit. Throws ImportError for
// a missing file, a folder or other non-file, no permission, an empty or too large file, and a
// file that changed while it was read.
QByteArray read_import_bytes(const QString& path);

// True for a creation time in the form the program stores: "2024-03-05T14:07:09" with an
// optional fraction of six digits that are not all zero, naming a real date and time.
bool is_snippet_timestamp(std::string_view text);

// Hands on one snippet read from a file, with the offset in the text just past it.
using SnippetSink = std::function<void(ImportedSnippet&&, size_t end)>;

// Reads the snippets of an export in JSON (an array of objects; `id` and unknown keys ignored, a
// missing key null) or CSV (a header naming the columns in any order), handing each to `sink` as
// soon as it is read and checked. Every snippet needs a title and code that are not blank; every
// value must be text (or null) in valid UTF-8 without NUL characters. A created_at that is not in
// the stored form becomes `import_time`; a missing one stays missing. Throws ImportError naming
// the first fault, after the snippets before it were handed on.
void read_snippet_json(std::string_view text, const std::string& import_time,
                       const SnippetSink& sink);
void read_snippet_csv(std::string_view text, const std::string& import_time,
                      const SnippetSink& sink);

// The same, all snippets at once.
std::vector<ImportedSnippet> parse_snippet_json(std::string_view text,
                                                const std::string& import_time);
std::vector<ImportedSnippet> parse_snippet_csv(std::string_view text,
                                               const std::string& import_time);

// Reads the file at `path`, as JSON when its name ends with ".json" (compared case-sensitively,
// as the export chose the format) and as CSV otherwise, checks every snippet, then stores them
// all in one transaction, skipping those already present. Nothing is stored when anything
// fails: ImportError for the file, DatabaseError for the database, and JobCancelled once the
// user cancelled through `progress`, which counts the bytes of the file read so far.
ImportOutcome import_snippet_file(Session& session, const QString& path, const QString& import_time,
                                  JobProgress* progress = nullptr);

// import_snippet_file as the window's worker runs it: on a connection of its own to the database
// at `database_path`, which the window's connection goes on reading meanwhile. The changes wait
// in memory until the commit instead of locking readers out of the file part-way; another's lock
// is waited for until `progress` is cancelled. After the commit, `then` may read on the same
// connection, whose cache holds what was just written.
ImportOutcome import_snippet_file_apart(const QString& database_path, const QString& path,
                                        const QString& import_time, JobProgress& progress,
                                        const std::function<void(Session&)>& then = {});

// "Imported 120 snippets (3 already present)."
QString import_summary(const ImportOutcome& outcome);
