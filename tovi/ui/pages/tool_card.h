#pragma once

#include <QFrame>

// A clickable card that reacts on press, with any mouse button, and to Enter or Space while it
// has the keyboard focus, which it takes from Tab only.
class ToolCard : public QFrame {
    Q_OBJECT

public:
    ToolCard(const QString& title, const QString& description,
             const QString& icon = QStringLiteral("\U0001F6E0\uFE0F"));

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
