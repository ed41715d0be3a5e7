#include "utils/highlighting.h"

// Without the highlighter and the converter the text is shown as it stands, escaped so that
// `#include <stdio.h>` or `a<b` keeps every character.
QString highlight_code(const QString& code, const QString& /*lexer_name*/, const QString& /*style*/)
{
    return QStringLiteral("<pre><code>") + code.toHtmlEscaped() + QStringLiteral("</code></pre>");
}

QString render_markdown(const QString& text, const QString& /*style*/)
{
    return QStringLiteral("<pre>") + text.toHtmlEscaped() + QStringLiteral("</pre>");
}
