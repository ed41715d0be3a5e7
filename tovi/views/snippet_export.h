#pragma once

#include "database/session.h"
#include "utils/export_utils.h"
#include "utils/job_progress.h"

#include <QString>

#include <vector>

// Whether the table holds any user snippet, found without counting them all.
bool has_user_snippets(Session& session);

// The export records of every user snippet, in id order. Counts the rows read in `progress`
// and stops with JobCancelled once the user cancelled. Throws DatabaseError.
std::vector<ExportRecord> read_export_records(Session& session, JobProgress* progress = nullptr);

// Reads every user snippet and writes them to `path`: JSON for a path ending in ".json"
// (compared case-sensitively), CSV for any other. The progress runs over both halves, reading
// and writing. The result and failures are export_to_json's and export_to_csv's.
bool export_snippets(Session& session, const QString& path, JobProgress* progress = nullptr);

// export_snippets as the window's worker runs it, on a connection of its own to the database at
// `database_path`; another's lock is waited for until `progress` is cancelled.
bool export_snippets_apart(const QString& database_path, const QString& path,
                           JobProgress& progress);
