#include "ui/pages/my_snippets_page.h"

MySnippetsPage::MySnippetsPage() = default;
