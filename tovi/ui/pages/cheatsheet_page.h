#pragma once

#include <QWidget>

class CheatsheetPage : public QWidget {
    Q_OBJECT

public:
    CheatsheetPage();
};
