#pragma once

#include "database/records.h"
#include "database/session.h"
#include "utils/theme_manager.h"

#include <QString>
#include <QStringView>

#include <variant>
#include <vector>

// The start of a hit's row, kind included: U+1F4C4 for a tutorial, U+2702 U+FE0F for a snippet.
inline QString tutorial_row_prefix()
{
    return QStringLiteral("\U0001F4C4 [Tutorial] ");
}
inline QString snippet_row_prefix()
{
    return QStringLiteral("\u2702\uFE0F [Snippet] ");
}

// One hit of the global search: a detached tutorial or snippet; the alternative held is its kind.
struct SearchResult {
    std::variant<LanguageTutorial, Snippet> record;

    bool is_tutorial() const { return record.index() == 0; }
    // The text shown highlighted: a tutorial's Markdown as it stands, a snippet's code.
    const Text& text() const;
    const Text& language() const;
    // The list row: kind, language and topic or title.
    QString label() const;
    // The detail view's HTML around `fragment`, the highlighted text, in `palette`'s colours.
    QString detail_html(const QString& fragment, const Palette& palette) const;
};

// A search text is searched from two code points on; shorter ones list nothing.
bool is_searchable(QStringView text);

// Every tutorial whose language, topic or content, then every snippet whose title, language or
// tags holds `text`, ASCII letters in either case, "%" and "_" as LIKE wildcards; each group in
// table order.
std::vector<SearchResult> search_records(Session& session, const QString& text);
