#pragma once

class QListWidget;
class QSplitter;
class QTextBrowser;

// The two panes of a reference page: the result list on the left and the rich-text view of the
// chosen record on the right, named for the style sheet's list and detail rules.
QSplitter* list_detail_splitter(QListWidget* list, QTextBrowser* detail);
