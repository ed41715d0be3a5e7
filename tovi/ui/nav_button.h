#pragma once

#include <QPushButton>

// A checkable sidebar entry that leads to one page index.
class NavButton : public QPushButton {
    Q_OBJECT

public:
    NavButton(const QString& text, int index, const QString& icon = QString());

    const int index;
};
