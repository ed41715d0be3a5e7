/*
 * Lower-cases topics and contents once at construction, so that a search only lowers its needle
 * and scans the entries in turn. Results are positions in the vector given to the constructor, and
 * stop fitting it if that vector is reordered.
 */
#include "views/tutorial_search.h"

#include "utils/highlighting.h"

#include <cstring>

namespace {

std::string lower_utf8(const QString& text)
{
    return text.toLower().toStdString();
}

// Substring tests give the same answer on UTF-8 as on UTF-16 for valid text: UTF-8 sequences
// cannot start inside another character's bytes.
bool holds(const std::string& haystack, const std::string& needle)
{
    // An empty needle is found even in an empty haystack, so an empty search text leaves only the
    // filters to decide.
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

} // namespace

TutorialSearch::TutorialSearch(const std::vector<LanguageTutorial>& tutorials)
{
    entries.reserve(tutorials.size());
    for (const LanguageTutorial& tutorial : tutorials) {
        const QString topic = tutorial.topic.value_or(QString());
        entries.push_back({tutorial.language.value_or(QString()), topic, lower_utf8(topic),
                           lower_utf8(tutorial.content.value_or(QString()))});
    }
}

std::vector<size_t> TutorialSearch::matching(const QString& text,
                                             const std::optional<QString>& language,
                                             const std::optional<QString>& topic) const
{
    std::vector<size_t> found;
    // A lone surrogate would become a replacement character in UTF-8 and could match text that was
    // not typed.
    if (!text.isValidUtf16())
        return found;
    const std::string needle = lower_utf8(text);
    for (size_t k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        // Filters compare exactly, case included. An unset one passes every entry, while an empty
        // string passes just those whose field is null or empty.
        if ((language && entry.language != *language) || (topic && entry.topic != *topic))
            continue;
        if (holds(entry.lower_topic, needle) || holds(entry.lower_content, needle))
            found.push_back(k);
    }
    return found;
}

// The palette's colours are written into the markup as inline styles, so after a palette change
// the HTML has to be built again.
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
