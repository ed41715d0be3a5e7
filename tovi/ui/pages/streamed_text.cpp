#include "ui/pages/streamed_text.h"

#include "ui/pages/tool_text_box.h"
#include "utils/text_slices.h"
#include "views/long_line_layout.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// Characters put in at a time: a few hundred lines of formatted JSON, a few milliseconds.
constexpr qsizetype slice_length = 1 << 13;
// How long one turn of the event loop puts in slices before it lets the window paint.
constexpr qint64 turn_nanoseconds = 8'000'000;
// A text put in at once above these takes longer than a frame.
constexpr qsizetype streamed_length = 1 << 20;

} // namespace

bool StreamedText::needed_for(const QString& text)
{
    return text.size() > streamed_length || text.count(u'\n') > LongLineLayout::many_paragraphs;
}

StreamedText::StreamedText(ToolTextBox* box, QString text, Kind kind, QObject* parent)
    : QObject(parent), box(box), text(std::move(text)), kind(kind), timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &StreamedText::put_slices);
}

void StreamedText::start()
{
    box->begin_stream();
    running = true;
    put_slices();
    // The first slice went in where the box's cursor was, and took it along to its end.
    if (running)
        box->setTextCursor(QTextCursor(box->document()));
    if (running)
        timer->start(0);
}

StreamedText::~StreamedText()
{
    cancel();
}

void StreamedText::cancel()
{
    if (!running)
        return;
    running = false;
    timer->stop();
    if (box)
        box->cancel_stream();
    text.clear();
}

void StreamedText::put_slices()
{
    try {
        put_turn();
    } catch (const std::bad_alloc&) {
        cancel();
        emit out_of_memory();
    }
}

void StreamedText::put_turn()
{
    QElapsedTimer turn;
    turn.start();
    QTextDocument* document = box->document();
    QTextCursor cursor(document);
    do {
        const qsizetype end = slice_end(text, done, slice_length);
        // Inside an edit block a cursor does not look for its place on the line, which in a long
        // paragraph would analyse all of it again for every slice.
        cursor.beginEditBlock();
        cursor.setPosition(document->characterCount() - 1);
        cursor.insertText(QStringView(text).sliced(done, end - done).toString());
        cursor.endEditBlock();
        done = end;
    } while (done < text.size() && turn.nsecsElapsed() < turn_nanoseconds);
    if (done < text.size()) {
        emit progressed(static_cast<int>(done * 100 / text.size()));
        return;
    }
    running = false;
    timer->stop();
    text.clear();
    box->end_stream(kind == Kind::undoable);
    emit finished();
}
