#pragma once

// What the benchmarks read about their own process, and a watch on a widget's paints.

#include <QEvent>
#include <QObject>

#include <cstring>
#include <fstream>
#include <string>

// A field of /proc/self/status in KiB ("VmRSS:" now, "VmHWM:" at its peak); 0 when absent.
inline double status_kib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field)));
    return 0;
}

// Notes the paint events a widget receives.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};
