#pragma once

#include <QMainWindow>

class AboutPage;
class CommandPalette;
class CheatsheetPage;
class CodeBlockMenu;
class DevToolsPage;
class GlossaryPage;
class HomePage;
class MySnippetsPage;
class QStackedWidget;
class QuerySnippetsPage;
class SearchPage;
class SettingsPage;
class Sidebar;

// The one top-level window: menu bar, sidebar and the stack of nine pages, addressed by page index.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();

    void create_menu_bar();
    // Shows the page and checks exactly the sidebar buttons that lead to it.
    void switch_page(int index);
    // Sends a sidebar search to the search page: a text with anything but white space shows
    // page 2, puts the text as it stands into the page's box and searches for it.
    void handle_sidebar_search(const QString& text);
    // Applies the theme and font chosen on the settings page to the whole application.
    void apply_global_styles();

    Sidebar* sidebar;
    QStackedWidget* content_stack;

    HomePage* home_page;
    CheatsheetPage* cheatsheet_page;
    SearchPage* search_page;
    DevToolsPage* devtools_page;
    SettingsPage* settings_page;
    QuerySnippetsPage* query_snippets_page;
    AboutPage* about_page;
    GlossaryPage* glossary_page;
    MySnippetsPage* my_snippets_page;
    // The find-anything box that Ctrl+K opens over the pages.
    CommandPalette* command_palette;

    // Routes a detail view's code entries: a new snippet opens on My Snippets, a tool's input
    // on Developer Tools.
    void take_code_from(CodeBlockMenu* menu);

protected:
    // Closing by any route (the Exit entry, Ctrl+Q, the window's close control) first offers to
    // save unsaved snippet edits; Cancel keeps the window open.
    void closeEvent(QCloseEvent* event) override;
    // The first show fits the window into its screen (fit_to_screen).
    void showEvent(QShowEvent* event) override;

private:
    // Keeps 1100 by 750 where that fits the screen's free area with a title bar; on a smaller
    // screen the window takes that area instead, and its pages scroll or shrink to fit.
    void fit_to_screen();

    bool fitted = false;
};
