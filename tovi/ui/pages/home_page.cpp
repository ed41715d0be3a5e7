/*
 * Builds a start page of clickable cards from a fixed table, two to a row in a scroll area below
 * the header. A click on a card is passed on as nav_requested with the page number from its table
 * entry. Nothing here switches pages; that is left to whoever receives the signal.
 */
#include "ui/pages/home_page.h"

#include "ui/pages/tool_card.h"
#include "ui/scroll_to_focus.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct CardInfo {
    const char* title;
    const char* description;
    QString icon;
    // Sent unchanged with nav_requested, so it must agree with the receiver's page numbers. Cards
    // may share one: Base64, hash and JSON all send 3.
    int page;
};

} // namespace

HomePage::HomePage()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(0);

    auto* header = new QLabel(QStringLiteral("Welcome to Tovi"));
    header->setObjectName(QStringLiteral("page_header"));
    layout->addWidget(header);
    auto* subheader = new QLabel(QStringLiteral("Search or select a tool to get started."));
    subheader->setObjectName(QStringLiteral("page_subheader"));
    layout->addWidget(subheader);

    auto* scroll = new QScrollArea;
    // Lets the container follow the viewport's width, so the cards stretch with the window instead
    // of staying at their preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // Tab goes straight to the entries, and a click on one leaves the focus where it was.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* container = new QWidget;
    container->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* grid = new QGridLayout(container);
    grid->setSpacing(20);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignTop); // cards keep their place when the page is tall

    const CardInfo cards[] = {
        {"Cheatsheets", "Offline language tutorials", QStringLiteral("\U0001F4C4"), 1},
        {"Query Snippets", "Search & filter snippets", QStringLiteral("\U0001F50D"), 5},
        {"Base64 Encoder / Decoder", "Encode and decode Base64 data", QStringLiteral("\U0001F4E6"),
         3},
        {"Hash Generator", "Generate MD5 or SHA hashes", QStringLiteral("\U0001F510"), 3},
        {"JSON Formatter", "Indent and prettify JSON data", QStringLiteral("{}"), 3},
        {"Settings", "Configure theme and fonts", QStringLiteral("\u2699\uFE0F"), 4},
    };
    int position = 0;
    for (const CardInfo& info : cards) {
        auto* card = new ToolCard(QString::fromUtf8(info.title),
                                  QString::fromUtf8(info.description), info.icon);
        // Captured by value, since info refers into the local cards array, which is gone by the
        // time a card is clicked.
        const int page = info.page;
        connect(card, &ToolCard::clicked, this, [this, page] { emit nav_requested(page); });
        // Fills row by row: position 3, the hash card, lands in row 1, column 1. Reordering the
        // table therefore reorders the page.
        grid->addWidget(card, position / 2, position % 2);
        ++position;
    }

    scroll->setWidget(container);
    scroll_to_focus(scroll);
    layout->addWidget(scroll, 1); // the cards take the height; the stretch below keeps none
    layout->addStretch();
}
