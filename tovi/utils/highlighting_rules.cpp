#include "utils/highlighting_rules.h"

#include <algorithm>
#include <cctype>
#include <srchilite/highlighttoken.h>
#include <srchilite/matchingparameters.h>
#include <srchilite/regexhighlightrule.h>
#include <srchilite/regexpreprocessor.h>
#include <string_view>

namespace {

using Position = std::string::const_iterator;

// What an expression may look at before the start of its match.
struct Context {
    bool word = false;            // a word boundary
    bool line = false;            // the start of a line
    bool start_of_search = false; // the start of the search itself
};

// A regular-expression rule that remembers its last search on the line. It keeps its own
// compiled expression, so that the one Source-highlight's rule holds stays empty and no
// expression is compiled twice.
class MemoRule final : public srchilite::RegexHighlightRule {
public:
    MemoRule(const srchilite::ElemNameList& elements, const std::string& text,
             std::shared_ptr<const std::uint64_t> line)
        : srchilite::RegexHighlightRule(std::string()), line(std::move(line))
    {
        for (const std::string& element : elements)
            addElem(element);
        set_expression(text);
    }

    bool tryToMatch(Position start, Position end, srchilite::HighlightToken& token,
                    const srchilite::MatchingParameters& params) override
    {
        const boost::match_flag_type flags =
            params.beginningOfLine ? boost::match_default : boost::match_not_bol;
        const bool remembered =
            remembers && searched_line == *line && searched_end == end &&
            (searched_from < start || (searched_from == start && searched_flags == flags));
        if (remembered && (!found || match[0].first > start)) {
            // No fresh search finds a match before the remembered one, except at its very start
            // if the expression looks at what precedes it.
            if (start != searched_from && start_differs(start, flags) &&
                boost::regex_search(start, end, here, expression, flags | boost::match_continuous))
                return take(start, here, token);
            return found && take(start, match, token);
        }
        searched_line = *line;
        searched_flags = flags;
        searched_from = start;
        searched_end = end;
        found = boost::regex_search(start, end, match, expression, flags);
        return found && take(start, match, token);
    }

    void replaceReferences(const srchilite::ReplacementList& rep) override
    {
        set_expression(srchilite::RegexPreProcessor::replace_references(expression.str(), rep));
    }

    const std::string toString() const override { return expression.str(); }

    srchilite::HighlightRule* clone() override { return new MemoRule(*this); }

private:
    void set_expression(const std::string& text)
    {
        expression.assign(text);
        // "(?<" also starts a named group; such a rule merely loses the shortcut.
        remembers = text.find("(?<") == std::string::npos;
        context = context_of(text);
        searched_line = no_line;
    }

    // What a match of `text` may look at before its start, read conservatively (a caret or
    // an escape inside a class counts too).
    static Context context_of(const std::string& text)
    {
        Context context;
        context.start_of_search =
            text.find("[[:<") != std::string::npos || text.find("[[:>") != std::string::npos;
        bool opens_class = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                ++i;
                context.word |= std::string_view("bB<>").find(text[i]) != std::string_view::npos;
                context.start_of_search |=
                    std::string_view("AG`").find(text[i]) != std::string_view::npos;
                opens_class = false;
                continue;
            }
            // A caret right after an opening bracket negates a class.
            context.line |= text[i] == '^' && !opens_class;
            opens_class = text[i] == '[';
        }
        return context;
    }

    // Whether a search from `start` with `flags` may decide differently at `start` than the
    // remembered one, which began further back and so saw the character before it: a word
    // boundary after a word character (bytes of UTF-8 sequences included), and a caret at the
    // beginning of the line or after a line separator or any control character.
    bool start_differs(Position start, boost::match_flag_type flags) const
    {
        const auto before = static_cast<unsigned char>(start[-1]);
        const bool word = before >= 0x80 || before == '_' || std::isalnum(before);
        const bool line_start =
            (flags & boost::match_not_bol) == 0 || before < 0x20 || before >= 0x7f;
        return context.start_of_search || (context.word && word) || (context.line && line_start);
    }

    // Fills the token as Source-highlight's own rule does for a match found from `start`.
    bool take(Position start, const boost::smatch& found_match,
              srchilite::HighlightToken& token) const
    {
        token.prefix.assign(start, found_match[0].first);
        token.prefixOnlySpaces = std::all_of(token.prefix.begin(), token.prefix.end(),
                                             [](char c) { return c == ' ' || c == '\t'; });
        if (getHasSubexpressions()) {
            for (std::size_t i = 1; i < found_match.size(); ++i)
                token.matchedSubExps.push_back(found_match[i]);
        }
        const srchilite::ElemList& elements = getElemList();
        if (elements.size() > 1) {
            for (std::size_t i = 1; i < found_match.size(); ++i) {
                if (found_match[i].matched)
                    token.addMatched(elements[i - 1], found_match[i]);
            }
        } else {
            token.addMatched(elements[0], found_match[0]);
        }
        return true;
    }

    static constexpr std::uint64_t no_line = UINT64_MAX;

    boost::regex expression;
    bool remembers = false;
    Context context;
    std::shared_ptr<const std::uint64_t> line;
    // The last search: on which line, from where, and what it found.
    std::uint64_t searched_line = no_line;
    boost::match_flag_type searched_flags = boost::match_default;
    Position searched_from;
    Position searched_end;
    bool found = false;
    boost::smatch match;
    boost::smatch here; // kept for its storage
};

} // namespace

srchilite::HighlightRule* MemoRuleFactory::createSimpleRule(const std::string& name,
                                                            const std::string& s)
{
    return new MemoRule({name}, s, line);
}

// The expressions of lists as Source-highlight builds them: alternatives in a group, words
// between word boundaries.
srchilite::HighlightRule* MemoRuleFactory::createWordListRule(const std::string& name,
                                                              const srchilite::WordList& list,
                                                              bool caseSensitive)
{
    return new MemoRule({name}, "\\<" + alternatives(list, caseSensitive) + "\\>", line);
}

srchilite::HighlightRule* MemoRuleFactory::createListRule(const std::string& name,
                                                          const srchilite::WordList& list,
                                                          bool caseSensitive)
{
    return new MemoRule({name}, alternatives(list, caseSensitive), line);
}

srchilite::HighlightRule*
MemoRuleFactory::createCompoundRule(const srchilite::ElemNameList& nameList, const std::string& rep)
{
    return new MemoRule(nameList, rep, line);
}

std::string MemoRuleFactory::alternatives(const srchilite::WordList& list, bool caseSensitive)
{
    std::string joined;
    for (auto word = list.begin(); word != list.end(); ++word)
        joined += (word == list.begin() ? "" : "|") + *word;
    if (!caseSensitive)
        joined = srchilite::RegexPreProcessor::make_nonsensitive(joined);
    return "(?:" + joined + ")";
}
