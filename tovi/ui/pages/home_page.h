#pragma once

#include <QWidget>

// Page 0: the welcome header and six tool cards that lead to their pages.
class HomePage : public QWidget {
    Q_OBJECT

public:
    HomePage();

signals:
    void nav_requested(int index);
};
