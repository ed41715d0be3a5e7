#pragma once

class QTextEdit;

// The font a view draws its code in: its own, or the monospace font a rich-text view gives
// preformatted HTML (the highlighted fragments).
enum class CodeFont { view, preformatted_html };

// Sets the tab stops of `view` to four spaces of its code font, and keeps them so when the font
// changes (the settings page's font size, a style sheet). Qt's default is 80 pixels, which pushes
// tab-indented code far to the right.
void keep_code_tab_stops(QTextEdit* view, CodeFont font);
