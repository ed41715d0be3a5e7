/*
 * Runs the global search over tutorials and snippets and renders a hit as a list row or as an HTML
 * detail view. search_records() moves the fetched records into the variant of SearchResult, whose
 * methods then branch on the alternative held. label() returns plain text, while detail_html()
 * escapes the record's texts but inserts its fragment as ready HTML. search_records() does not
 * call is_searchable(), so a caller that wants short texts kept out has to ask it first.
 */
#include "views/search_result.h"

namespace {

// Record texts are escaped so that a title such as `Vec<T>` or `a && b` shows every character.
QString escaped(const Text& text)
{
    return text.value_or(QString()).toHtmlEscaped();
}

// A snippet's language may be null: its row and heading then leave it out rather than show
// "None" or an empty pair of parentheses.
QString snippet_heading(const Snippet& snippet)
{
    if (!snippet.language)
        return escaped(snippet.title);
    return escaped(snippet.title) + QStringLiteral(" (") + escaped(snippet.language) +
           QStringLiteral(")");
}

} // namespace

const Text& SearchResult::text() const
{
    // get_if gives null when the other alternative is held, which leaves Snippet for the std::get
    // below.
    if (const auto* tutorial = std::get_if<LanguageTutorial>(&record))
        return tutorial->content;
    return std::get<Snippet>(record).code;
}

const Text& SearchResult::language() const
{
    // The return type is spelled out because a lambda would otherwise return a copy, and the
    // caller would get a reference to a destroyed temporary.
    return std::visit([](const auto& item) -> const Text& { return item.language; }, record);
}

QString SearchResult::label() const
{
    if (const auto* tutorial = std::get_if<LanguageTutorial>(&record))
        return tutorial_row_prefix() + tutorial->language.value_or(QString()) +
               QStringLiteral(": ") + tutorial->topic.value_or(QString());
    const Snippet& snippet = std::get<Snippet>(record);
    QString label = snippet_row_prefix();
    // A snippet "Sort" in "Rust" reads "Rust: Sort" after the prefix, and just "Sort" without a
    // language. A tutorial keeps its ": " even when its language is absent.
    if (snippet.language)
        label += *snippet.language + QStringLiteral(": ");
    return label + snippet.title.value_or(QString());
}

QString SearchResult::detail_html(const QString& fragment, const Palette& palette) const
{
    QString heading;
    QString tags;
    if (const auto* tutorial = std::get_if<LanguageTutorial>(&record)) {
        heading = escaped(tutorial->language) + QStringLiteral(": ") + escaped(tutorial->topic);
    } else {
        const Snippet& snippet = std::get<Snippet>(record);
        heading = snippet_heading(snippet);
        // Absent and empty tags both leave `tags` empty, so no bare "Tags:" line appears under the
        // box.
        if (snippet.tags && !snippet.tags->isEmpty())
            tags = QStringLiteral("<p><i style='color:") + palette[PaletteKey::SECONDARY_TEXT] +
                   QStringLiteral("'>Tags: ") + escaped(snippet.tags) + QStringLiteral("</i></p>");
    }
    return QStringLiteral("<h2 style='color:") + palette[PaletteKey::HEADING_COLOR] +
           QStringLiteral("'>") + heading + QStringLiteral("</h2><div style='background-color:") +
           palette[PaletteKey::INPUT_BG] +
           QStringLiteral("; padding:20px; border-radius:8px; border: 1px solid ") +
           palette[PaletteKey::BORDER_COLOR] + QStringLiteral("'>") + fragment +
           QStringLiteral("</div>") + tags;
}

bool is_searchable(QStringView text)
{
    // Three UTF-16 units hold at least two code points; two may be one surrogate pair.
    if (text.size() != 2)
        return text.size() > 2;
    // "ab" passes, while a single emoji stored as a high and a low surrogate is one code point and
    // is refused.
    return !(text[0].isHighSurrogate() && text[1].isLowSurrogate());
}

std::vector<SearchResult> search_records(Session& session, const QString& text)
{
    std::vector<LanguageTutorial> tutorials =
        session.matching<LanguageTutorial>({"language", "topic", "content"}, text);
    std::vector<Snippet> snippets = session.matching<Snippet>({"title", "language", "tags"}, text);
    std::vector<SearchResult> results;
    results.reserve(tutorials.size() + snippets.size());
    // The loops fix the order of the hits, tutorials before snippets. Records are moved out, so
    // the two source vectors must not be read afterwards.
    for (LanguageTutorial& tutorial : tutorials)
        results.push_back({std::move(tutorial)});
    for (Snippet& snippet : snippets)
        results.push_back({std::move(snippet)});
    return results;
}
