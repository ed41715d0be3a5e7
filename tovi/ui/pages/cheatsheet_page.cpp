#include "ui/pages/cheatsheet_page.h"

CheatsheetPage::CheatsheetPage() = default;
