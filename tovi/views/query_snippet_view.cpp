/*
 * Stateless helpers that turn query snippets into list rows, filter choices and an HTML detail
 * view. For a search, a caller makes the keys once per snippet with search_keys_of() and hands
 * them back with that same snippet to query_snippet_matches(); nothing here checks that the two
 * belong together. The row, key, filter and detail functions read absent texts through text_of(),
 * so absent and empty compare and print alike.
 */
#include "views/query_snippet_view.h"

#include <algorithm>
#include <utility>

namespace {

// The reference points into `text` or at the static empty string, so it must not be used after
// `text` is gone.
const QString& text_of(const Text& text)
{
    static const QString empty;
    return text ? *text : empty;
}

} // namespace

QString lexer_for_category(const Text& category)
{
    static const std::pair<const char*, const char*> lexers[] = {
        {"SQL", "sql"},           {"Cypher", "cypher"},     {"GraphQL", "graphql"},
        {"MongoDB", "js"},        {"Redis", "redis"},       {"Python", "python"},
        {"Django ORM", "python"}, {"SQLAlchemy", "python"}, {"C# Entity Framework", "csharp"},
        {"Rust", "rust"},         {"Kusto", "kusto"},
    };
    if (category)
        for (const auto& [name, lexer] : lexers)
            if (*category == QLatin1String(name))
                return QString::fromLatin1(lexer);
    return QStringLiteral("text");
}

QStringList distinct_values(const std::vector<QuerySnippet>& snippets, Text QuerySnippet::*field)
{
    QStringList values;
    for (const QuerySnippet& snippet : snippets) {
        const Text& value = snippet.*field;
        if (value && !value->isEmpty())
            values << *value;
    }
    // Duplicates are still in the list here; this call drops them and sorts the rest.
    return distinct_sorted_by_code_point(std::move(values));
}

QString query_snippet_label(const QuerySnippet& snippet)
{
    return text_of(snippet.category) + QStringLiteral(" | ") + text_of(snippet.description);
}

QuerySnippetSearchKeys search_keys_of(const QuerySnippet& snippet)
{
    return {text_of(snippet.description).toLower(), text_of(snippet.category).toLower()};
}

bool query_snippet_matches(const QuerySnippet& snippet, const QuerySnippetSearchKeys& keys,
                           const QString& lowered_search, const std::optional<QString>& category,
                           const std::optional<QString>& function_type)
{
    // No value lets every category through, while a value of "" keeps just the snippets whose
    // category is absent or empty. The function type below works the same way.
    if (category && *category != text_of(snippet.category))
        return false;
    if (function_type && *function_type != text_of(snippet.function_type))
        return false;
    // The keys are lower case, so the search text must be too: "sql" finds the category "SQL", but
    // "SQL" passed as typed would not.
    return lowered_search.isEmpty() || keys.description.contains(lowered_search) ||
           keys.category.contains(lowered_search);
}

QString query_snippet_html(const QuerySnippet& snippet, const Palette& palette,
                           const QString& code_html)
{
    const QString heading = palette[PaletteKey::HEADING_COLOR];
    return QStringLiteral("<h2 style='color:") + heading + QStringLiteral("'>") +
           text_of(snippet.category) + QStringLiteral(" - ") + text_of(snippet.function_type) +
           QStringLiteral("</h2>\n<p><b style='color:") + heading +
           QStringLiteral("'>Description:</b> ") + text_of(snippet.description) +
           QStringLiteral("</p>\n<div style='background-color:") + palette[PaletteKey::INPUT_BG] +
           QStringLiteral("; padding:15px; border-radius:5px; border: 1px solid ") +
           palette[PaletteKey::BORDER_COLOR] + QStringLiteral("'>") + code_html +
           QStringLiteral("</div>");
}
