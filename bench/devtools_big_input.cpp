// One big input through the developer tools page as a user gives it: the page shown (offscreen),
// the text put on the clipboard and pasted into the box (QTextEdit::paste), then the button
// clicked. Prints, as one line of numbers: processor seconds from the paste to the box's first
// paint; seconds from the click to the result's first paint; the longest the window's thread
// worked in one turn of the event loop from the click until the result was in and laid out (its
// own processor time, so that waiting for a worker does not count); the peak memory the click
// and that layout added, in MiB; whether the end of the result could be scrolled to (1 or 0); and
// seconds from the click until the whole result was in.
//
//   tovi_devtools_big_input format|format-small|encode|decode|type|cancel|close <megabytes>
//
// The JSON is minified, one line: records of the kind an API returns ("format"), or many small
// values ("format-small"), which print as three times the lines; Encode takes the records as text;
// Decode takes their Base64, one line; "type" presses a letter key at the end of the pasted line
// instead of clicking a button. "cancel" formats the small values and clicks Cancel once half of
// the result is in; its figures are then the seconds from Cancel until the page was idle again
// (last) and the memory the process still held above what it held before Format (peak), once
// freed memory went back to the system. "close" formats the small values and closes the page
// while the worker computes, as quitting does; its last figure is the seconds from the close
// until the worker had ended (quitting waits for it).
#include "process_figures.h"
#include "ui/pages/devtools_page.h"
#include "utils/base64.h"
#include "utils/large_allocations.h"
#include "views/long_line_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

double seconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

double cpu_seconds()
{
    return seconds(CLOCK_PROCESS_CPUTIME_ID);
}

double wall_seconds()
{
    return seconds(CLOCK_MONOTONIC);
}

// The window's thread alone.
double thread_seconds()
{
    return seconds(CLOCK_THREAD_CPUTIME_ID);
}

// Many small values on one line: about 220,000 lines printed per megabyte.
QString small_values_json(double megabytes)
{
    QString json = QStringLiteral("[");
    const auto target = static_cast<qsizetype>(megabytes * 1e6);
    for (int id = 1; json.size() < target; ++id)
        json +=
            QStringLiteral("{\"id\":%1,\"name\":\"user %1\",\"tags\":[\"a\",\"b\"],\"score\":1.5},")
                .arg(id);
    json.back() = u']';
    return json;
}

// Minified records of the kind an API returns, on one line.
QString minified_json(double megabytes)
{
    const QString record = QStringLiteral(
        "{\"id\":1234,\"guid\":\"3141592653-5897932384\",\"active\":true,\"balance\":9021.37,"
        "\"name\":\"Jos\u00e9 Garc\u00eda\",\"tags\":[\"alpha\",\"beta\"],\"notes\":\"Line one\\n"
        "Line two \\\"quoted\\\"\",\"location\":{\"lat\":59.913868,\"lon\":10.752245},"
        "\"parent\":null},");
    const auto count = static_cast<qsizetype>(megabytes * 1e6 / static_cast<double>(record.size()));
    return QLatin1Char('[') + record.repeated(count) + QStringLiteral("null]");
}

double seconds_until_painted(QTextEdit* box, double begin, double (*clock)() = cpu_seconds)
{
    PaintWatch watch;
    box->viewport()->installEventFilter(&watch);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    box->viewport()->removeEventFilter(&watch);
    return clock() - begin;
}

// Runs the event loop while Qt lays out the rest in the background, until the last paragraph
// is laid out and the scroll range has then not changed for half a second, and returns the
// longest single turn. Asking the document for its size would lay out all of it at once.
double longest_turn(QTextEdit* box)
{
    QTimer tick; // wakes the loop when nothing else does
    tick.start(20);
    double longest = 0;
    int range = -1;
    for (int idle = 0; idle < 25;) {
        const double begin = thread_seconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = std::max(longest, thread_seconds() - begin);
        const int now = box->verticalScrollBar()->maximum();
        // Our layout of a long paragraph lays out all of it at once and leaves Qt's empty.
        const bool laid_out = box->document()->lastBlock().layout()->lineCount() > 0 ||
                              dynamic_cast<LongLineLayout*>(box->document()->documentLayout());
        idle = laid_out && now == range ? idle + 1 : 0;
        range = now;
    }
    return longest;
}

// Scrolls to the end and tells whether the text's last character is then in view: the text shown
// at the bottom right of the box is its end.
bool end_shown(QTextEdit* box)
{
    QScrollBar* bar = box->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QPoint bottom_right = box->viewport()->rect().bottomRight();
    return box->cursorForPosition(bottom_right).position() == box->document()->characterCount() - 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string job = argv[1];
    const double megabytes = std::atof(argv[2]);
    QApplication app(argc, argv);
    map_large_allocations(); // as the program does
    auto owned = std::make_unique<DevToolsPage>();
    DevToolsPage& page = *owned;
    page.resize(1000, 700);
    const bool format = job.starts_with("format") || job == "cancel" || job == "close";
    page.tabs->setCurrentIndex(format ? 1 : 0);
    page.show();
    QCoreApplication::processEvents();
    QTextEdit* box = format ? page.json_io : page.b64_input;
    QTextEdit* output = format ? page.json_io : job == "type" ? page.b64_input : page.b64_output;

    QString input = job == "format-small" || job == "cancel" || job == "close"
                        ? small_values_json(megabytes)
                        : minified_json(megabytes);
    if (job == "decode")
        input = QString::fromStdString(encode_base64(input.toStdString()));
    QApplication::clipboard()->setText(input);
    input.clear();
    double begin = cpu_seconds();
    box->paste();
    const double paste = seconds_until_painted(box, begin);
    longest_turn(box);

    std::ofstream("/proc/self/clear_refs") << "5"; // restarts the peak resident set
    const double before = status_kib("VmRSS:") / 1024;
    bool ended = false;
    double end = 0;
    QObject::connect(&page, &DevToolsPage::work_ended, [&] {
        ended = true;
        end = wall_seconds();
    });
    begin = wall_seconds();
    const double click_turn = thread_seconds();
    if (format)
        page.format_json();
    else if (job == "encode")
        page.base64_encode();
    else if (job == "decode")
        page.base64_decode();
    else {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(box, &key);
    }
    double blocked = thread_seconds() - click_turn;
    if (job == "close") {
        // A small text is worked at once; a large one is read first, then handed to the worker.
        while (page.busy(page.tabs->currentIndex()) &&
               QThreadPool::globalInstance()->activeThreadCount() == 0)
            QCoreApplication::processEvents();
        begin = wall_seconds();
        owned.reset();
        QThreadPool::globalInstance()->waitForDone();
        std::printf("%.3f %.3f %.3f %.1f %d %.3f\n", paste, 0.0, 0.0, 0.0, 1,
                    wall_seconds() - begin);
        return 0;
    }
    const double click = seconds_until_painted(output, begin, wall_seconds);
    if (job == "cancel") {
        auto* bar = page.tabs->currentWidget()->findChild<QProgressBar*>();
        while (page.busy(page.tabs->currentIndex()) && bar->value() < 50)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        begin = wall_seconds();
        bar->parentWidget()->findChild<QPushButton*>()->click();
        end = wall_seconds();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
        std::printf("%.3f %.3f %.3f %.1f %d %.3f\n", paste, click, 0.0,
                    status_kib("VmRSS:") / 1024 - before, 1, end - begin);
        return 0;
    }
    const bool worked = page.busy(page.tabs->currentIndex());
    while (worked && !ended) {
        const double turn = thread_seconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        blocked = std::max(blocked, thread_seconds() - turn);
    }
    if (!worked)
        end = wall_seconds();
    blocked = std::max(blocked, longest_turn(output));
    const double peak = status_kib("VmHWM:") / 1024 - before;
    std::printf("%.3f %.3f %.3f %.1f %d %.3f\n", paste, click, blocked, peak,
                end_shown(output) ? 1 : 0, end - begin);
    return 0;
}
