#pragma once

#include <QString>

#include <optional>
#include <vector>

class QTextDocument;

// A block of code as a record holds it: tabs, no-break spaces, CR LF and trailing blanks as
// stored, never as a view renders them; and the language it is written in (empty for none).
struct StoredBlock {
    QString text;
    QString language;

    bool operator==(const StoredBlock&) const = default;
};

// What one code element of a detail view (a preformatted block, or the glossary's example box)
// shows: a text as the record holds it, and the blocks of code inside it, as ranges of that text.
// A highlighted snippet is one block whole; a Markdown text shown as it stands holds its fenced
// blocks.
struct ShownCode {
    struct Part {
        qsizetype begin;
        qsizetype end;
        QString language;
    };
    QString text;
    std::vector<Part> parts;
};

// Code that is one block whole.
ShownCode whole_block(const QString& text, const QString& language);

// A Markdown text shown as it stands: each fenced block (``` or ~~~, indented by up to three
// blanks) is a part, from its first line of code to the end of its last, without the fences.
// A fence left open runs to the end of the text. Lines end at LF, CR LF or a lone CR.
ShownCode fenced_code(const QString& markdown);

// A text split into its lines once (lines end at LF, CR LF or a lone CR), so that the code of
// every block can be cut out of it without reading the whole text again for each.
class SourceLines {
public:
    struct Line {
        qsizetype begin;
        qsizetype end;
    };

    explicit SourceLines(const QString& source);

    // Lines `first` to `last` (counted from 1) without the last line's break, when they hold
    // what a Markdown parser read from them as `literal` (line breaks made LF, NUL made U+FFFD,
    // a final line break): the block's code as the record stores it. Nothing when they do not,
    // such as for code indented inside a list.
    std::optional<QString> stored_lines(int first, int last, const QString& literal) const;

private:
    QString source;
    std::vector<Line> lines;
};

// How a view lays its code out: as preformatted elements (the HTML of highlight_code and
// render_markdown), or as a box of text on a background that ends the document (the glossary's
// example).
enum class CodeLayout { preformatted, trailing_box };

// Finds the code block at a position of a detail view's document. Built from the code elements
// the view shows, in document order, when the view is filled. The document is read, not trusted:
// when it does not hold exactly one element for each element with text, no position maps to a
// block, rather than one to the wrong block.
class CodeBlockMap {
public:
    CodeBlockMap() = default;
    CodeBlockMap(std::vector<ShownCode> shown, CodeLayout layout);

    // The block whose text is shown at `position` (a cursor position) of `document`; nothing
    // outside code, in an empty block or when the document does not fit the map.
    std::optional<StoredBlock> block_at(const QTextDocument& document, int position) const;
    // The first block with text, for a keyboard user whose cursor is in no block.
    std::optional<StoredBlock> first_block() const;
    bool is_empty() const;

private:
    std::vector<ShownCode> shown;
    CodeLayout layout = CodeLayout::preformatted;
};
