#pragma once

#include <cstdint>
#include <memory>
#include <srchilite/regexrulefactory.h>

// Source-highlight's regular-expression rules, made so that each rule remembers where its
// expression next matches on the current line.
//
// Source-highlight looks for the next token by searching every rule of the current state from
// the current position, and keeps the earliest match; after each token it searches every rule
// again. A rule that matched further on, or not at all, is thus searched over the same text once
// per token, which makes most of the highlighter's time. A rule made here keeps its last search
// on the line and answers from it while the position has not passed the remembered match, after
// one anchored attempt at the new position (the only place where a fresh search can differ: a
// search treats its start as the start of the text for `\<`, `\b`, `^` and the like). Rules with
// a look-behind, which may see text before a fresh search's start, always search afresh.
//
// The tokens are the ones Source-highlight's own rules give (the tests compare both); only the
// token's suffix, which the highlighter never reads, is left empty.
class MemoRuleFactory : public srchilite::RegexRuleFactory {
public:
    // Must be called before each line is highlighted: what the rules remember is about one line.
    void start_line() { ++*line; }

    srchilite::HighlightRule* createSimpleRule(const std::string& name,
                                               const std::string& s) override;
    srchilite::HighlightRule* createWordListRule(const std::string& name,
                                                 const srchilite::WordList& list,
                                                 bool caseSensitive = true) override;
    srchilite::HighlightRule* createListRule(const std::string& name,
                                             const srchilite::WordList& list,
                                             bool caseSensitive = true) override;
    srchilite::HighlightRule* createCompoundRule(const srchilite::ElemNameList& nameList,
                                                 const std::string& rep) override;

private:
    static std::string alternatives(const srchilite::WordList& list, bool caseSensitive);

    std::shared_ptr<std::uint64_t> line = std::make_shared<std::uint64_t>(0);
};
