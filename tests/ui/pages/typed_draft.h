#pragma once

// What the draft tests type into the My Snippets form, and how they type it.

#include "views/snippet_form.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>
#include <QtTest>

// Text a careless draft would change: no-break spaces, line separators, emoji, right-to-left
// words (Hebrew), and a line break typed with Enter.
inline const SnippetFields typed_draft{
    QStringLiteral("Caf\u00e9\u00a0draft \U0001F642"),
    QStringLiteral("\u05e2\u05d1\u05e8\u05d9\u05ea"),
    QStringLiteral("print('hi')\n  x\u2028y \U0001F680"),
    QStringLiteral("\u05e9\u05dc\u05d5\u05dd\u00a0note\u2028end"),
};

// Types `text` into `widget` as a user would: printable ASCII and Enter as keys, everything
// else as an input method's commit, one character at a time.
inline void type_into(QWidget* widget, const QString& text)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar ch = text[k];
        if (ch == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (ch.unicode() >= 0x20 && ch.unicode() < 0x7f) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            const qsizetype length = ch.isHighSurrogate() ? 2 : 1;
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(k, length));
            QApplication::sendEvent(widget, &commit);
            k += length - 1;
        }
    }
}

// Selects everything in `widget` and types `text` over it.
inline void retype(QWidget* widget, const QString& text)
{
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Delete);
    type_into(widget, text);
}
