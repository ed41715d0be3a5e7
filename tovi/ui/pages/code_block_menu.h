#pragma once

#include "ui/pages/devtools_page.h"
#include "views/viewed_code.h"

#include <QObject>
#include <QPoint>

#include <optional>

class QMenu;
class QTextBrowser;

// The code entries of a read-only detail view: above Qt's own entries of its context menu,
// "Copy Code", "Save to My Snippets" and "Open in Developer Tools", and Ctrl+Shift+C while the
// view has the focus. They act on the code block under the pointer or, from the keyboard, the
// block holding the text cursor, else the record's first block, as the record stores it; they
// are disabled where no block applies. The window routes the two requests to their pages.
class CodeBlockMenu : public QObject {
    Q_OBJECT

public:
    explicit CodeBlockMenu(QTextBrowser* view);

    // The code of the record the view shows now; called after each setHtml.
    void show_code(ViewedCode code);
    // The block a context menu at `viewport_point` acts on; with no point, the keyboard's.
    std::optional<StoredBlock> block_for(std::optional<QPoint> viewport_point) const;
    // Copies the keyboard's block, as Ctrl+Shift+C does.
    void copy_code();

signals:
    void save_requested(const SnippetFields& fields);
    void tool_requested(DevToolsPage::Tool tool, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the view's context menu with the code entries at `global_point`.
    void open_menu(std::optional<QPoint> viewport_point, const QPoint& global_point);
    // Puts the code entries for `block` above Qt's own, disabled when there is no block.
    void code_entries(QMenu* menu, const std::optional<StoredBlock>& block);

    QTextBrowser* view;
    ViewedCode code;
};
