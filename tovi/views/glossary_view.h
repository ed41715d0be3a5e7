#pragma once

#include "database/records.h"
#include "utils/theme_manager.h"

#include <QString>

// How the glossary page filters and shows a `GlossaryTerm`. An absent text is read as the
// empty text.

// The lower-cased texts that the search looks in, worked out once per term: lower-casing every
// definition again on each keystroke would take most of the keystroke's time.
struct GlossarySearchKeys {
    QString term;
    QString definition;
};

GlossarySearchKeys search_keys_of(const GlossaryTerm& term);

// True when the lower-cased search text is empty or occurs in the term's lower-cased term or
// definition (`keys`); the example is never searched.
bool glossary_term_matches(const GlossarySearchKeys& keys, const QString& lowered_search);

// The detail view: the term as a heading, the definition, and the example in a code box when
// there is one, coloured from `palette`. Record texts go in as they stand, so markup in them is
// markup.
QString glossary_term_html(const GlossaryTerm& term, const Palette& palette);
