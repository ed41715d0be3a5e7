/*
 * Exports the user snippets in two phases: all rows are first read into memory as lists of keys
 * and values, then handed to export_to_file(). One JobProgress serves both phases.
 * export_snippets_apart() runs the same path on a private connection and reports a database error
 * after a cancel as JobCancelled.
 */
#include "views/snippet_export.h"

#include <array>

bool has_user_snippets(Session& session)
{
    Statement& statement = session.database().statement("SELECT 1 FROM user_snippets LIMIT 1");
    const bool any = statement.step();
    // The statement is held by reference and outlives this call; without the reset it would be
    // left standing on its row.
    statement.reset();
    return any;
}

std::vector<ExportRecord> read_export_records(Session& session, JobProgress* progress)
{
    const qint64 count = session.count<UserSnippet>();
    // With 1000 snippets the total is 2000, and reading accounts for the first 1000.
    if (progress)
        progress->set_total(2 * static_cast<std::uint64_t>(count)); // reading, then writing
    static constexpr std::array<const char*, 5> columns{"title", "language", "code", "description",
                                                        "created_at"};
    // Index k pairs a key with a column, so both arrays must keep the same order. Being static,
    // the strings share their data with the copies in the records.
    static const std::array<QString, 5> keys{QStringLiteral("title"), QStringLiteral("language"),
                                             QStringLiteral("code"), QStringLiteral("description"),
                                             QStringLiteral("created_at")};
    std::vector<ExportRecord> records;
    records.reserve(static_cast<size_t>(count));
    session.each_row_utf8<UserSnippet>(columns, [&](const auto& values) {
        ExportRecord& record = records.emplace_back();
        record.reserve(columns.size());
        for (size_t k = 0; k < columns.size(); ++k) {
            // A null column stays an absent Text, distinct from an empty string.
            Text value;
            if (values[k])
                value =
                    QString::fromUtf8(values[k]->data(), static_cast<qsizetype>(values[k]->size()));
            record.emplace_back(keys[k], std::move(value));
        }
        // Cancelling is noticed every 256 rows: for 1000 rows at 256, 512 and 768. A table of
        // fewer than 256 rows is read without a check here.
        if (progress && records.size() % 256 == 0) {
            progress->check();
            progress->set_done(records.size());
        }
    });
    return records;
}

bool export_snippets(Session& session, const QString& path, JobProgress* progress)
{
    // A local progress takes the place of a null one, so the calls below need no null test.
    JobProgress uncounted;
    JobProgress& counted = progress ? *progress : uncounted;
    const std::vector<ExportRecord> records = read_export_records(session, &counted);
    return export_to_file(records, path, counted, records.size());
}

bool export_snippets_apart(const QString& database_path, const QString& path, JobProgress& progress)
{
    Connection connection(database_path);
    // Set before the first query, so that even the first wait for a lock ends on a cancel.
    connection.give_up_waiting_on(progress);
    Session session(connection);
    try {
        return export_snippets(session, path, &progress);
    } catch (const DatabaseError&) {
        // A lock given up on because the user cancelled: cancelled, not failed.
        if (progress.cancelled())
            throw JobCancelled();
        throw;
    }
}
