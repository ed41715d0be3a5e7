#pragma once

#include <QApplication>

#include <functional>

class MainWindow;

// The application object. Slots stop their own failures (`guarded`, ui/action_guard.h); this is
// the last resort for whatever still escapes an event handler or a queued call: it abandons
// only that action, with the same one line on standard error, and the event loop runs on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The whole start-up: database and theme manager, the application object, seeding, the dark
// style sheet, the main window, then the event loop. `on_shown` runs once the window is shown
// (tools that measure or photograph the window hook in there). Returns the exit status.
int run_application(int argc, char** argv, const std::function<void(MainWindow&)>& on_shown = {});
