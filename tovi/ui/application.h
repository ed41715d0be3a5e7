#pragma once

#include <QApplication>

#include <functional>

class MainWindow;

// The application object. A failure that escapes whatever handles an event (a slot, an event
// handler, a queued call) abandons only that user action: one line naming it goes to standard
// error and the event loop runs on, so no action can end the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The whole start-up: database and theme manager, the application object, seeding, the dark
// style sheet, the main window, then the event loop. `on_shown` runs once the window is shown
// (tools that measure or photograph the window hook in there). Returns the exit status.
int run_application(int argc, char** argv, const std::function<void(MainWindow&)>& on_shown = {});
