/*
 * Prepares glossary terms for searching, tests them against a search text and builds the HTML of
 * one term.
 */
#include "views/glossary_view.h"

GlossarySearchKeys search_keys_of(const GlossaryTerm& term)
{
    return {term.term.value_or(QString()).toLower(), term.definition.value_or(QString()).toLower()};
}

// The caller must lower-case the search text first: with the key "network", "net" matches but
// "Net" does not.
bool glossary_term_matches(const GlossarySearchKeys& keys, const QString& lowered_search)
{
    return lowered_search.isEmpty() || keys.term.contains(lowered_search) ||
           keys.definition.contains(lowered_search);
}

QString glossary_term_html(const GlossaryTerm& term, const Palette& palette)
{
    const QString heading = palette[PaletteKey::HEADING_COLOR];
    // The definition's div is closed here, so the example added below inherits neither its text
    // colour nor its 16px size.
    QString html = QStringLiteral("<h2 style='color:") + heading + QStringLiteral("'>") +
                   term.term.value_or(QString()) + QStringLiteral("</h2>\n<div style='color: ") +
                   palette[PaletteKey::TEXT_COLOR] +
                   QStringLiteral("; font-size: 16px; line-height: 1.6;'><p><b>Definition:</b> ") +
                   term.definition.value_or(QString()) + QStringLiteral("</p></div>");
    // A present but empty example counts as absent, which avoids a heading over an empty box; one
    // of only spaces still gets the box.
    if (term.example && !term.example->isEmpty())
        html += QStringLiteral("\n<div style='margin-top: 20px;'><b style='color:") + heading +
                QStringLiteral("'>Example:</b>\n<div style='background-color:") +
                palette[PaletteKey::INPUT_BG] +
                QStringLiteral("; padding:15px; border-radius:5px; border: 1px solid ") +
                palette[PaletteKey::BORDER_COLOR] +
                QStringLiteral("; margin-top: 10px; font-family: monospace;'>") + *term.example +
                QStringLiteral("</div></div>");
    return html;
}
