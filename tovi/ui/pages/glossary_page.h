#pragma once

#include <QWidget>

class GlossaryPage : public QWidget {
    Q_OBJECT

public:
    GlossaryPage();
};
