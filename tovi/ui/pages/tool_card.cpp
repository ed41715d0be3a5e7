/*
 * Lays out a card of fixed height, with an icon to the left of a title above its description, and
 * turns mouse presses and activation keys into one `clicked()` signal.
 */
#include "ui/pages/tool_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

ToolCard::ToolCard(const QString& title, const QString& description, const QString& icon)
{
    setObjectName(QStringLiteral("tool_card"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(120);
    setFocusPolicy(Qt::TabFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(20);

    auto* icon_label = new QLabel(icon);
    // A QLabel is itself a QFrame, so a style rule for frames would reach it too; its own sheet
    // keeps the label flat on the card.
    icon_label->setStyleSheet(
        QStringLiteral("font-size: 32px; background: transparent; border: none;"));
    layout->addWidget(icon_label);

    auto* text = new QVBoxLayout;
    text->setSpacing(5);
    auto* title_label = new QLabel(title);
    title_label->setObjectName(QStringLiteral("card_title"));
    title_label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    text->addWidget(title_label);
    auto* description_label = new QLabel(description);
    description_label->setObjectName(QStringLiteral("card_desc"));
    description_label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    description_label->setWordWrap(true);
    text->addWidget(description_label);
    layout->addLayout(text);

    layout->addStretch();
}

void ToolCard::mousePressEvent(QMouseEvent* event)
{
    // Directly connected slots run before the base class sees the press, so none of them may
    // delete the card outright.
    emit clicked();
    QFrame::mousePressEvent(event);
}

void ToolCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        emit clicked();
        return;
    }
    // Other keys go to the base class, which ignores them, so they travel on to the parent widget.
    QFrame::keyPressEvent(event);
}
