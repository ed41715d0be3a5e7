/*
 * Sets up the database and themes, shows the main window, and turns the event loop's result or an
 * escaping standard exception into the exit status.
 */
#include "database/manager.h"
#include "ui/main_window.h"
#include "utils/console.h"
#include "utils/theme_manager.h"

#include <QApplication>

#include <exception>

namespace {

int run(int argc, char** argv)
{
    // Both process-wide instances exist before the application object; a failure here ends
    // the program before any window appears.
    DatabaseManager database;
    // Points into this stack frame, so it must not be used once run returns.
    db_manager = &database;
    ThemeManager themes;
    theme_manager = &themes;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovi"));

    seed_reporting_failure(database);

    try {
        // A failure here is only printed, and the window still opens without this style sheet.
        app.setStyleSheet(themes.get_style(QStringLiteral("dark")));
    } catch (const std::exception& error) {
        print_line("Style loading error: " + QString::fromUtf8(error.what()));
    }

    // Declared last, so it is destroyed first, while the application and both managers still
    // exist.
    MainWindow window;
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        // Unwinding has already destroyed run's locals, so nothing here may go through the global
        // manager pointers.
        print_error(QString::fromUtf8(error.what()));
        return 1;
    }
}
