/*
 * Turns a line into UTF-8 with an LF and flushes it to stdout or, prefixed with "tovi: ", to
 * stderr.
 */
#include "utils/console.h"

#include <cstdio>

namespace {

void write_line(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void print_line(const QString& line)
{
    write_line(stdout, line);
}

void print_error(const QString& line)
{
    write_line(stderr, "tovi: " + line);
}
