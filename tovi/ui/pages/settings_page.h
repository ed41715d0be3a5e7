#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QSpinBox;

// Theme and base font size; the page only announces a press of "Apply Settings".
class SettingsPage : public QWidget {
    Q_OBJECT

public:
    SettingsPage();

    void apply_settings();

    QComboBox* theme_combo;
    QSpinBox* font_spin;
    QPushButton* apply_btn;

signals:
    void theme_changed(const QString& theme);
    void font_changed(int size);
};
