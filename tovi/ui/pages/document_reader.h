#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTextDocument;
class QTimer;

// Reads the raw text of a document (QTextDocument::toRawText) a piece at a time, each within a
// frame, so that the window paints meanwhile: copying ten megabytes at once took a twentieth of
// a second, most of it spent touching fresh memory. The document must not change until the text
// is read.
class DocumentReader : public QObject {
    Q_OBJECT

public:
    explicit DocumentReader(const QTextDocument* document, QObject* parent = nullptr);

    // Reads the first pieces; `read` comes once the last is read, within this call for a short
    // document, or `out_of_memory` instead.
    void start();
    // Reads no more, and emits nothing.
    void cancel();

signals:
    void read(const QString& raw);
    void out_of_memory();

private:
    void read_pieces();
    void read_turn();

    QPointer<const QTextDocument> document;
    QString raw;
    int done = 0;
    int length = 0;
    QTimer* timer;
};
