#pragma once

#include <exception>
#include <functional>

class QWidget;
class SnippetIoRunner;

// The Export button's conversation: "No Data" when there are no snippets, else the save dialog,
// then the export to JSON (a path ending in ".json") or CSV (any other path) on `runner`'s
// worker, and the message box that reports the outcome once it has ended. A cancelled dialog
// does nothing. Throws DatabaseError when the table cannot be read; a failure of the worker to
// read it goes to `failed`.
void run_export_dialog(QWidget* parent, SnippetIoRunner& runner,
                       std::function<void(std::exception_ptr)> failed);
