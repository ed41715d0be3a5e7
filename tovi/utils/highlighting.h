#pragma once

#include <QString>

// Adapters from record text to the HTML fragments the detail views show. Every colour stands in
// an inline style attribute, so a fragment needs no style sheet. Each call builds what it needs
// and keeps nothing.

// Source code as a preformatted fragment coloured by the lexer `lexer_name` in the colour scheme
// `style` ("monokai" or "friendly"); an unknown or empty lexer name colours nothing. Throws for a
// scheme the highlighter does not know.
QString highlight_code(const QString& code, const QString& lexer_name,
                       const QString& style = QStringLiteral("monokai"));

// Markdown (fenced code blocks and pipe tables) as HTML, code blocks coloured as highlight_code
// colours them.
QString render_markdown(const QString& text, const QString& style);
