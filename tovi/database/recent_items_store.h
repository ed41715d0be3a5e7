#pragma once

#include "database/sqlite.h"

#include <QString>

#include <vector>

// The items the user opened last from the find-anything box, kept in the database file.
struct RecentItem {
    QString kind; // the kind's stable name ("page", "tutorial", ...)
    QString key;  // what names the item within its kind: a page index, a record id
};

inline constexpr int recent_items_kept = 20;

// Creates the table when it is missing. Throws DatabaseError (a read-only file, for one).
void create_recent_items(Connection& connection);
// Newest first, at most recent_items_kept. Throws DatabaseError.
std::vector<RecentItem> read_recent_items(Connection& connection);
// Puts `item` first and forgets the oldest beyond recent_items_kept. Throws DatabaseError.
void remember_opened(Connection& connection, const RecentItem& item);
