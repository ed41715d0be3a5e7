#include "ui/application.h"

#include "database/manager.h"
#include "ui/action_guard.h"
#include "ui/main_window.h"
#include "utils/console.h"
#include "utils/large_allocations.h"
#include "utils/theme_manager.h"

#include <exception>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    map_large_allocations();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Whatever the handler had done before it failed stays done; its session and other
    // resources were released on the way out. The event did reach its handler, so it counts as
    // handled and goes nowhere else.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report_abandoned(std::current_exception());
    }
    return true;
}

namespace {

int start(int argc, char** argv, const std::function<void(MainWindow&)>& on_shown)
{
    // Both process-wide instances exist before the application object; a failure here ends
    // the program before any window appears.
    DatabaseManager database;
    db_manager = &database;
    ThemeManager themes;
    theme_manager = &themes;

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovi"));
    // Wayland compositors find the menu entry, and so the icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("dev.tovi_workshop.Tovi"));

    seed_reporting_failure(database);

    try {
        app.setStyleSheet(themes.get_style(QStringLiteral("dark")));
    } catch (const std::exception& error) {
        print_line("Style loading error: " + QString::fromUtf8(error.what()));
    }

    MainWindow window;
    window.show();
    if (on_shown)
        on_shown(window);
    return QApplication::exec();
}

} // namespace

int run_application(int argc, char** argv, const std::function<void(MainWindow&)>& on_shown)
{
    try {
        return start(argc, argv, on_shown);
    } catch (const std::exception& error) {
        print_error(QString::fromUtf8(error.what()));
        return 1;
    }
}
