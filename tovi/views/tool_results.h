#pragma once

#include <QByteArray>
#include <QString>

// What each developer tool shows for its input, the box's text as UTF-8 (tool_input below).
// Free of widgets, so that the page can run them on a worker thread. Each returns the result or
// the message the tool shows instead; running out of memory gives "Not enough memory for this
// text" (out_of_memory_message).
QString formatted_json(const QByteArray& utf8);
QString base64_encoded(const QByteArray& utf8);
QString base64_decoded(const QByteArray& utf8);
enum class Digest { md5, sha256 };
QString digest_of(const QByteArray& utf8, Digest digest);

// The text of a box exactly as typed, as UTF-8, the form every tool works on: `raw` is the
// document's raw text, in which only the breaks between paragraphs (and the frame marks of
// pasted tables) become LF. toPlainText() would also turn no-break spaces into blanks and line
// separators into line feeds.
QByteArray tool_input(QString raw);

QString out_of_memory_message();
