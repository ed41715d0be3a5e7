/*
 * Turns a stored snippet's fields into display text, with no state kept between calls.
 */
#include "views/snippet_format.h"

#include <ctime>

QString snippet_timestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps micros within 0 to 999999 before 1970 too: -0.25 s
    // gives second -1 and 750000.
    const auto seconds = floor<std::chrono::seconds>(when);
    const auto micros = duration_cast<microseconds>(when - seconds).count();
    const std::time_t time = system_clock::to_time_t(seconds);
    std::tm local{};
#ifdef Q_OS_WIN
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    QString text =
        QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                          local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // "14:07:09" is a prefix of "14:07:09.000120", so the whole second still sorts first.
    if (micros != 0)
        text += QString::asprintf(".%06lld", static_cast<long long>(micros));
    return text;
}

QString snippet_label(const UserSnippet& snippet)
{
    return snippet.title.value_or(QString()) + QLatin1String(" (") +
           snippet.language.value_or(QString()) + u')';
}
