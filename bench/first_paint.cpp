// Starts Tovi exactly as the program does and quits once the window has painted its first
// frame, so a whole start can be timed from outside.
#include "ui/application.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEvent>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    FirstPaint watcher;
    return run_application(argc, argv,
                           [&watcher](MainWindow&) { qApp->installEventFilter(&watcher); });
}
