#include "ui/pages/glossary_page.h"

GlossaryPage::GlossaryPage() = default;
