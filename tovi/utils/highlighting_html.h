#pragma once

#include "utils/highlighting_rules.h"

#include <srchilite/formatterfactory.h>
#include <srchilite/formattermanager.h>
#include <srchilite/langdefmanager.h>
#include <string>

// Writes code as an HTML fragment in one colour scheme: a preformatted block on the scheme's
// background, one span per token whose colour and font attributes stand in its style attribute,
// and the code's markup characters escaped. A writer lives for one adapter call and reads each
// language definition it is asked for once.
class HtmlFragmentWriter final : private srchilite::FormatterFactory {
public:
    // Reads the colour scheme `style_file` from `folder`, the program's definitions folder.
    HtmlFragmentWriter(const std::string& folder, const std::string& style_file);

    // UTF-8 `code` coloured by the language definition `language_file`. Lines end at LF, CR LF or
    // a lone CR, and are broken by LF in the fragment.
    std::string write(const std::string& code, const std::string& language_file);

private:
    bool createFormatter(const std::string& key, const std::string& color,
                         const std::string& bgcolor,
                         srchilite::StyleConstantsPtr styleconstants) override;

    std::string folder;
    std::string html;
    std::string background;
    srchilite::FormatterManager formatters;
    MemoRuleFactory rules;
    srchilite::LangDefManager lexers{&rules};
};
