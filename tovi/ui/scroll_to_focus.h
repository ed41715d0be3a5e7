#pragma once

class QScrollArea;

// Scrolls `area` to each of its widgets that takes the keyboard focus, however the focus got
// there (Tab, Shift+Tab from outside the area, arrow keys), so the focused widget is never
// hidden below the visible part.
void scroll_to_focus(QScrollArea* area);
