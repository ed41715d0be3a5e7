/*
 * Answers modal dialogs from inside the event loops they block in. A 5 ms timer looks for the
 * active modal widget, records it if it is a message box, takes the next queued answer and runs it
 * in a later event. The free functions build such answers as closures that keep their argument by
 * value until a dialog turns up.
 */
#include "support/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

ModalAnswerer::ModalAnswerer(QList<Answer> answers) : answers(std::move(answers))
{
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start(5);
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == answered)
        return;
    // Set before the answer runs, so later ticks skip a dialog still closing. The QPointer turns
    // null when the dialog is destroyed.
    answered = modal;
    if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Indexed by QMessageBox::Icon, so the order must match its values: Warning is 2 and gives
        // "warning".
        static const char* icons[] = {"none", "information", "warning", "critical", "question"};
        QString entry =
            QStringLiteral("%1|%2|%3")
                .arg(QLatin1String(icons[box->icon()]), box->windowTitle(), box->text());
        if (!box->informativeText().isEmpty())
            entry += '|' + box->informativeText();
        seen << entry;
    }
    // Answered from the dialog's own event loop, so a dialog that the answer opens in turn (the
    // save dialog's overwrite question) is answered too.
    const Answer answer =
        answers.isEmpty() ? Answer([](QWidget* widget) { QTest::keyClick(widget, Qt::Key_Escape); })
                          : answers.takeFirst();
    // With the dialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, modal, [answer, modal] { answer(modal); });
}

ModalAnswerer::Answer press(QMessageBox::StandardButton button)
{
    return [button](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(button)->click(); };
}

ModalAnswerer::Answer press_text(const QString& text)
{
    return [text](QWidget* modal) {
        // The whole text must match, including any mnemonic ampersand: "Save" does not match
        // "&Save".
        for (QAbstractButton* button : qobject_cast<QMessageBox*>(modal)->buttons())
            if (button->text() == text)
                button->click();
    };
}

ModalAnswerer::Answer choose_file(const QString& path)
{
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // This is the name box of Qt's own file dialog; a native one has no such child.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        // Null when the dialog has no Save button, which selects Open below.
        QPushButton* accept = buttons->button(QDialogButtonBox::Save);
        (accept ? accept : buttons->button(QDialogButtonBox::Open))->click();
    };
}

ModalAnswerer::Answer key(Qt::Key key)
{
    return [key](QWidget* modal) { QTest::keyClick(modal, key); };
}
