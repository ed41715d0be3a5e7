#pragma once

#include <QWidget>

// Page 6: the program's description, version, maker and a short help text.
class AboutPage : public QWidget {
    Q_OBJECT

public:
    AboutPage();
};
