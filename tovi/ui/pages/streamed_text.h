#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTextCursor;
class QTimer;
class ToolTextBox;

// Puts a large text into a tool box a slice at a time, each within a frame, so that the window
// paints and answers meanwhile: the box shows the part already there, read-only. At the end the box
// holds the text as its output, or as one edit that a single undo takes back.
class StreamedText : public QObject {
    Q_OBJECT

public:
    enum class Kind { output, undoable };

    // A text of more lines or characters than this goes in slices; a smaller one at once.
    static bool needed_for(const QString& text);

    StreamedText(ToolTextBox* box, QString text, Kind kind, QObject* parent = nullptr);
    // Cancels what has not finished.
    ~StreamedText() override;
    StreamedText(const StreamedText&) = delete;
    StreamedText& operator=(const StreamedText&) = delete;

    // Puts in the first slices; finished comes once the last is in, within this call for a
    // text that needed no stream.
    void start();
    // Shows the box's text from before at once.
    void cancel();

signals:
    void progressed(int percent);
    void finished();
    // The text did not fit in memory; the box shows what it held before.
    void out_of_memory();

private:
    void put_slices();
    void put_turn();

    QPointer<ToolTextBox> box;
    QString text;
    Kind kind;
    qsizetype done = 0;
    QTimer* timer;
    bool running = false;
};
