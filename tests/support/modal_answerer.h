#pragma once

// Answers the modal dialogs that a user action opens, so tests can drive them as a user would.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers modal dialogs as they open, one queued answer each, and records every message box as
// "icon|title|text", with "|informative text" where the box has one. A dialog without an answer
// left is closed with Escape, so a test never hangs.
class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;

    explicit ModalAnswerer(QList<Answer> answers = {});

    QStringList seen;

private:
    void poll();

    QList<Answer> answers;
    QPointer<QWidget> answered;
    QTimer timer;
};

// Clicks one of a message box's standard buttons.
ModalAnswerer::Answer press(QMessageBox::StandardButton button);
// Clicks the message box button that carries `text`.
ModalAnswerer::Answer press_text(const QString& text);
// Types `path` into a file dialog's name box and presses Save or Open, as the user would.
ModalAnswerer::Answer choose_file(const QString& path);
// Sends one key to the dialog.
ModalAnswerer::Answer key(Qt::Key key);
