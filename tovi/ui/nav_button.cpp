#include "ui/nav_button.h"

NavButton::NavButton(const QString& text, int index, const QString& icon)
    : QPushButton(icon.isEmpty() ? text : " " + icon + "  " + text), index(index)
{
    setObjectName(QStringLiteral("nav_btn"));
    setCheckable(true);
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
}
