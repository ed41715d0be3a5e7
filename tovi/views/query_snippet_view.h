#pragma once

#include "database/records.h"
#include "utils/code_point_order.h"
#include "utils/theme_manager.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How the query snippets page lists, filters and shows a `QuerySnippet`. An absent text is read
// as the empty text everywhere.

// The highlighter's lexer for a snippet category, matched exactly and case-sensitively; any
// other category, the empty and the absent one included, gives the plain-text lexer "text".
QString lexer_for_category(const Text& category);

// The distinct values of one field, absent and empty ones left out, sorted by code point.
QStringList distinct_values(const std::vector<QuerySnippet>& snippets, Text QuerySnippet::*field);

// The list row: category, " | ", description.
QString query_snippet_label(const QuerySnippet& snippet);

// The lower-cased texts that the search looks in, worked out once per snippet: lower-casing
// every description again on each keystroke would take most of the keystroke's time.
struct QuerySnippetSearchKeys {
    QString description;
    QString category;
};

QuerySnippetSearchKeys search_keys_of(const QuerySnippet& snippet);

// True when the lower-cased search text is empty or occurs in the snippet's lower-cased
// description or category (`keys`), and the snippet has the category and function type asked
// for (no value: any).
bool query_snippet_matches(const QuerySnippet& snippet, const QuerySnippetSearchKeys& keys,
                           const QString& lowered_search, const std::optional<QString>& category,
                           const std::optional<QString>& function_type);

// The detail view: a heading, the description and `code_html` (the highlighted code) in a box
// coloured from `palette`. Record texts go in as they stand, so markup in them is markup.
QString query_snippet_html(const QuerySnippet& snippet, const Palette& palette,
                           const QString& code_html);
