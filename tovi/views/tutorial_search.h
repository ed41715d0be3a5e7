#pragma once

#include "database/records.h"
#include "utils/code_point_order.h"
#include "utils/theme_manager.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// The tutorials page's search over tutorials read once. Topics and contents are lower-cased
// when the index is built, not on every keystroke, and kept as UTF-8: half the bytes of UTF-16
// to scan, and glibc's memmem finds a needle several times faster than QString::contains.
class TutorialSearch {
public:
    TutorialSearch() = default;
    explicit TutorialSearch(const std::vector<LanguageTutorial>& tutorials);

    // Positions of the tutorials, in their order, whose lower-cased topic or content holds the
    // lower-cased `text` (nothing trimmed; the language is not searched) and whose language and
    // topic equal the filters exactly; an absent filter lets every value through. A text that is
    // not valid UTF-16 (a lone surrogate) names no character sequence, so it matches nothing.
    std::vector<size_t> matching(const QString& text, const std::optional<QString>& language,
                                 const std::optional<QString>& topic) const;

private:
    struct Entry {
        QString language;
        QString topic;
        std::string lower_topic;
        std::string lower_content;
    };
    std::vector<Entry> entries;
};

// The detail view's HTML of a tutorial: its heading, then its content rendered from Markdown
// with the palette's colour scheme. Record texts stand in the heading as they are.
QString tutorial_html(const LanguageTutorial& tutorial, const Palette& palette);
