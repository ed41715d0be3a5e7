#pragma once

#include <QWidget>

class QProgressBar;
class QTimer;

// A progress bar with a percentage and a "Cancel" button, shown beside a tool's buttons only
// once its work has run long enough to be noticed.
class ToolProgress : public QWidget {
    Q_OBJECT

public:
    explicit ToolProgress(const QString& name);

    void start();
    void set_percent(int percent);
    void stop();

    QProgressBar* bar;

signals:
    void cancelled();

private:
    QTimer* delay;
};
