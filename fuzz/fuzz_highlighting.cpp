// The highlighting adapters on any text: every lexer name the pages pass and both colour schemes
// give a fragment without failing, and the Markdown converter renders the same text, both within
// a time limit: a language definition whose regular expressions backtrack, or a line that costs
// the square of its length, would freeze the window on a click.
//
// Input: the first byte picks the lexer name, the second the scheme, the rest is the text.

#include "utils/highlighting.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

// The query snippets page's lexers, the search page's lower-cased languages of the shipped
// tutorials, the plain lexer, an empty name and one nobody knows.
constexpr std::array lexer_names{
    "sql",    "cypher",     "graphql", "js",    "redis",
    "python", "csharp",     "rust",    "kusto", "bash",
    "c",      "git",        "go",      "html",  "javascript",
    "julia",  "kotlin",     "php",     "ruby",  "scala",
    "swift",  "typescript", "text",    "",      "no-such-language",
};

// Processor time, so that a busy machine does not count: both calls on a text of up to 10 KB
// (-max_len) take no more than this here, under the sanitizers, which run about half as fast as
// the program itself.
constexpr double limit_seconds = 2.0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QString lexer = QString::fromLatin1(lexer_names[data[0] % lexer_names.size()]);
    const QString style = data[1] % 2 ? QStringLiteral("friendly") : QStringLiteral("monokai");
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const std::clock_t start = std::clock();
    highlight_code(text, lexer, style);
    render_markdown(text, style);
    if (double(std::clock() - start) / CLOCKS_PER_SEC > limit_seconds)
        std::abort();
    return 0;
}
