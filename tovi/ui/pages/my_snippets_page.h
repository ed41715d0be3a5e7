#pragma once

#include "views/snippet_form.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class DraftKeeper;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTextEdit;
class QVBoxLayout;
class SnippetIoRunner;
struct SnippetListRows;

// The user's own snippets: a filtered list, newest first, and a form that edits one of them.
// The page keeps no records, only its list rows and the form's state; every action goes to the
// database. Nothing typed is dropped unasked: replacing a form with unsaved edits asks first.
// Ctrl+S saves while the page is shown.
class MySnippetsPage : public QWidget {
    Q_OBJECT

public:
    // Fills the list; a database failure here escapes, as the window cannot be built without it.
    MySnippetsPage();

    void init_ui();
    // Refills the list newest first, keeps the filter applied and selects the snippet in the
    // form. Throws DatabaseError; the list is left as it was then.
    void load_snippets();
    // Fills the list with rows read already, as load_snippets does with those it reads.
    void show_list_rows(SnippetListRows rows);
    void filter_snippets(const QString& text);
    void on_snippet_selected(QListWidgetItem* item);
    void prepare_new_snippet();
    void save_snippet();
    void delete_snippet();
    void show_export_dialog();

    // Whether the form differs from what was last loaded or saved.
    bool has_unsaved_edits() const;
    // Asks Save / Discard / Cancel when the form holds unsaved edits; call it before anything
    // that replaces or drops the form. True when that may go on: nothing was unsaved, the edits
    // were saved, or the user chose to discard them.
    bool resolve_unsaved_edits();

private:
    // Declared before current_snippet_id, which refers to it.
    SnippetForm form;

public:
    // The snippet the form edits; empty for one not saved yet.
    const std::optional<qint64>& current_snippet_id = form.id();

    QSplitter* splitter;
    QLineEdit* search_input;
    QListWidget* snippet_list;
    QPushButton* btn_new;
    QPushButton* btn_export;
    QPushButton* btn_import;
    QVBoxLayout* right_layout;
    QLineEdit* title_input;
    QLineEdit* lang_input;
    QTextEdit* code_editor;
    QTextEdit* desc_input;
    QPushButton* btn_delete;
    QPushButton* btn_save;
    // Keeps the unsaved form in the database while the user types; offers one left behind.
    DraftKeeper* draft_keeper;
    // Runs imports and exports off the GUI thread, with their progress bar and Cancel below the
    // list's buttons.
    SnippetIoRunner* io_runner;

    // Opens a new, unsaved snippet holding `fields`, as "New Snippet" then typing them would:
    // unsaved edits in the form are resolved first, and nothing is stored until Save.
    void start_snippet_from(const SnippetFields& fields);

signals:
    // An import stored snippets through a connection of its own, which the window's does not
    // see; the list shows them already.
    void snippets_imported();

private:
    friend class DraftKeeper;

    // Runs one action against the database. A failure (a locked or read-only file, a full disk)
    // abandons the action with nothing of it committed and is shown with SQLite's message; the
    // form keeps what the user typed. True when the action ran to its end.
    bool with_database(const std::function<void()>& action);
    // What the four boxes hold.
    SnippetFields shown_fields() const;
    // Saves the form, asking when its row is gone or was changed elsewhere. True when saved.
    bool store_form();
    // After a save: the boxes show exactly what was stored, so the next edit is compared with
    // the truth.
    void show_stored_fields();
    // Selects and marks the row of the snippet the form edits, or none, without running a click.
    void select_current_row();

    // The row of the snippet the form edits, in bold; null when it has no row.
    QListWidgetItem* shown_row = nullptr;
    // Which list rows the filter hides; asking the view costs a search of its hidden rows.
    std::vector<bool> hidden_rows;
    // Each row's label lower-cased once, when the list is filled, so a keystroke lower-cases only
    // the filter and reads no item data.
    std::vector<QString> lowered_labels;
};
