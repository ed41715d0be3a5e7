#pragma once

#include "database/records.h"

#include <vector>

class QWidget;

// The Export button's conversation once the snippets are read: "No Data" when there are none,
// else the save dialog, the export to JSON (a path ending in ".json") or CSV (any other path),
// and the message box that reports the outcome. A cancelled dialog does nothing.
void run_export_dialog(QWidget* parent, const std::vector<UserSnippet>& snippets);
