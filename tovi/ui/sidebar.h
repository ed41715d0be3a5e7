#pragma once

#include <QList>
#include <QWidget>

class NavButton;
class QLineEdit;
class QVBoxLayout;

// The fixed-width navigation panel: title, global search box and sections of page buttons.
class Sidebar : public QWidget {
    Q_OBJECT

public:
    Sidebar();

    void add_section(const QString& title);
    NavButton* add_nav_item(const QString& text, int index, const QString& icon = QString());
    // Checks every button that leads to `index`, unchecks the rest, then asks for the page.
    void handle_nav_click(int index);

    QLineEdit* search_bar;
    QVBoxLayout* scroll_layout;
    QList<NavButton*> nav_buttons;

    NavButton* btn_home;
    NavButton* btn_glossary;
    NavButton* btn_cs;
    NavButton* btn_qs;
    NavButton* btn_my_snippets;
    NavButton* btn_b64;
    NavButton* btn_hash;
    NavButton* btn_json;
    NavButton* btn_settings;

signals:
    void nav_requested(int index);
    void search_triggered(const QString& text);
};
