#include "ui/pages/document_reader.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <memory>

namespace {

constexpr int piece_length = 1 << 19;
constexpr qint64 turn_nanoseconds = 8'000'000;

} // namespace

DocumentReader::DocumentReader(const QTextDocument* document, QObject* parent)
    : QObject(parent), document(document), timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &DocumentReader::read_pieces);
}

void DocumentReader::start()
{
    // The last character is the document's closing paragraph break, which toRawText leaves out.
    length = document->characterCount() - 1;
    timer->start(0);
    read_pieces();
}

void DocumentReader::cancel()
{
    timer->stop();
    raw = QString();
}

void DocumentReader::read_pieces()
{
    try {
        if (raw.capacity() < length)
            raw.reserve(length);
        read_turn();
        if (done < length)
            return;
        timer->stop();
        emit read(raw);
    } catch (const std::bad_alloc&) {
        timer->stop();
        raw = QString();
        emit out_of_memory();
    }
}

void DocumentReader::read_turn()
{
    if (document == nullptr) {
        timer->stop();
        done = -1; // never
        return;
    }
    QElapsedTimer turn;
    turn.start();
    // A cursor reads what it selects piece by piece from the document's buffer, as toRawText
    // does. Inside an edit block, which changes nothing, it does not look for its place on the
    // line, which in a long paragraph would analyse all of it for each piece.
    QTextCursor cursor(const_cast<QTextDocument*>(document.get()));
    cursor.beginEditBlock();
    const std::unique_ptr<QTextCursor, void (*)(QTextCursor*)> end_block(
        &cursor, [](QTextCursor* open) { open->endEditBlock(); });
    while (done < length && turn.nsecsElapsed() < turn_nanoseconds) {
        const int end = std::min(length, done + piece_length);
        cursor.setPosition(done);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        raw += cursor.selectedText();
        done = end;
    }
}
