#pragma once

#include "database/session.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the My Snippets list shows, newest first: each snippet's id and label ("Quick sort (C)"),
// and the label lower-cased once for the filter. Reading them is most of filling the list, so a
// worker can do it and leave the window only the widgets to fill.
struct SnippetListRows {
    std::vector<qint64> ids;
    QStringList labels;
    std::vector<QString> lowered_labels;
};

// Throws DatabaseError.
SnippetListRows read_snippet_list_rows(Session& session);
