/*
 * Lays out a small form for the theme and the base font size and, on a button press, turns what
 * the two inputs show into a pair of signals, storing and applying nothing itself.
 */
#include "ui/pages/settings_page.h"

#include "ui/action_guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

SettingsPage::SettingsPage()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(50, 50, 50, 50);
    layout->setSpacing(25);

    auto* header = new QLabel(QStringLiteral("Settings"));
    header->setObjectName(QStringLiteral("settings_header"));
    header->setStyleSheet(
        QStringLiteral("font-size: 28px; font-weight: bold; margin-bottom: 30px;"));
    layout->addWidget(header);

    auto* theme_row = new QHBoxLayout;
    theme_row->addWidget(new QLabel(QStringLiteral("Application Theme:")));
    theme_combo = new QComboBox;
    theme_combo->addItems({QStringLiteral("Dark (Default)"), QStringLiteral("Light")});
    theme_row->addWidget(theme_combo);
    layout->addLayout(theme_row);

    auto* font_row = new QHBoxLayout;
    font_row->addWidget(new QLabel(QStringLiteral("Base Font Size:")));
    font_spin = new QSpinBox;
    // The spin box clamps typed and stepped values, so font_changed carries a size from 10 to 24.
    font_spin->setRange(10, 24);
    font_spin->setValue(12);
    font_row->addWidget(font_spin);
    layout->addLayout(font_row);

    apply_btn = new QPushButton(QStringLiteral("Apply Settings"));
    apply_btn->setObjectName(QStringLiteral("primary_btn"));
    apply_btn->setFixedHeight(45);
    connect(apply_btn, &QPushButton::clicked, this, guarded(this, &SettingsPage::apply_settings));
    layout->addWidget(apply_btn);

    layout->addStretch();
}

void SettingsPage::apply_settings()
{
    // The entry's wording decides: "Dark (Default)" contains "Dark" and gives "dark", and an entry
    // without that word gives "light". Rewording the entries therefore changes what is announced.
    const QString theme = theme_combo->currentText().contains(QLatin1String("Dark"))
                              ? QStringLiteral("dark")
                              : QStringLiteral("light");
    // Both signals go out on each press, even when nothing was altered, the theme first.
    emit theme_changed(theme);
    emit font_changed(font_spin->value());
}
