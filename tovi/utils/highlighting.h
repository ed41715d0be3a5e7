#pragma once

#include "utils/code_blocks.h"

#include <QString>

#include <vector>

// Source-highlight searches every rule of a language from every token of a line to the line's
// end, so its time grows with the square of each line's length, and each token costs about as
// much as searching 64 characters: a line of n characters costs n × (n + 64). The rules for
// names and numbers of some languages (C, C#, Scala) also take time with the square of a word's
// length, so a word of w letters, digits, underscores or dots costs 4 × w² more when w is over 16.
// A text that costs more than the budget in all, or that holds a line longer than the cap, is shown
// uncoloured, so a click never freezes the window. The longest shipped tutorial costs under a
// sixth of the budget.
inline constexpr qint64 highlight_budget = 3'000'000;
inline constexpr qsizetype long_word = 16;
inline constexpr qint64 long_word_weight = 4;
inline constexpr qsizetype max_highlighted_line = 1000;

// What highlighting `code` costs against the budget; more than the budget when a line is longer
// than the cap.
qint64 highlight_cost(const QString& code);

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

// The code elements of render_markdown's HTML, in document order: each block it shows as code
// (fenced and indented code blocks, and raw HTML blocks, which it shows as HTML source) with its
// text as `markdown` holds it. Without the converter the whole text is one element, whose parts
// are its fenced blocks.
std::vector<ShownCode> markdown_code(const QString& markdown);
