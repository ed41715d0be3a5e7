#pragma once

#include <QString>

#include <optional>

class QComboBox;

// A filter box's value, or none while it stands on its first item ("All ..."), which stands for
// no filter. The position decides, not the text, so a value spelt like the first item still
// filters.
std::optional<QString> filter_choice(const QComboBox* filter);
