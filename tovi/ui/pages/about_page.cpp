/*
 * Lays out a static page from top to bottom: a header, a card with the program's name, description
 * and details, then a help text. The constructor builds it once and keeps no pointers, since the
 * layouts make the page the owner of its widgets. Nothing on it changes afterwards.
 */
#include "ui/pages/about_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The row comes back without a parent; the caller's addLayout takes ownership of it and moves both
// labels into the card.
QHBoxLayout* info_row(const QString& name, const QString& value)
{
    auto* row = new QHBoxLayout;
    auto* name_label = new QLabel(name);
    // At least 80 pixels, and as wide as its text when the font needs more: never cut.
    name_label->setMinimumWidth(80);
    // Spare width goes to the value, so names that need less than 80 pixels start their values in
    // one column.
    name_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(name_label);
    auto* value_label = new QLabel(value);
    value_label->setObjectName(QStringLiteral("card_title"));
    row->addWidget(value_label);
    return row;
}

} // namespace

AboutPage::AboutPage()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(50, 50, 50, 50);
    layout->setSpacing(30);

    auto* header = new QLabel(QStringLiteral("About Tovi"));
    header->setObjectName(QStringLiteral("page_header"));
    layout->addWidget(header);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("tool_card"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(30, 30, 30, 30);
    card_layout->setSpacing(15);
    auto* name = new QLabel(QStringLiteral("Tovi - Developer Toolkit"));
    // A widget's own style sheet wins over the application's, so this size and colour stay the
    // same in either theme.
    name->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #00a8ff;"));
    card_layout->addWidget(name);
    auto* description = new QLabel(QStringLiteral(
        "A lightweight, offline-first developer toolkit for quick access to cheatsheets, "
        "snippets, and common developer utilities."));
    description->setObjectName(QStringLiteral("card_desc"));
    // Unwrapped, the whole sentence on one line would set the page's smallest width.
    description->setWordWrap(true);
    card_layout->addWidget(description);
    card_layout->addLayout(info_row(QStringLiteral("Version:"), QStringLiteral("0.0.1")));
    card_layout->addLayout(info_row(QStringLiteral("Developer:"),
                                    QStringLiteral("Tovi contributors (Tovi Workshop)")));
    layout->addWidget(card);

    auto* help_header = new QLabel(QStringLiteral("Help & Support"));
    help_header->setObjectName(QStringLiteral("page_subheader"));
    help_header->setStyleSheet(QStringLiteral("margin-top: 20px; font-size: 18px;"));
    layout->addWidget(help_header);

    auto* help = new QLabel(
        QStringLiteral("For bug reports or feature requests, please visit /usr/share/doc/tovi.\n\n"
                       "Tovi is designed to be fully functional offline.\n\n"
                       "Thanks for keeping Tovi close at hand while you build. Happy Coding!"));
    help->setWordWrap(true);
    layout->addWidget(help);

    // Takes the spare height, which keeps the blocks above together at the top.
    layout->addStretch();
}
