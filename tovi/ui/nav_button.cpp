/*
 * Builds a sidebar button's label and fixed look, and makes Enter click it; other keys keep the
 * push button's own handling.
 */
#include "ui/nav_button.h"

#include <QKeyEvent>

// An empty icon gives the bare text, without the padding spaces.
NavButton::NavButton(const QString& text, int index, const QString& icon)
    : QPushButton(icon.isEmpty() ? text : " " + icon + "  " + text), index(index)
{
    setObjectName(QStringLiteral("nav_btn"));
    setCheckable(true);
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void NavButton::keyPressEvent(QKeyEvent* event)
{
    // Outside a dialog a push button leaves Enter to its window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
