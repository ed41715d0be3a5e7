#pragma once

#include <QWidget>

class QuerySnippetsPage : public QWidget {
    Q_OBJECT

public:
    QuerySnippetsPage();
};
