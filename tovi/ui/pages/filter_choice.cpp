/*
 * Turns a combo box's current position into an optional filter value.
 */
#include "ui/pages/filter_choice.h"

#include <QComboBox>

std::optional<QString> filter_choice(const QComboBox* filter)
{
    // An index of -1, nothing selected, also means no filter.
    if (filter->currentIndex() <= 0)
        return std::nullopt;
    return filter->currentText();
}
