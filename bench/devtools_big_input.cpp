// One big input through the developer tools page as a user gives it: the page shown (offscreen),
// the text put on the clipboard and pasted into the box (QTextEdit::paste), then the button
// clicked. Prints, as one line of numbers: processor seconds from the paste to the box's first
// paint; from the click to the result's first paint; the longest the event loop was blocked at a
// time while Qt laid out the rest; the peak memory the click and that layout added, in MiB; and
// whether the end of the result could be scrolled to (1 or 0).
//
//   tovi_devtools_big_input format|encode|decode|type <megabytes>
//
// The JSON is minified, one line; Encode takes it as text; Decode takes its Base64, one line;
// "type" presses a letter key at the end of the pasted line instead of clicking a button.
#include "process_figures.h"
#include "ui/pages/devtools_page.h"
#include "utils/base64.h"
#include "views/long_line_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double cpu_seconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
} // Minified records of the kind an API returns, on one line.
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

double seconds_until_painted(QTextEdit* box, double begin)
{
    PaintWatch watch;
    box->viewport()->installEventFilter(&watch);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    box->viewport()->removeEventFilter(&watch);
    return cpu_seconds() - begin;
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
        const double begin = cpu_seconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = std::max(longest, cpu_seconds() - begin);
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
    DevToolsPage page;
    page.resize(1000, 700);
    page.tabs->setCurrentIndex(job == "format" ? 1 : 0);
    page.show();
    QCoreApplication::processEvents();
    QTextEdit* box = job == "format" ? page.json_io : page.b64_input;
    QTextEdit* output = job == "format" ? page.json_io
                        : job == "type" ? page.b64_input
                                        : page.b64_output;

    QString input = minified_json(megabytes);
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
    begin = cpu_seconds();
    if (job == "format")
        page.format_json();
    else if (job == "encode")
        page.base64_encode();
    else if (job == "decode")
        page.base64_decode();
    else {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(box, &key);
    }
    const double click = seconds_until_painted(output, begin);
    const double blocked = longest_turn(output);
    const double peak = status_kib("VmHWM:") / 1024 - before;
    std::printf("%.3f %.3f %.3f %.1f %d\n", paste, click, blocked, peak, end_shown(output) ? 1 : 0);
    return 0;
}
