#pragma once

#include "utils/job_progress.h"

#include <QByteArray>
#include <QString>

// What each developer tool shows for its input, the box's text as UTF-8 (tool_input below).
// Free of widgets, so that the page can run them on a worker thread. Each returns the result or
// the message the tool shows instead; running out of memory gives "Not enough memory for this
// text" (out_of_memory_message). Once `stop` is cancelled, each throws JobCancelled within a few
// milliseconds, so a worker the user no longer waits for ends at once.
QString formatted_json(const QByteArray& utf8, const JobProgress* stop = nullptr);
QString base64_encoded(const QByteArray& utf8, const JobProgress* stop = nullptr);
QString base64_decoded(const QByteArray& utf8, const JobProgress* stop = nullptr);
enum class Digest { md5, sha256 };
QString digest_of(const QByteArray& utf8, Digest digest, const JobProgress* stop = nullptr);

// The text of a box exactly as typed, as UTF-8, the form every tool works on: `raw` is the
// document's raw text, in which only the breaks between paragraphs (and the frame marks of
// pasted tables) become LF. toPlainText() would also turn no-break spaces into blanks and line
// separators into line feeds. `stop` as above.
QByteArray tool_input(QStringView raw, const JobProgress* stop = nullptr);

QString out_of_memory_message();
