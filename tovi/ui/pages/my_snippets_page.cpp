/*
 * Runs the snippet page: it builds the list and the form, then moves records between the boxes,
 * SnippetForm and the database. The user's actions reach the database through with_database, which
 * turns a DatabaseError into a message box and a false result that stops the steps depending on
 * it. Before the form is replaced, resolve_unsaved_edits settles what was typed; the boxes are
 * then filled, the form state updated and the row marked, in that order. The list's items,
 * hidden_rows and lowered_labels share one row index, so show_list_rows replaces them together and
 * filter_snippets relies on their match.
 */
#include "ui/pages/my_snippets_page.h"

#include "database/manager.h"
#include "ui/action_guard.h"
#include "ui/pages/code_editor.h"
#include "ui/pages/code_tab_stops.h"
#include "ui/pages/draft_keeper.h"
#include "ui/pages/exact_text_edit.h"
#include "ui/pages/snippet_export_dialog.h"
#include "ui/pages/snippet_import_action.h"
#include "ui/pages/snippet_io_runner.h"
#include "utils/theme_manager.h"
#include "views/snippet_format.h"
#include "views/snippet_list_rows.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The button has no parent until its row's layout joins a pane's layout; from then on the pane
// owns it.
QPushButton* make_button(const QString& text, int minimum_height)
{
    auto* button = new QPushButton(text);
    button->setMinimumHeight(minimum_height);
    return button;
}

} // namespace

MySnippetsPage::MySnippetsPage()
{
    // The widgets come first: load_snippets fills snippet_list and reads search_input, and both
    // pointers are uninitialised until init_ui has run.
    init_ui();
    draft_keeper = new DraftKeeper(this);
    load_snippets();
}

void MySnippetsPage::init_ui()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(15);
    splitter = new QSplitter(Qt::Horizontal);
    layout->addWidget(splitter);

    auto* left_pane = new QWidget;
    auto* left_layout = new QVBoxLayout(left_pane);
    left_layout->setContentsMargins(0, 0, 10, 0);
    left_layout->setSpacing(10);
    auto* page_title = new QLabel(QStringLiteral("My Snippets"));
    page_title->setObjectName(QStringLiteral("page_title"));
    page_title->setStyleSheet(
        QStringLiteral("font-size: 20px; font-weight: bold; margin-bottom: 5px;"));
    left_layout->addWidget(page_title);
    search_input = new QLineEdit;
    search_input->setPlaceholderText(QStringLiteral("Search snippets..."));
    search_input->setStyleSheet(QStringLiteral("padding: 8px;"));
    left_layout->addWidget(search_input);
    snippet_list = new QListWidget;
    // Rows are single lines of equal height, so the view may measure one and reuse its size for
    // the rest.
    snippet_list->setUniformItemSizes(true);
    left_layout->addWidget(snippet_list);
    auto* list_buttons = new QHBoxLayout;
    btn_new = make_button(QStringLiteral("New Snippet"), 35);
    btn_export = make_button(QStringLiteral("Export"), 35);
    list_buttons->addWidget(btn_new);
    list_buttons->addWidget(btn_export);
    btn_import = make_button(QStringLiteral("Import"), 35);
    list_buttons->addWidget(btn_import);
    left_layout->addLayout(list_buttons);
    splitter->addWidget(left_pane);

    auto* right_pane = new QWidget;
    right_layout = new QVBoxLayout(right_pane);
    right_layout->setContentsMargins(15, 0, 0, 0);
    right_layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* details = new QLabel(QStringLiteral("Snippet Details"));
    details->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: ") +
                           theme_manager->current_palette()[PaletteKey::HEADING_COLOR] + u';');
    header->addWidget(details);
    header->addStretch();
    auto* hint = new QLabel(QStringLiteral("(Ctrl+S to Save)"));
    hint->setStyleSheet(QStringLiteral("color: #777; font-size: 11px;"));
    header->addWidget(hint);
    right_layout->addLayout(header);

    auto* form = new QVBoxLayout;
    form->setSpacing(8);
    form->addWidget(new QLabel(QStringLiteral("Title:")));
    title_input = new QLineEdit;
    title_input->setPlaceholderText(QStringLiteral("Enter snippet title..."));
    title_input->setStyleSheet(QStringLiteral("font-size: 14px; padding: 5px;"));
    // QLineEdit cuts text at 32767 characters by default; titles of any length are kept whole.
    title_input->setMaxLength(std::numeric_limits<int>::max());
    form->addWidget(title_input);
    form->addWidget(new QLabel(QStringLiteral("Language:")));
    lang_input = new QLineEdit;
    lang_input->setPlaceholderText(QStringLiteral("e.g. Python, SQL, Bash"));
    lang_input->setMaxLength(std::numeric_limits<int>::max());
    form->addWidget(lang_input);
    form->addWidget(new QLabel(QStringLiteral("Code:")));
    code_editor = new CodeEditor;
    code_editor->setPlaceholderText(QStringLiteral("Write your code here..."));
    code_editor->setStyleSheet(
        QStringLiteral("font-family: 'Fira Code', monospace; font-size: 13px; padding: 10px;"));
    // The padding is the text's: the scroll bars inherit the editor's sheet, and within its
    // padding their handles had no room left to be drawn.
    for (QScrollBar* bar : {code_editor->verticalScrollBar(), code_editor->horizontalScrollBar()})
        bar->setStyleSheet(QStringLiteral("padding: 0px;"));
    keep_code_tab_stops(code_editor, CodeFont::view);
    form->addWidget(code_editor);
    form->addWidget(new QLabel(QStringLiteral("Description:")));
    desc_input = new ExactTextEdit;
    desc_input->setPlaceholderText(QStringLiteral("Add a description..."));
    desc_input->setMaximumHeight(80);
    form->addWidget(desc_input);
    right_layout->addLayout(form);

    auto* form_buttons = new QHBoxLayout;
    btn_delete = make_button(QStringLiteral("Delete"), 35);
    btn_delete->setObjectName(QStringLiteral("btn_delete"));
    btn_delete->setStyleSheet(
        QStringLiteral("background-color: #d32f2f; color: white; padding: 5px 20px;"));
    form_buttons->addWidget(btn_delete);
    form_buttons->addStretch();
    btn_save = make_button(QStringLiteral("Save Snippet"), 40);
    btn_save->setObjectName(QStringLiteral("btn_save"));
    btn_save->setStyleSheet(QStringLiteral("background-color: #388e3c; color: white; "
                                           "font-weight: bold; padding: 8px 30px;"));
    form_buttons->addWidget(btn_save);
    right_layout->addLayout(form_buttons);
    splitter->addWidget(right_pane);
    // The form pane, at index 1, gets stretch 2 while the list pane keeps its default of 0, so
    // extra window width goes to the form.
    splitter->setStretchFactor(1, 2);
    // While an import writes, or an export reads, the database would make a save wait for it.
    io_runner = new SnippetIoRunner(this, {btn_import, btn_export, btn_save, btn_delete});
    // The runner takes the pointers of four buttons, two of them from the form pane, so it can be
    // built only now. That is why its progress row joins the left column this late, landing below
    // the list's buttons.
    left_layout->addWidget(io_runner->progress_row);

    connect(search_input, &QLineEdit::textChanged, this,
            guarded(this, &MySnippetsPage::filter_snippets));
    connect(snippet_list, &QListWidget::itemClicked, this,
            guarded(this, &MySnippetsPage::on_snippet_selected));
    // The arrow keys only move the highlight; Return or Space opens the highlighted row, so the
    // form (and Delete) never acts on a row the user no longer sees highlighted.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // The widget context limits the key to the time the list itself has the focus. A wider
        // context would take Return and Space away from the editors and the search box.
        auto* open_row =
            new QShortcut(QKeySequence(key), snippet_list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(open_row, &QShortcut::activated, this, guarded([this] {
                    QListWidgetItem* item = snippet_list->currentItem();
                    // A current row need not be highlighted: clearSelection in select_current_row
                    // leaves the current item in place. After New Snippet, Return therefore opens
                    // nothing until a row is highlighted again.
                    if (item && item->isSelected())
                        on_snippet_selected(item);
                }));
    }
    connect(btn_new, &QPushButton::clicked, this, guarded([this] {
                if (resolve_unsaved_edits())
                    prepare_new_snippet();
            }));
    connect(btn_export, &QPushButton::clicked, this,
            guarded(this, &MySnippetsPage::show_export_dialog));
    auto* import_action =
        new SnippetImportAction(this, snippet_list, io_runner, [this](SnippetListRows* rows) {
            // With rows at hand the list is filled from them; a null pointer means it has to be
            // read from the database here. The signal below goes out even if that read fails,
            // because with_database reports the DatabaseError instead of passing it on.
            with_database(
                [this, rows] { rows ? show_list_rows(std::move(*rows)) : load_snippets(); });
            emit snippets_imported();
        });
    connect(btn_import, &QPushButton::clicked, import_action,
            guarded(import_action, &SnippetImportAction::choose_file));
    connect(btn_delete, &QPushButton::clicked, this,
            guarded(this, &MySnippetsPage::delete_snippet));
    connect(btn_save, &QPushButton::clicked, this, guarded(this, &MySnippetsPage::save_snippet));
    // A window shortcut is live only while its widget is visible, that is while the page is shown.
    auto* save_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut calls the slot without going through the button, so the button's disabled state
    // has to be tested by hand.
    connect(save_shortcut, &QShortcut::activated, this, guarded([this] {
                if (btn_save->isEnabled())
                    save_snippet();
            }));
}

void MySnippetsPage::load_snippets()
{
    ::Session session = db_manager->Session();
    // Reading ends before any widget or row vector is touched. If it throws, the old items,
    // hidden_rows and lowered_labels still belong together.
    SnippetListRows rows = read_snippet_list_rows(session);
    session.close();
    show_list_rows(std::move(rows));
}

// Takes the rows by value so that lowered_labels can be moved out of them. The labels, ids and
// lowered labels must have the same length and order, since a row number indexes each of them.
void MySnippetsPage::show_list_rows(SnippetListRows rows)
{
    snippet_list->clear();
    // clear() has deleted the items, so the old pointer dangles. select_current_row would write to
    // it when removing the bold font.
    shown_row = nullptr;
    hidden_rows.assign(rows.ids.size(), false);
    lowered_labels = std::move(rows.lowered_labels);
    // All rows go in at once, then get their ids with the model's notices held back: a notice
    // per row costs more than the rest of the fill.
    snippet_list->addItems(rows.labels);
    {
        const QSignalBlocker quiet(snippet_list->model());
        for (int row = 0; row < snippet_list->count(); ++row)
            snippet_list->item(row)->setData(Qt::UserRole, rows.ids[row]);
    }
    select_current_row();
    // The new rows are visible and hidden_rows is all false, so shown_again stays 0 here: this
    // call can only hide rows and does not reach the view reset.
    filter_snippets(search_input->text());
}

void MySnippetsPage::select_current_row()
{
    // An empty variant removes the row's own font, and the row falls back to the list's.
    if (shown_row)
        shown_row->setData(Qt::FontRole, QVariant());
    shown_row = nullptr;
    // An empty current_snippet_id ends the loop before its first step. With ids 9, 7, 4 in the
    // list and 7 in the form, the search stops at row 1. A snippet whose row is missing leaves
    // shown_row null, like a new one.
    for (int row = 0; row < snippet_list->count() && current_snippet_id; ++row)
        if (snippet_list->item(row)->data(Qt::UserRole).toLongLong() == *current_snippet_id) {
            shown_row = snippet_list->item(row);
            break;
        }
    if (!shown_row) {
        snippet_list->clearSelection();
        return;
    }
    // Bold stays on the form's row while the highlight moves elsewhere. Only the weight is set,
    // so the row keeps following the list's font size.
    QFont bold;
    bold.setBold(true);
    shown_row->setFont(bold);
    // This emits no itemClicked, so on_snippet_selected is not run again and the form is not
    // reloaded.
    snippet_list->setCurrentItem(shown_row);
}

void MySnippetsPage::filter_snippets(const QString& text)
{
    // The labels were lowered when the list was filled, so lowering the search text makes the
    // match ignore case. An empty search is contained in every label and hides nothing.
    const QString filter = text.toLower();
    const int count = snippet_list->count();
    std::vector<bool> hide(count);
    int shown_again = 0;
    int staying_hidden = 0;
    for (int row = 0; row < count; ++row) {
        hide[row] = !lowered_labels[row].contains(filter);
        // A row counts here only if it was hidden before: shown_again if it now matches,
        // staying_hidden if it still does not. Rows visible so far add to neither count.
        shown_again += hidden_rows[row] && !hide[row];
        staying_hidden += hidden_rows[row] && hide[row];
    }
    // Compares the work of the two ways. With 8 rows hidden and 2 of them still not matching, 6
    // come back against 2 to hide again, so the view is reset. If only 1 of the 8 came back, 7
    // would have to be hidden again, and that single row is shown on its own instead.
    if (shown_again > 0 && shown_again >= staying_hidden) {
        // The view searches its list of hidden rows for every row shown again, which grows
        // with the square of the list when most rows come back. Resetting the view shows them
        // all at once at the price of hiding again those that stay hidden; it also drops the
        // current and selected rows, which are put back unannounced.
        QListWidgetItem* current = snippet_list->currentItem();
        const QList<QListWidgetItem*> selected = snippet_list->selectedItems();
        const QSignalBlocker quiet(snippet_list);
        snippet_list->reset();
        // NoUpdate moves the current row without selecting it. The default command would highlight
        // a row that the user may have left unselected; the real selection is restored by the loop
        // below.
        if (current)
            snippet_list->setCurrentItem(current, QItemSelectionModel::NoUpdate);
        for (QListWidgetItem* item : selected)
            item->setSelected(true);
        // The reset made each row visible, and hidden_rows must say so. With the old values, rows
        // hidden both before and after would look unchanged to the loop below and stay in sight.
        hidden_rows.assign(count, false);
    }
    // Each row hidden or shown would ask for a repaint of its own; one for all of them will do.
    snippet_list->setUpdatesEnabled(false);
    for (int row = 0; row < count; ++row)
        if (hide[row] != hidden_rows[row])
            snippet_list->setRowHidden(row, hide[row]);
    snippet_list->setUpdatesEnabled(true);
    // Stored last, because the loop above compares the new state with the old one.
    hidden_rows = std::move(hide);
}

void MySnippetsPage::on_snippet_selected(QListWidgetItem* item)
{
    // Saving may refill the list, which deletes the item.
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    // The condition below runs from left to right. The question comes first, so a Save is finished
    // before the fetch, and a click on the form's own row reads back what was just stored. After
    // Discard the same click brings back the stored text.
    std::optional<UserSnippet> snippet;
    // A failed read, or a snippet removed by another copy of the program, changes nothing.
    if (!resolve_unsaved_edits() || !with_database([&] { snippet = SnippetForm::fetch(id); }) ||
        !snippet) {
        // The click has already moved the highlight; this returns it to the snippet that is still
        // in the form.
        select_current_row();
        return;
    }
    title_input->setText(snippet->title.value_or(QString()));
    lang_input->setText(snippet->language.value_or(QString()));
    code_editor->setPlainText(snippet->code.value_or(QString()));
    desc_input->setPlainText(snippet->description.value_or(QString()));
    // The boxes must be filled by now, since shown_fields reads them back as the state that later
    // edits are compared with. current_snippet_id is a reference into the form, so the row can be
    // marked only after this call.
    form.loaded(*snippet, shown_fields());
    select_current_row();
}

// Empties the form without asking. Callers settle unsaved edits first, as the New button and
// start_snippet_from do, or have just removed the snippet, as delete_snippet does.
void MySnippetsPage::prepare_new_snippet()
{
    form.clear();
    title_input->clear();
    lang_input->clear();
    code_editor->clear();
    desc_input->clear();
    select_current_row(); // none now: no row is selected or marked
}

void MySnippetsPage::save_snippet()
{
    // Only resolve_unsaved_edits needs the result, to decide whether its caller may go on.
    store_form();
}

bool MySnippetsPage::store_form()
{
    // Reached past the disabled Save button only from the question about unsaved edits.
    if (io_runner->busy() && !with_database([] {
            // Throwing inside with_database shows the refusal in the same box as a database
            // failure and makes the call return false, which ends the save.
            throw DatabaseError("an import or export is running; try again once it has ended");
        }))
        return false;
    const SnippetFields shown = shown_fields();
    SnippetForm::SaveMode mode = SnippetForm::SaveMode::if_unchanged;
    // Each round tries one save. A break below leaves the switch, not the loop, so the save is
    // repeated with the mode the user chose. For example, changed_elsewhere answered with
    // Overwrite leads to a second save in overwrite mode; if that one reports not_found, the user
    // is asked again. The fields were read once, before the loop, so the rounds save the same
    // text.
    for (;;) {
        SnippetForm::SaveResult result{};
        if (!with_database([&] { result = form.save(shown, mode); }))
            return false;
        switch (result) {
        case SnippetForm::SaveResult::saved:
            show_stored_fields();
            // The snippet is stored even when the list cannot be read back just now.
            with_database([this] { load_snippets(); });
            // Called before the message box, which holds this method until the user closes it.
            draft_keeper->keep_now();
            QMessageBox::information(this, QStringLiteral("Success"),
                                     QStringLiteral("Snippet saved successfully!"));
            return true;
        case SnippetForm::SaveResult::missing_fields:
            QMessageBox::warning(this, QStringLiteral("Required Fields"),
                                 QStringLiteral("Title and Code are required!"));
            return false;
        case SnippetForm::SaveResult::not_found:
            if (QMessageBox::question(
                    this, QStringLiteral("Snippet Not Found"),
                    QStringLiteral("This snippet no longer exists; it may have been deleted "
                                   "elsewhere.\nSave the form as a new snippet?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
                return false;
            mode = SnippetForm::SaveMode::as_new;
            break;
        case SnippetForm::SaveResult::changed_elsewhere: {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Snippet Changed"),
                            QStringLiteral("This snippet was changed elsewhere since it was "
                                           "opened.\nOverwrite it with the form, or save the "
                                           "form as a new snippet?"),
                            QMessageBox::NoButton, this);
            QPushButton* overwrite =
                box.addButton(QStringLiteral("Overwrite"), QMessageBox::DestructiveRole);
            QPushButton* as_new =
                box.addButton(QStringLiteral("Save as New"), QMessageBox::AcceptRole);
            box.addButton(QMessageBox::Cancel);
            // Return picks the choice that keeps the other version; overwriting takes a deliberate
            // click.
            box.setDefaultButton(as_new);
            box.exec();
            // Cancel, Escape and closing the box match neither button and end in the last branch:
            // nothing is stored and the boxes keep their text.
            if (box.clickedButton() == overwrite)
                mode = SnippetForm::SaveMode::overwrite;
            else if (box.clickedButton() == as_new)
                mode = SnippetForm::SaveMode::as_new;
            else
                return false;
            break;
        }
        }
    }
}

void MySnippetsPage::delete_snippet()
{
    // A snippet not saved yet has no row to delete.
    if (!current_snippet_id)
        return;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Delete"),
                         QStringLiteral("Delete this snippet?"), QMessageBox::Yes | QMessageBox::No,
                         this);
    question.setDefaultButton(QMessageBox::No);
    // The title comes from the form's record, not from the title box, so an edit not yet saved
    // does not change the name shown in the question.
    question.setInformativeText(QStringLiteral("\u201C%1\u201D will be deleted.")
                                    .arg(form.snippet().title.value_or(QString())));
    if (question.exec() != QMessageBox::Yes)
        return;
    // A snippet already gone deletes nothing; the form is reset and its stale row dropped.
    if (!with_database([this] { form.remove(); }))
        return;
    // Unsaved edits go with the deleted snippet, without a further question. Emptying the form
    // before the refill also leaves current_snippet_id empty, so no row is marked. The refill has
    // its own with_database call: if it fails, the deletion still stands.
    prepare_new_snippet();
    with_database([this] { load_snippets(); });
}

bool MySnippetsPage::has_unsaved_edits() const
{
    return form.is_modified(shown_fields());
}

bool MySnippetsPage::resolve_unsaved_edits()
{
    if (!has_unsaved_edits())
        return true;
    switch (QMessageBox::question(
        this, QStringLiteral("Unsaved Changes"),
        QStringLiteral("This snippet has unsaved changes.\nSave them first?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
    case QMessageBox::Save:
        // False when a required field is empty, the database fails or the user backs out of a
        // question, so the caller then leaves the form alone.
        return store_form();
    case QMessageBox::Discard:
        // Nothing is cleared here. The edits stay in the boxes until the caller replaces them, so
        // they survive if the read that follows fails.
        return true;
    default:
        return false;
    }
}

void MySnippetsPage::show_stored_fields()
{
    const SnippetFields& stored = form.fields();
    // Boxes that already match are left alone, because setText drops a line edit's undo history
    // and moves its cursor to the end.
    if (title_input->text() != stored.title)
        title_input->setText(stored.title);
    if (lang_input->text() != stored.language)
        lang_input->setText(stored.language);
    const std::pair<QTextEdit*, const QString*> boxes[] = {{code_editor, &stored.code},
                                                           {desc_input, &stored.description}};
    for (const auto& [box, text] : boxes) {
        // typed_text is also what shown_fields uses, so a box is compared here in the same form in
        // which it was handed to save.
        if (typed_text(*box->document()) == *text)
            continue;
        // One undoable edit, so Ctrl+Z brings back what was typed.
        const int position = box->textCursor().position();
        QTextCursor cursor(box->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(*text);
        // The stored text may be shorter than what was typed. A cursor at 45 in a text now 40
        // characters long goes to 40, since Qt refuses a position past the end.
        cursor.setPosition(std::min(position, static_cast<int>(text->size())));
        box->setTextCursor(cursor);
    }
}

SnippetFields MySnippetsPage::shown_fields() const
{
    // The braces fill SnippetFields by position: title, language, code, description.
    return {title_input->text(), lang_input->text(), typed_text(*code_editor->document()),
            typed_text(*desc_input->document())};
}

void MySnippetsPage::show_export_dialog()
{
    with_database([this] {
        // The outer with_database covers what the dialog throws directly. A failure handed over as
        // an exception pointer is thrown again inside a with_database call of its own, so both
        // kinds end in the same message box.
        run_export_dialog(this, *io_runner, [this](std::exception_ptr failure) {
            with_database([&failure] { std::rethrow_exception(failure); });
        });
    });
}

bool MySnippetsPage::with_database(const std::function<void()>& action)
{
    // The action runs before this returns, so callers may capture their locals by reference. Only
    // DatabaseError is caught; any other exception passes through to the caller.
    try {
        action();
        return true;
    } catch (const DatabaseError& error) {
        QMessageBox::critical(this, QStringLiteral("Database Error"),
                              "The snippets database could not be used: " +
                                  QString::fromUtf8(error.what()));
        return false;
    }
}

void MySnippetsPage::start_snippet_from(const SnippetFields& fields)
{
    if (!resolve_unsaved_edits())
        return;
    // This drops the id of the snippet edited before, so a later Save stores a new one instead of
    // changing that one. The form state is not told about the texts set below, so they count as
    // unsaved edits.
    prepare_new_snippet();
    title_input->setText(fields.title);
    lang_input->setText(fields.language);
    code_editor->setPlainText(fields.code);
    desc_input->setPlainText(fields.description);
    title_input->setFocus();
}
