#pragma once

#include <QPushButton>

// A checkable sidebar entry that leads to one page index. It takes focus from the keyboard only,
// so its focus mark shows where a keyboard user is, and Enter activates it as Space does.
class NavButton : public QPushButton {
    Q_OBJECT

public:
    NavButton(const QString& text, int index, const QString& icon = QString());

    const int index;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
