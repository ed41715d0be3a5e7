#pragma once

#include "database/records.h"

#include <QString>

#include <chrono>

// The creation timestamp of a user snippet: local wall-clock time as ISO 8601 text,
// "2024-03-05T14:07:09.000120", with the fraction left out when the microseconds are zero.
// Texts in this form sort by time.
QString snippet_timestamp(std::chrono::system_clock::time_point when);

// The list label of a user snippet: "Quick sort (C)"; a null field reads as empty text.
QString snippet_label(const UserSnippet& snippet);
