#pragma once

#include "database/records.h"
#include "utils/code_blocks.h"
#include "views/search_result.h"
#include "views/snippet_form.h"

#include <QString>

// The code blocks a detail view shows for one record, and what a new snippet made from one of
// them takes from that record.
struct ViewedCode {
    CodeBlockMap blocks;
    QString title;    // the new snippet's title
    QString language; // the new snippet's language
    QString origin;   // where the code comes from, such as "Language Tutorials: Python | Basics"

    // A new snippet of `block`: the record's title and language, the block's code as stored,
    // and a description naming where it came from.
    SnippetFields snippet_of(const StoredBlock& block) const;
};

// A tutorial rendered from Markdown: its code blocks, titled "language | topic".
ViewedCode tutorial_code(const LanguageTutorial& tutorial);
// A query snippet: its code example, in its category's lexer, titled by its description.
ViewedCode query_snippet_code(const QuerySnippet& snippet);
// A glossary term: its example, as text, titled by the term.
ViewedCode glossary_code(const GlossaryTerm& term);
// A search hit: a snippet's code, or the fenced blocks of a tutorial shown as Markdown source.
ViewedCode search_result_code(const SearchResult& result);
