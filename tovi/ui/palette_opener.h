#pragma once

#include "views/palette_search.h"

class MainWindow;

// Opens what a find-anything row stands for as the user would by hand, through the same code:
// a page or tool is shown, an action presses its button, a record is shown on its page as a
// click on its row shows it (the page's filters are reset first when they hide it).
void open_palette_row(MainWindow& window, const PaletteRow& row);
