/*
 * Finds tutorials by text, language and topic, and turns one into HTML for display. The
 * constructor prepares the searched texts once, so matching() lower-cases only the search text. It
 * returns positions in the vector given at construction, which stay meaningful only while that
 * vector keeps its order.
 */
#include "utils/tutorial_search.h"

#include "utils/highlighting.h"

#include <algorithm>

TutorialSearch::TutorialSearch(const std::vector<LanguageTutorial>& tutorials)
{
    entries.reserve(tutorials.size());
    for (const LanguageTutorial& tutorial : tutorials) {
        const QString topic = tutorial.topic.value_or(QString());
        // Language and topic keep their case for the exact filters in matching(); the lower-cased
        // topic and content serve the text search.
        entries.push_back({tutorial.language.value_or(QString()), topic, topic.toLower(),
                           tutorial.content.value_or(QString()).toLower()});
    }
}

std::vector<size_t> TutorialSearch::matching(const QString& text,
                                             const std::optional<QString>& language,
                                             const std::optional<QString>& topic) const
{
    const QString needle = text.toLower();
    std::vector<size_t> found;
    for (size_t k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        // An absent filter passes every entry, but a present, empty one passes only entries whose
        // own field is empty or absent.
        if ((language && entry.language != *language) || (topic && entry.topic != *topic))
            continue;
        // An empty needle is contained in any text, so an empty search keeps whatever passed the
        // filters.
        if (entry.lower_topic.contains(needle) || entry.lower_content.contains(needle))
            found.push_back(k);
    }
    return found;
}

QString tutorial_html(const LanguageTutorial& tutorial, const Palette& palette)
{
    const QString body =
        render_markdown(tutorial.content.value_or(QString()), palette[PaletteKey::HIGHLIGHT_STYLE]);
    return QStringLiteral("<div style='margin-bottom: 20px;'><h1 style='color:") +
           palette[PaletteKey::HEADING_COLOR] + QStringLiteral("; font-size: 24px; margin: 0;'>") +
           tutorial.language.value_or(QString()) + QStringLiteral(" - ") +
           tutorial.topic.value_or(QString()) + QStringLiteral("</h1></div><div style='color: ") +
           palette[PaletteKey::TEXT_COLOR] + QStringLiteral(";'>") + body +
           QStringLiteral("</div>");
}
