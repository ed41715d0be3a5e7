/*
 * Reacts to every focus change in the application, but scrolls only when the new holder lies
 * inside the content.
 */
#include "ui/scroll_to_focus.h"

#include <QApplication>
#include <QScrollArea>

void scroll_to_focus(QScrollArea* area)
{
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        QWidget* content = area->widget();
        if (now && content && content->isAncestorOf(now))
            area->ensureWidgetVisible(now);
    });
}
