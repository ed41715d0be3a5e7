#pragma once

#include <QWidget>

class MySnippetsPage : public QWidget {
    Q_OBJECT

public:
    MySnippetsPage();
};
