/*
 * Adds code actions to a text browser's context menu by taking over its context menu events. The
 * page hands over the shown record's code with show_code; eventFilter turns a mouse or keyboard
 * request into a point, open_menu builds the menu, and block_for decides which block it concerns.
 * Copying happens here, while saving and opening a tool only emit signals. The held code must
 * describe the document now in the view, because block_for looks up positions in that document.
 */
#include "ui/pages/code_block_menu.h"

#include "ui/action_guard.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>

#include <utility>

namespace {

const QKeySequence copy_keys(Qt::CTRL | Qt::SHIFT | Qt::Key_C);

} // namespace

CodeBlockMenu::CodeBlockMenu(QTextBrowser* view) : QObject(view), view(view)
{
    // A mouse request arrives at the viewport and a keyboard one at the focused view, so both are
    // watched.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    auto* copy_shortcut = new QShortcut(copy_keys, view);
    // The default, window-wide context would also fire while another box of the window has the
    // focus.
    copy_shortcut->setContext(Qt::WidgetShortcut);
    connect(copy_shortcut, &QShortcut::activated, this, guarded(this, &CodeBlockMenu::copy_code));
    // A followed link replaces the document: its code is no longer the record's.
    connect(view, &QTextBrowser::sourceChanged, this, [this] { code = ViewedCode(); });
}

void CodeBlockMenu::show_code(ViewedCode shown)
{
    code = std::move(shown);
}

std::optional<StoredBlock> CodeBlockMenu::block_for(std::optional<QPoint> viewport_point) const
{
    const QTextDocument& document = *view->document();
    if (!viewport_point) {
        if (std::optional<StoredBlock> block =
                code.blocks.block_at(document, view->textCursor().position()))
            return block;
        return code.blocks.first_block();
    }
    // Scrolling shifts the document under the viewport: a point (10, 30) with the bars at 0 and
    // 200 is (10, 230) in the document.
    const QPointF point = QPointF(*viewport_point) + QPointF(view->horizontalScrollBar()->value(),
                                                             view->verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const int position = layout->hitTest(point, Qt::FuzzyHit);
    // The nearest character may lie far from the pointer: below the text, or across a margin.
    if (position < 0 || !layout->blockBoundingRect(document.findBlock(position)).contains(point))
        return std::nullopt;
    return code.blocks.block_at(document, position);
}

void CodeBlockMenu::copy_code()
{
    if (const std::optional<StoredBlock> block = block_for(std::nullopt))
        QGuiApplication::clipboard()->setText(block->text);
}

bool CodeBlockMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu)
        return false;
    const auto* menu_event = static_cast<QContextMenuEvent*>(event);
    if (menu_event->reason() == QContextMenuEvent::Mouse) {
        // pos() is relative to the widget that got the event, and the view's frame can offset it
        // from its viewport.
        const QPoint point = watched == view ? view->viewport()->mapFrom(view, menu_event->pos())
                                             : menu_event->pos();
        run_action([&] { open_menu(point, menu_event->globalPos()); });
    } else {
        // A keyboard menu opens at the text cursor, or at the event's own position when the cursor
        // is scrolled out of sight.
        const QPoint at = view->viewport()->mapToGlobal(view->cursorRect().center());
        run_action([&] {
            open_menu(std::nullopt, view->viewport()->rect().contains(view->cursorRect().center())
                                        ? at
                                        : menu_event->globalPos());
        });
    }
    return true;
}

void CodeBlockMenu::open_menu(std::optional<QPoint> viewport_point, const QPoint& global_point)
{
    const QPoint document_point =
        viewport_point.value_or(view->cursorRect().center()) +
        QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    QMenu* menu = view->createStandardContextMenu(document_point);
    code_entries(menu, block_for(viewport_point));
    // popup() returns at once, so the menu has to delete itself, its actions included, when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global_point);
}

void CodeBlockMenu::code_entries(QMenu* menu, const std::optional<StoredBlock>& block)
{
    // Each entry goes in front of this action, so they appear in the order they are inserted; for
    // an empty menu it is null and they are appended.
    QAction* qt_first = menu->actions().value(0);
    const bool enabled = block.has_value();

    auto* copy = new QAction(QStringLiteral("Copy Code"), menu);
    copy->setObjectName(QStringLiteral("copy_code"));
    copy->setShortcut(copy_keys);
    copy->setShortcutVisibleInContextMenu(true);
    copy->setEnabled(enabled);
    // The entry is disabled without a block, so the lambda never reads an empty one; it holds its
    // own copy, whatever the view shows later.
    connect(copy, &QAction::triggered, this,
            guarded([block] { QGuiApplication::clipboard()->setText(block->text); }));
    menu->insertAction(qt_first, copy);

    auto* save = new QAction(QStringLiteral("Save to My Snippets"), menu);
    save->setObjectName(QStringLiteral("save_to_my_snippets"));
    save->setEnabled(enabled);
    // snippet_of runs now, not at the click, so it needs a block to exist.
    if (block)
        connect(save, &QAction::triggered, this,
                guarded([this, fields = code.snippet_of(*block)] { emit save_requested(fields); }));
    menu->insertAction(qt_first, save);

    auto* tools = new QMenu(QStringLiteral("Open in Developer Tools"), menu);
    tools->setObjectName(QStringLiteral("open_in_developer_tools"));
    const std::pair<const char*, DevToolsPage::Tool> entries[] = {
        {"Format JSON", DevToolsPage::Tool::format_json},
        {"Base64 Encode", DevToolsPage::Tool::base64_encode},
        {"Base64 Decode", DevToolsPage::Tool::base64_decode},
        {"Hash", DevToolsPage::Tool::hash},
    };
    for (const auto& [text, tool] : entries) {
        QAction* entry = tools->addAction(QString::fromLatin1(text));
        connect(entry, &QAction::triggered, this,
                guarded([this, block, tool = tool] { emit tool_requested(tool, block->text); }));
    }
    // Disabling the submenu's own action keeps its entries out of reach, which their use of
    // block->text relies on.
    tools->menuAction()->setEnabled(enabled);
    menu->insertMenu(qt_first, tools);
    menu->insertSeparator(qt_first);
}
