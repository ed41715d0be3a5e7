#include "ui/main_window.h"

#include "ui/action_guard.h"
#include "ui/command_palette.h"
#include "ui/nav_button.h"
#include "ui/pages/about_page.h"
#include "ui/pages/cheatsheet_page.h"
#include "ui/pages/code_block_menu.h"
#include "ui/pages/devtools_page.h"
#include "ui/pages/draft_keeper.h"
#include "ui/pages/glossary_page.h"
#include "ui/pages/home_page.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/query_snippets_page.h"
#include "ui/pages/search_page.h"
#include "ui/pages/settings_page.h"
#include "ui/palette_opener.h"
#include "ui/scroll_to_focus.h"
#include "ui/sidebar.h"
#include "utils/console.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>

MainWindow::MainWindow()
{
    setWindowTitle(QStringLiteral("Tovi - Developer Toolkit"));
    resize(1100, 750);

    create_menu_bar();

    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    sidebar = new Sidebar;
    layout->addWidget(sidebar);
    content_stack = new QStackedWidget;
    // A page's smallest size grows with the font; in a scroll area a page that no longer fits
    // keeps every control reachable instead of pushing the window past the screen.
    auto* page_area = new QScrollArea;
    page_area->setObjectName(QStringLiteral("page_area"));
    page_area->setWidgetResizable(true);
    page_area->setFrameShape(QFrame::NoFrame);
    page_area->setFocusPolicy(Qt::NoFocus);
    page_area->setWidget(content_stack);
    scroll_to_focus(page_area);
    layout->addWidget(page_area);

    home_page = new HomePage;
    cheatsheet_page = new CheatsheetPage;
    search_page = new SearchPage;
    devtools_page = new DevToolsPage;
    settings_page = new SettingsPage;
    query_snippets_page = new QuerySnippetsPage;
    about_page = new AboutPage;
    glossary_page = new GlossaryPage;
    my_snippets_page = new MySnippetsPage;
    for (QWidget* page : std::initializer_list<QWidget*>{
             home_page, cheatsheet_page, search_page, devtools_page, settings_page,
             query_snippets_page, about_page, glossary_page, my_snippets_page})
        content_stack->addWidget(page);

    // A stack is as large as its largest page; the pages not shown are left out of its size, so
    // only the page shown scrolls, and only when it does not fit. Every page is shown from its
    // top left corner, not where the last one was scrolled to.
    const auto fit_to_page = [this, page_area](int index) {
        for (int page = 0; page < content_stack->count(); ++page) {
            const QSizePolicy::Policy policy =
                page == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            content_stack->widget(page)->setSizePolicy(policy, policy);
        }
        page_area->horizontalScrollBar()->setValue(0);
        page_area->verticalScrollBar()->setValue(0);
    };
    fit_to_page(content_stack->currentIndex());
    connect(content_stack, &QStackedWidget::currentChanged, page_area, fit_to_page);

    connect(sidebar, &Sidebar::nav_requested, this, guarded(this, &MainWindow::switch_page));
    connect(sidebar, &Sidebar::search_triggered, this,
            guarded(this, &MainWindow::handle_sidebar_search));
    connect(home_page, &HomePage::nav_requested, this, guarded(this, &MainWindow::switch_page));
    connect(settings_page, &SettingsPage::theme_changed, this,
            guarded(this, &MainWindow::apply_global_styles));
    connect(settings_page, &SettingsPage::font_changed, this,
            guarded(this, &MainWindow::apply_global_styles));
    for (CodeBlockMenu* menu : {cheatsheet_page->code_menu, query_snippets_page->code_menu,
                                glossary_page->code_menu, search_page->code_menu})
        take_code_from(menu);

    command_palette = new CommandPalette(this);
    connect(command_palette, &CommandPalette::row_chosen, this,
            guarded([this](const PaletteRow& row) { open_palette_row(*this, row); }));
    // The box reads what was imported, and indexes it, while the user reads the import's outcome
    // rather than at the next Ctrl+K.
    connect(my_snippets_page, &MySnippetsPage::snippets_imported, command_palette,
            guarded(command_palette, &CommandPalette::refresh_items));

    switch_page(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (my_snippets_page->has_unsaved_edits()) {
        switch_page(8); // the question is about the form on that page
        if (!my_snippets_page->resolve_unsaved_edits()) {
            event->ignore();
            return;
        }
    }
    my_snippets_page->draft_keeper->forget();
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!fitted) {
        fitted = true;
        fit_to_screen();
    }
    QMainWindow::showEvent(event);
}

void MainWindow::fit_to_screen()
{
    const QScreen* shown_on = screen();
    if (!shown_on)
        return;
    const QRect free = shown_on->availableGeometry();
    // The window manager frames the window only after this first show, so its frame is not
    // known yet: room is left for a common title bar and border.
    const QSize room = free.size() - QSize(8, 38);
    if (width() <= room.width() && height() <= room.height())
        return;
    resize(size().boundedTo(room));
    move(free.topLeft());
}

void MainWindow::create_menu_bar()
{
    QMenuBar* bar = menuBar();

    QMenu* file_menu = bar->addMenu(QStringLiteral("File"));
    auto* exit_action = new QAction(QStringLiteral("Exit"), this);
    file_menu->addAction(exit_action);
    exit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(exit_action, &QAction::triggered, this, &QWidget::close);

    const auto add_page_action = [this](QMenu* menu, const QString& text, int index) {
        auto* action = new QAction(text, this);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, guarded([this, index] { switch_page(index); }));
    };
    QMenu* tools_menu = bar->addMenu(QStringLiteral("Tools"));
    add_page_action(tools_menu, QStringLiteral("Home"), 0);
    add_page_action(tools_menu, QStringLiteral("Cheatsheets"), 1);
    add_page_action(tools_menu, QStringLiteral("Search"), 2);
    add_page_action(tools_menu, QStringLiteral("Settings"), 4);
    add_page_action(tools_menu, QStringLiteral("Glossary"), 7);

    QMenu* help_menu = bar->addMenu(QStringLiteral("Help"));
    add_page_action(help_menu, QStringLiteral("About Tovi"), 6);
    add_page_action(help_menu, QStringLiteral("Help Contents"), 6);
}

void MainWindow::switch_page(int index)
{
    content_stack->setCurrentIndex(index);
    for (NavButton* button : sidebar->nav_buttons)
        button->setChecked(button->index == index);
}

void MainWindow::handle_sidebar_search(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    switch_page(2);
    // The box runs the search itself only when its text changes, so a search usually runs twice.
    search_page->search_input->setText(text);
    if (action_failed())
        return; // the box's own search failed: the rest of this keystroke is abandoned
    search_page->perform_search(text);
}

void MainWindow::apply_global_styles()
{
    const QString theme =
        settings_page->theme_combo->currentText().toLower().contains(QLatin1String("dark"))
            ? QStringLiteral("dark")
            : QStringLiteral("light");
    QString style;
    try {
        style = theme_manager->get_style(theme);
    } catch (const std::exception& error) {
        // An unreadable template abandons this Apply; the window keeps its look and runs on.
        print_error(QString::fromUtf8(error.what()));
        return;
    }
    qApp->setStyleSheet(style);
    const int size = settings_page->font_spin->value();
    QFont font = QApplication::font();
    font.setPointSize(size);
    QApplication::setFont(font);
    print_line("Applied " + theme + " theme with font size " + QString::number(size));
}

void MainWindow::take_code_from(CodeBlockMenu* menu)
{
    connect(menu, &CodeBlockMenu::save_requested, this,
            guarded([this](const SnippetFields& fields) {
                // The page is shown first: a question about its unsaved form is about that form.
                switch_page(8);
                my_snippets_page->start_snippet_from(fields);
            }));
    connect(menu, &CodeBlockMenu::tool_requested, this,
            guarded([this](DevToolsPage::Tool tool, const QString& text) {
                switch_page(3);
                devtools_page->take_text(tool, text);
            }));
}
