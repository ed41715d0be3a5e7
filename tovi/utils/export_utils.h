#pragma once

#include "database/records.h"
#include "utils/job_progress.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// One exported snippet: field names with their values (null for SQL NULL), in order.
using ExportRecord = std::vector<std::pair<QString, Text>>;

// One export record per snippet, in the order given, with the keys title, language, code,
// description and created_at. The id is not exported.
std::vector<ExportRecord> export_records(const std::vector<UserSnippet>& snippets);

// The records as CSV in the system's default text encoding: a header row of the first record's
// keys, then one row per record in header order (an empty field for null or a missing key).
// A field is quoted only when it holds a comma, a quotation mark, CR or LF; inner quotation
// marks are doubled. Every row ends with CR LF; there is no byte-order mark. Throws
// std::runtime_error for a key outside the header or a character the encoding cannot represent.
QByteArray csv_text(const std::vector<ExportRecord>& records);

// Write `records` to `path`, replacing the file only when the whole export reached the disk: a
// failure leaves an existing file as it was and no partial file behind. A failure is written to
// standard output and gives false. The JSON file is an array of objects in the program's JSON
// layout with the platform's line ending and no line break after the closing bracket.
bool export_to_json(const std::vector<ExportRecord>& records, const QString& path);
// False for an empty sequence too, without touching the file.
bool export_to_csv(const std::vector<ExportRecord>& records, const QString& path);

// The export as the Export button makes it: JSON for a path ending in ".json" (compared
// case-sensitively), CSV for any other. Each record written is counted in `progress` on from
// `progress_from`; once the user cancelled, the writing stops with JobCancelled, prints nothing,
// leaves no file and an existing one as it was.
bool export_to_file(const std::vector<ExportRecord>& records, const QString& path,
                    JobProgress& progress, std::uint64_t progress_from = 0);
