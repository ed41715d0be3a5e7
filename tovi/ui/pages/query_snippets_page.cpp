#include "ui/pages/query_snippets_page.h"

QuerySnippetsPage::QuerySnippetsPage() = default;
