#pragma once

#include <QWidget>

class SearchPage : public QWidget {
    Q_OBJECT

public:
    SearchPage();
};
