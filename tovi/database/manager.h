#pragma once

#include "database/records.h"
#include "database/session.h"
#include "database/sqlite.h"

#include <QString>

#include <memory>
#include <optional>

// The per-user data root: on Windows APPDATA (the home directory when it is unset), elsewhere
// ~/.local/share.
QString data_root_for(bool windows, const std::optional<QString>& appdata, const QString& home);
// The home directory: the HOME variable, or when it is unset or empty the account's home from
// the password database. Throws when neither names one, rather than putting the data under "/".
QString home_directory_for(const QString& home_variable,
                           const std::optional<QString>& account_home);
// The data root of this process; throws as home_directory_for does.
QString default_data_root();
// The directory "tovi" under a data root; relative to the working directory for an empty root.
QString data_directory_for(const QString& data_root);

// Hands out new, independent sessions on one database.
class SessionFactory {
public:
    explicit SessionFactory(Connection& connection);
    ::Session operator()() const;

private:
    Connection* connection;
};

// Owns the database file: makes the data directory, opens the file, creates missing tables,
// and fills empty reference tables from the seed files.
class DatabaseManager {
public:
    // Throws when the data directory cannot be made or the database cannot be opened or set up.
    explicit DatabaseManager(const QString& db_name = QStringLiteral("tovi.db"));

    ::Session get_session();
    // Fills each empty reference table from its seed file (tutorials also from the fallbacks).
    void seed_initial_data();
    // Empties the three reference tables and seeds them again.
    void reseed_database();

    const QString& database_path() const;

private:
    QString path;
    std::unique_ptr<Connection> connection;

public:
    SessionFactory Session;
};

// Start-up's seeding step: a failure that escapes the seeding is written as "Database error: "
// and its message, and start-up goes on.
void seed_reporting_failure(DatabaseManager& manager);

// The fallback tutorial text for a language and one of the six fallback topics.
QString fallback_tutorial_content(const QString& language, const QString& topic);

// The one process-wide instance, set up by the entry point before anything else.
extern DatabaseManager* db_manager;
