/*
 * Turns each kind of database record into a ViewedCode: its code blocks plus the title, language
 * and origin that a snippet saved from any block will inherit. The builders work on the record
 * alone and share no state. snippet_of later joins those record-wide values with the chosen
 * block's text.
 */
#include "views/viewed_code.h"

#include "utils/highlighting.h"
#include "views/query_snippet_view.h"

namespace {

// An absent value becomes a null QString, so a tutorial with no topic is titled "Python | "
// instead of throwing.
QString text_of(const Text& text)
{
    return text.value_or(QString());
}

QString tutorial_title(const LanguageTutorial& tutorial)
{
    return text_of(tutorial.language) + QStringLiteral(" | ") + text_of(tutorial.topic);
}

} // namespace

SnippetFields ViewedCode::snippet_of(const StoredBlock& block) const
{
    // Title and language come from the record, so snippets made from different blocks of one
    // tutorial differ only in their code.
    return {title, language, block.text, QStringLiteral("From ") + origin};
}

ViewedCode tutorial_code(const LanguageTutorial& tutorial)
{
    return {CodeBlockMap(markdown_code(text_of(tutorial.content)), CodeLayout::preformatted),
            tutorial_title(tutorial), text_of(tutorial.language),
            QStringLiteral("Language Tutorials: ") + tutorial_title(tutorial)};
}

ViewedCode query_snippet_code(const QuerySnippet& snippet)
{
    // One lexer name serves both the block and the new snippet's language.
    const QString lexer = lexer_for_category(snippet.category);
    return {
        CodeBlockMap({whole_block(text_of(snippet.code_example), lexer)}, CodeLayout::preformatted),
        text_of(snippet.description), lexer,
        QStringLiteral("Query Snippets: ") + query_snippet_label(snippet)};
}

ViewedCode glossary_code(const GlossaryTerm& term)
{
    const QString language = QStringLiteral("text");
    return {CodeBlockMap({whole_block(text_of(term.example), language)}, CodeLayout::trailing_box),
            text_of(term.term), language,
            QStringLiteral("Programming Glossary: ") + text_of(term.term)};
}

ViewedCode search_result_code(const SearchResult& result)
{
    if (const auto* tutorial = std::get_if<LanguageTutorial>(&result.record))
        return {CodeBlockMap({fenced_code(text_of(tutorial->content))}, CodeLayout::preformatted),
                tutorial_title(*tutorial), text_of(tutorial->language),
                QStringLiteral("Language Tutorials: ") + tutorial_title(*tutorial)};
    // std::get throws if the variant holds neither a tutorial nor a Snippet.
    const Snippet& snippet = std::get<Snippet>(result.record);
    // Only the block's language is lower-cased; the new snippet keeps the stored spelling, so
    // "Python" gives "python" here and "Python" there.
    return {CodeBlockMap({whole_block(text_of(snippet.code), text_of(snippet.language).toLower())},
                         CodeLayout::preformatted),
            text_of(snippet.title), text_of(snippet.language),
            QStringLiteral("Search: ") + text_of(snippet.title)};
}
