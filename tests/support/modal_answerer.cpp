#include "support/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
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
    answered = modal;
    if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
        static const char* icons[] = {"none", "information", "warning", "critical", "question"};
        seen << QStringLiteral("%1|%2|%3")
                    .arg(QLatin1String(icons[box->icon()]), box->windowTitle(), box->text());
    }
    // Answered from the dialog's own event loop, so a dialog that the answer opens in turn (the
    // save dialog's overwrite question) is answered too.
    const Answer answer =
        answers.isEmpty() ? Answer([](QWidget* widget) { QTest::keyClick(widget, Qt::Key_Escape); })
                          : answers.takeFirst();
    QTimer::singleShot(0, modal, [answer, modal] { answer(modal); });
}

ModalAnswerer::Answer press(QMessageBox::StandardButton button)
{
    return [button](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(button)->click(); };
}

ModalAnswerer::Answer press_text(const QString& text)
{
    return [text](QWidget* modal) {
        for (QAbstractButton* button : qobject_cast<QMessageBox*>(modal)->buttons())
            if (button->text() == text)
                button->click();
    };
}

ModalAnswerer::Answer key(Qt::Key key)
{
    return [key](QWidget* modal) { QTest::keyClick(modal, key); };
}
