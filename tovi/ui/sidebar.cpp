/*
 * Builds the panel from top to bottom: a title, a search box, and a scroll area whose column holds
 * headings and page buttons. Both add_section and add_nav_item append to scroll_layout, so the
 * constructor creates it before calling either. A click runs through handle_nav_click, which walks
 * nav_buttons to update the checks and then emits nav_requested; a change of the search text is
 * passed on as search_triggered. The panel switches no page itself.
 */
#include "ui/sidebar.h"

#include "ui/action_guard.h"
#include "ui/nav_button.h"
#include "ui/scroll_to_focus.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

Sidebar::Sidebar()
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(260);
    setAttribute(Qt::WA_StyledBackground); // let the style sheet paint the panel

    // Installed on the panel, this layout makes the panel the parent of each widget added to it,
    // which is why the widgets below are created without one.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("TOVI"));
    title->setObjectName(QStringLiteral("nav_title"));
    layout->addWidget(title);

    search_bar = new QLineEdit;
    search_bar->setObjectName(QStringLiteral("sidebar_search"));
    search_bar->setPlaceholderText(QStringLiteral("Type to search..."));
    // textChanged also fires when code sets or clears the text, so emptying the box sends an empty
    // string.
    connect(search_bar, &QLineEdit::textChanged, this, &Sidebar::search_triggered);
    layout->addWidget(search_bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // Tab goes straight to the entries, and a click on one leaves the focus where it was.
    scroll->setFocusPolicy(Qt::NoFocus);

    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    scroll_layout = new QVBoxLayout(content);
    scroll_layout->setContentsMargins(0, 10, 0, 10);
    scroll_layout->setSpacing(2);

    add_section(QStringLiteral("General"));
    btn_home = add_nav_item(QStringLiteral("All tools"), 0, QStringLiteral("\U0001F3E0"));
    btn_glossary = add_nav_item(QStringLiteral("Glossary"), 7, QStringLiteral("\U0001F4D6"));
    add_section(QStringLiteral("Cheatsheets"));
    btn_cs = add_nav_item(QStringLiteral("Languages"), 1, QStringLiteral("\U0001F4C4"));
    btn_qs = add_nav_item(QStringLiteral("Query Snippets"), 5, QStringLiteral("\U0001F50D"));
    add_section(QStringLiteral("Personal"));
    btn_my_snippets = add_nav_item(QStringLiteral("My Snippets"), 8, QStringLiteral("\U0001F4C1"));
    add_section(QStringLiteral("Converters"));
    btn_b64 = add_nav_item(QStringLiteral("Base64"), 3, QStringLiteral("\U0001F4E6"));
    add_section(QStringLiteral("Encoders / Decoders"));
    btn_hash = add_nav_item(QStringLiteral("Hash Gen"), 3, QStringLiteral("\U0001F510"));
    add_section(QStringLiteral("Formatters"));
    btn_json = add_nav_item(QStringLiteral("JSON Formatter"), 3, QStringLiteral("{}"));
    // The stretch takes up spare height, keeping the Settings section at the bottom when the
    // entries do not fill the panel.
    scroll_layout->addStretch();
    add_section(QStringLiteral("Settings"));
    btn_settings = add_nav_item(QStringLiteral("Settings"), 4, QStringLiteral("\u2699\uFE0F"));

    scroll->setWidget(content);
    scroll_to_focus(scroll);
    layout->addWidget(scroll);
}

void Sidebar::add_section(const QString& title)
{
    auto* label = new QLabel(title.toUpper());
    label->setStyleSheet(QStringLiteral(
        "color: #555; font-size: 11px; font-weight: bold; padding: 15px 20px 5px 20px;"));
    scroll_layout->addWidget(label);
}

NavButton* Sidebar::add_nav_item(const QString& text, int index, const QString& icon)
{
    auto* button = new NavButton(text, index, icon);
    connect(button, &NavButton::clicked, this, guarded([this, index] { handle_nav_click(index); }));
    scroll_layout->addWidget(button);
    nav_buttons.append(button);
    return button;
}

void Sidebar::handle_nav_click(int index)
{
    // Several entries can share an index: Base64, Hash Gen and JSON Formatter are all added with
    // 3, so a click on one checks all three.
    for (NavButton* button : nav_buttons)
        button->setChecked(button->index == index);
    emit nav_requested(index);
}
