#include "ui/pages/search_page.h"

SearchPage::SearchPage() = default;
