#pragma once

#include <functional>

class MainWindow;

// The whole start-up: database and theme manager, the application object, seeding, the dark
// style sheet, the main window, then the event loop. `on_shown` runs once the window is shown
// (tools that measure or photograph the window hook in there). Returns the exit status.
int run_application(int argc, char** argv, const std::function<void(MainWindow&)>& on_shown = {});
