/*
 * Drives a real MySnippetsPage with mouse clicks, key presses and scripted answers to its message
 * boxes, then compares the form, the list labels and the rows read back from the database. Each
 * test gets its own sandbox, database, theme manager and page. Rows go in through store() and are
 * opened by their place in the list, which is newest first, while stored() is read in the order
 * they were added, so the two indexes often differ. A ModalAnswerer has to exist before the input
 * that leads to a box, and its list of seen boxes is checked afterwards.
 */
#include "database/manager.h"
#include "support/modal_answerer.h"
#include "support/snippet_page_support.h"
#include "support/test_support.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/snippet_io_runner.h"
#include "utils/theme_manager.h"
#include "views/snippet_form.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// What the program wrote to standard output, without the test log's own lines (Qt's warnings
// land there while the output is captured).
QStringList program_lines(const StdoutCapture& output)
{
    // Static, so the pattern is compiled once. The anchor and the space after the tag keep a
    // program line that merely mentions such a word.
    static const QRegularExpression test_log(QStringLiteral("^(QWARN|QDEBUG|QINFO|QSYSTEM) "));
    QStringList lines = output.lines();
    lines.removeIf([](const QString& line) { return test_log.match(line).hasMatch(); });
    return lines;
}

// The form in which ModalAnswerer lists a box it has seen: kind, title and text, joined by bars.
// The delete question shows a fourth part, the line that names the snippet.
const QString saved = QStringLiteral("information|Success|Snippet saved successfully!");

} // namespace

// Qt Test calls the private slots one after another, with init() and cleanup() around each test
// and each data row, so no test depends on snippets another has stored. Slots ending in _data
// supply the rows for the slot of the same name.
class TestMySnippetsPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void builds_the_page();
    void construction_lists_newest_first();
    void click_fills_the_form();
    void new_snippet_clears_the_form_only();
    void save_rejects_missing_fields_data();
    void save_rejects_missing_fields();
    void save_new_snippet_makes_it_current();
    void save_existing_snippet_updates_it();
    void save_keeps_indentation_data();
    void save_keeps_indentation();
    void keys_open_the_highlighted_row();
    void reload_honours_the_filter();
    void delete_asks_first_data();
    void delete_asks_first();
    void delete_without_current_snippet_does_nothing();
    void snippet_deleted_elsewhere();
    void locked_database_keeps_the_form();
    void filter_data();
    void filter();
    void widening_the_filter_keeps_the_selection();
    void ctrl_s_saves_while_shown();
    void odd_and_huge_text_round_trips();
    void export_without_snippets();
    void export_dialog_and_cancel();
    void export_writes_by_extension_data();
    void export_writes_by_extension();
    void export_failure_keeps_the_old_file_data();
    void export_failure_keeps_the_old_file();

private:
    void store(const std::vector<UserSnippet>& snippets);
    std::vector<UserSnippet> stored();
    void click_row(int row);
    void fill_form(const QString& title, const QString& language, const QString& code,
                   const QString& description);
    // With visible_only set, rows hidden by the filter are left out; otherwise the whole list is
    // returned in its order.
    QStringList labels(bool visible_only = false);

    // Declared in the order they are built. The globals db_manager and theme_manager point to the
    // objects held here, so they are valid from init() until cleanup().
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<MySnippetsPage> page;
};

void TestMySnippetsPage::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    // The globals are set before the page is built, because the page reads the stored snippets
    // while it is being constructed.
    db_manager = database.get();
    themes = std::make_unique<ThemeManager>();
    theme_manager = themes.get();
    page = std::make_unique<MySnippetsPage>();
    page->show();
}

void TestMySnippetsPage::cleanup()
{
    // Reverse of init(): the page goes while the database and theme manager still exist. After
    // ctrl_s_saves_while_shown() the pointer is already null and the reset does nothing.
    page.reset();
    themes.reset();
    database.reset();
    sandbox.reset();
}

void TestMySnippetsPage::store(const std::vector<UserSnippet>& snippets)
{
    // The page is passed along because tests click rows directly after this call, so its list has
    // to show the new snippets by then.
    store_snippets(*page, snippets);
}

std::vector<UserSnippet> TestMySnippetsPage::stored()
{
    return stored_snippets();
}

void TestMySnippetsPage::click_row(int row)
{
    page->show();
    click_snippet_row(*page, row);
}

void TestMySnippetsPage::fill_form(const QString& title, const QString& language,
                                   const QString& code, const QString& description)
{
    fill_snippet_form(*page, title, language, code, description);
}

QStringList TestMySnippetsPage::labels(bool visible_only)
{
    QStringList result;
    // The filter hides items and does not remove them. That is why row numbers used with
    // click_row() count hidden rows too.
    for (int row = 0; row < page->snippet_list->count(); ++row)
        if (!visible_only || !page->snippet_list->item(row)->isHidden())
            result << page->snippet_list->item(row)->text();
    return result;
}

void TestMySnippetsPage::builds_the_page()
{
    QCOMPARE(page->splitter->count(), 2);
    QCOMPARE(page->search_input->placeholderText(), "Search snippets...");
    QCOMPARE(page->findChild<QLabel*>("page_title")->text(), "My Snippets");
    QCOMPARE(page->btn_new->text(), "New Snippet");
    QCOMPARE(page->btn_export->text(), "Export");
    // Compares the object found by name with the member, so a renamed widget is noticed even if
    // its text stays the same.
    QCOMPARE(page->findChild<QPushButton*>("btn_delete"), page->btn_delete);
    QCOMPARE(page->findChild<QPushButton*>("btn_save")->text(), "Save Snippet");
    QCOMPARE(page->title_input->placeholderText(), "Enter snippet title...");
    QCOMPARE(page->lang_input->placeholderText(), "e.g. Python, SQL, Bash");
    QCOMPARE(page->code_editor->placeholderText(), "Write your code here...");
    QVERIFY(!page->code_editor->acceptRichText());
    QCOMPARE(page->desc_input->maximumHeight(), 80);
    // Collects the texts of the labels first, so the check depends neither on their order nor on
    // their object names.
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    for (const char* text :
         {"Snippet Details", "(Ctrl+S to Save)", "Title:", "Language:", "Code:", "Description:"})
        QVERIFY2(texts.contains(text), text);
}

void TestMySnippetsPage::construction_lists_newest_first()
{
    // Stored out of order on purpose. Newest and Old differ by 120 microseconds and one of them
    // has no fraction at all; Middle is a microsecond short of Old; Undated has no timestamp and
    // must come last.
    store({make_snippet("Old", "C", "a", "", "2024-03-05T14:07:09"),
           make_snippet("Undated", "C", "b", "", std::nullopt),
           make_snippet("Newest", "Go", "c", "", "2024-03-05T14:07:09.000120"),
           make_snippet("Middle", "", "d", std::nullopt, "2024-03-05T14:07:08.999999")});
    // A second page, built after the rows exist, so the list comes from its constructor alone. It
    // is never shown, and labels(true) still works because it asks the items whether they are
    // hidden.
    page = std::make_unique<MySnippetsPage>();
    QCOMPARE(labels(), (QStringList{"Newest (Go)", "Old (C)", "Middle ()", "Undated (C)"}));
    QCOMPARE(labels(true).size(), 4);
    QVERIFY(page->snippet_list->selectedItems().isEmpty());
    QVERIFY(!page->current_snippet_id);
    QVERIFY(page->title_input->text().isEmpty());
    QVERIFY(page->code_editor->toPlainText().isEmpty());
}

void TestMySnippetsPage::click_fills_the_form()
{
    store({make_snippet("First", "C", "int a;", std::nullopt, "2024-01-01T00:00:01"),
           make_snippet("Second", " Py ", "x = 1", "about x", "2024-01-01T00:00:02")});
    // Text in the form with no snippet open counts as unsaved edits, so the click below must ask
    // before it replaces them.
    fill_form("unsaved", "edits", "are", "discarded");
    {
        ModalAnswerer answerer({press(QMessageBox::Discard)});
        click_row(1);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(answerer.seen.front().startsWith("question|Unsaved Changes|"));
    }
    // Ids count from 1 in the order of storing, while the list is newest first: "First" has id 1
    // and stands in row 1, "Second" has id 2 and stands in row 0.
    QCOMPARE(page->current_snippet_id, std::optional<qint64>(1));
    QCOMPARE(page->title_input->text(), "First");
    QCOMPARE(page->lang_input->text(), "C");
    QCOMPARE(page->code_editor->toPlainText(), "int a;");
    QCOMPARE(page->desc_input->toPlainText(), ""); // null shows as an empty box
    QCOMPARE(page->snippet_list->selectedItems(), QList{page->snippet_list->item(1)});
    // No answerer is needed here: the form was just loaded and has no edits, so the click raises
    // no question.
    click_row(0);
    QCOMPARE(page->current_snippet_id, std::optional<qint64>(2));
    QCOMPARE(page->lang_input->text(), " Py ");
    QCOMPARE(page->desc_input->toPlainText(), "about x");
    // Arrow keys move the selection but leave the form alone.
    QTest::keyClick(page->snippet_list, Qt::Key_Down);
    // The Down key moved the highlight to "First", yet the form must still show "Second".
    QCOMPARE(page->title_input->text(), "Second");
}

void TestMySnippetsPage::new_snippet_clears_the_form_only()
{
    store({make_snippet("Alpha", "C", "a", "", "2024-01-01T00:00:01"),
           make_snippet("Beta", "Go", "b", "", "2024-01-01T00:00:02")});
    click_row(0);
    // Hides "Beta (Go)", the very snippet that is open, so the test also covers New while the open
    // row is filtered out.
    page->search_input->setText("alp");
    QTest::mouseClick(page->btn_new, Qt::LeftButton);
    QVERIFY(!page->current_snippet_id);
    QVERIFY(page->title_input->text().isEmpty() && page->lang_input->text().isEmpty());
    QVERIFY(page->code_editor->toPlainText().isEmpty() &&
            page->desc_input->toPlainText().isEmpty());
    QVERIFY(page->snippet_list->selectedItems().isEmpty());
    QCOMPARE(page->search_input->text(), "alp");
    QCOMPARE(labels(true), QStringList{"Alpha (C)"});
    // Both rows are still in the list; just the filter keeps one of them out of sight.
    QCOMPARE(labels().size(), 2);
}

void TestMySnippetsPage::save_rejects_missing_fields_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    // Says whether a stored snippet is opened first, so that the rejection is tested for an update
    // as well as for a new snippet.
    QTest::addColumn<bool>("current");
    QTest::newRow("empty title") << ""
                                 << "code" << false;
    // The no-break space has to count as blank too, like the space and the tab before it.
    QTest::newRow("blank title") << " \t\u00a0"
                                 << "code" << true;
    QTest::newRow("blank code") << "Title"
                                << " \n\t \n"
                                << false;
    QTest::newRow("both empty, editing a stored one") << ""
                                                      << "" << true;
}

void TestMySnippetsPage::save_rejects_missing_fields()
{
    QFETCH(QString, title);
    QFETCH(QString, code);
    QFETCH(bool, current);
    store({make_snippet("Kept", "C", "kept", "", "2024-01-01T00:00:01")});
    // Opening comes before filling, since the click would otherwise replace the text under test.
    if (current)
        click_row(0);
    fill_form(title, "Lang", code, "desc");
    const auto id_before = page->current_snippet_id;
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{"warning|Required Fields|Title and Code are required!"});
    QCOMPARE(page->current_snippet_id, id_before);
    // A rejected save leaves the form exactly as typed: the blank title is not trimmed away and
    // the open snippet stays open.
    QCOMPARE(page->title_input->text(), title);
    QCOMPARE(page->code_editor->toPlainText(), code);
    QCOMPARE(stored().size(), size_t(1));
    QCOMPARE(stored().front().code, Text("kept"));
}

void TestMySnippetsPage::save_new_snippet_makes_it_current()
{
    store({make_snippet("Older", "C", "a", "", "2020-01-01T00:00:00")});
    // Each field has its own rule. The title loses the spaces on both sides, the language and
    // description keep theirs, and the code loses its empty first line and trailing line feeds but
    // keeps its two-space indentation.
    fill_form("  Quick sort  ", "  C  ", "\n  qsort(a);\n\n", "  sorts  ");
    {
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{saved});
    }
    std::vector<UserSnippet> rows = stored();
    QCOMPARE(rows.size(), size_t(2));
    // A copy, not a reference: rows is assigned anew further down, and the id and timestamp are
    // still needed then.
    const UserSnippet added = rows.back();
    QCOMPARE(added.title, Text("Quick sort"));
    QCOMPARE(added.language, Text("  C  "));
    QCOMPARE(added.code, Text("  qsort(a);"));
    QCOMPARE(added.description, Text("  sorts  "));
    // A timestamp in ISO form to the second, with either six digits of fraction or none.
    QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?$)")
                .match(*added.created_at)
                .hasMatch());
    // The form shows what was stored, and the new snippet is the one it edits, its row selected.
    QCOMPARE(page->title_input->text(), "Quick sort");
    QCOMPARE(page->code_editor->toPlainText(), "  qsort(a);");
    QVERIFY(!page->has_unsaved_edits());
    // The id given by the database has to reach the page; without it the second Save below would
    // add another row.
    QCOMPARE(page->current_snippet_id, added.id);
    QCOMPARE(labels(), (QStringList{"Quick sort (  C  )", "Older (C)"}));
    QCOMPARE(page->snippet_list->selectedItems(), QList{page->snippet_list->item(0)});

    // A second Save updates it instead of storing a duplicate.
    page->code_editor->setPlainText("qsort(b);");
    {
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{saved});
    }
    rows = stored();
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows.back().code, Text("qsort(b);"));
    // An update keeps the time of creation, and with it the snippet's place in the list.
    QCOMPARE(rows.back().created_at, added.created_at);

    // Delete right after saving deletes it.
    {
        ModalAnswerer answerer({press(QMessageBox::Yes)});
        QTest::mouseClick(page->btn_delete, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{"question|Delete|Delete this snippet?|"
                                            "\u201CQuick sort\u201D will be deleted."});
    }
    QCOMPARE(stored().size(), size_t(1));
    QCOMPARE(labels(), QStringList{"Older (C)"});
}

void TestMySnippetsPage::save_existing_snippet_updates_it()
{
    store({make_snippet("Keep place", "C", "a", "d", "2024-01-01T00:00:02"),
           make_snippet("Newer", "C", "b", "", "2024-01-01T00:00:03")});
    // Row 1 is "Keep place", the older of the two, which was stored first and so has id 1.
    click_row(1);
    fill_form("Renamed", "Rust", "fn main() {}", "");
    // The second press saves a form without edits. It must report success again and still leave
    // two rows.
    for (int press_count = 0; press_count < 2; ++press_count) {
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{saved});
    }
    const std::vector<UserSnippet> rows = stored();
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows.front().title, Text("Renamed"));
    // An emptied description is stored as empty text, not as null.
    QCOMPARE(rows.front().description, Text(""));
    QCOMPARE(rows.front().created_at, Text("2024-01-01T00:00:02"));
    QCOMPARE(page->current_snippet_id, std::optional<qint64>(1));
    // "Renamed" stays in second place because its timestamp is unchanged; a save that stamped the
    // current time would move it to the top.
    QCOMPARE(labels(), (QStringList{"Newer (C)", "Renamed (Rust)"}));
    QCOMPARE(page->snippet_list->selectedItems(), QList{page->snippet_list->item(1)});
    QCOMPARE(page->title_input->text(), "Renamed");
}

void TestMySnippetsPage::save_keeps_indentation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("tab-indented Python") << "\tif x:\n\t\treturn 1\n"
                                         << "\tif x:\n\t\treturn 1";
    // The first two lines are empty or hold white space alone, so they go as whole lines. The four
    // spaces before "key" belong to a line with text and stay; trimming the text as a whole would
    // take them too.
    QTest::newRow("blank lines before and after") << "\n \t\n    key: value\n  \n\n"
                                                  << "    key: value";
    // The two spaces after the 1 go together with the line end, since the end of the text loses
    // white space of every kind tested here, not just line breaks.
    QTest::newRow("CR LF blank lines") << "\r\n\r\n  x = 1  \r\n"
                                       << "  x = 1";
    // U+2028 ends the empty first line, so that line is dropped. The no-break space and space
    // before "deep" are indentation and stay, while the no-break space and separator after it are
    // trailing white space.
    QTest::newRow("a line separator ends a blank line") << "\u2028\u00a0 deep\u00a0\u2028"
                                                        << "\u00a0 deep";
    // The tab before "cc" is part of the recipe and must survive. The last line holds a lone tab,
    // so it is trailing white space and goes together with its line feed.
    QTest::newRow("Makefile recipe") << "all:\n\tcc -o a a.c\n\t"
                                     << "all:\n\tcc -o a a.c";
    QTest::newRow("already clean") << "  a\n b"
                                   << "  a\n b";
}

// Leading blank lines and trailing white space go; the first line keeps its indentation, and
// the form then shows exactly what was stored, undoably.
void TestMySnippetsPage::save_keeps_indentation()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    fill_form("T", "Python", typed, "");
    // Taken before the first save. The editor turns CR LF into LF, so undo has to lead back to
    // this text and not to the literal in the row.
    const QString shown = typed_text(*page->code_editor->document()); // CR LF reads as LF
    // The second round saves text that is already trimmed. It must neither shorten it further nor
    // add a row, and it must not add an undo step either, because a single Ctrl+Z is tried below.
    for (int press_count = 0; press_count < 2; ++press_count) {
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{saved});
        QCOMPARE(this->stored().size(), size_t(1));
        // The column fetched above hides the method of the same name, which is why the method is
        // called through this.
        QCOMPARE(this->stored().front().code, Text(stored));
        QCOMPARE(typed_text(*page->code_editor->document()), stored);
        QVERIFY(!page->has_unsaved_edits());
    }
    // Where trimming changed nothing there is nothing to undo, so the "already clean" row ends
    // here.
    if (typed != stored) {
        page->code_editor->setFocus();
        QTest::keyClick(page->code_editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(typed_text(*page->code_editor->document()), shown);
        // After the undo the form differs from the stored text again, so it has to count as
        // edited.
        QVERIFY(page->has_unsaved_edits());
    }
}

// The arrow keys move the highlight only; Return or Space opens the highlighted row as a click
// does, and the row whose snippet the form shows stays marked, so Delete never removes a snippet
// the user no longer sees.
void TestMySnippetsPage::keys_open_the_highlighted_row()
{
    // "First" has the later timestamp and is row 0; "Second" is row 1.
    store({make_snippet("First", "C", "first", "", "2024-01-01T00:00:02"),
           make_snippet("Second", "C", "second", "", "2024-01-01T00:00:01")});
    QListWidget* list = page->snippet_list;
    // The open snippet is marked in bold, apart from the selection, because the highlight can move
    // on while the form stays.
    const auto marked = [list] {
        QStringList rows;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->font().bold())
                rows << list->item(row)->text();
        return rows;
    };
    click_row(1);
    QCOMPARE(page->title_input->text(), "Second");
    // Return and Space reach the list through its shortcuts, which need it to hold the focus.
    const auto focus_list = [this, list] {
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        list->setFocus();
    };
    focus_list();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->selectedItems(), QList{list->item(0)});
    QCOMPARE(page->title_input->text(), "Second");
    QCOMPARE(marked(), QStringList{"Second (C)"});
    {
        // The question must name "Second", which the form shows, although "First" is highlighted.
        // No keeps both snippets for the steps that follow.
        ModalAnswerer answerer({press(QMessageBox::No)});
        QTest::mouseClick(page->btn_delete, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{"question|Delete|Delete this snippet?|"
                                            "\u201CSecond\u201D will be deleted."});
    }
    focus_list(); // a closed message box leaves no window active offscreen
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
        // With two rows, going down from row 0 and up from row 1 puts the highlight on the other
        // row whichever was current.
        QTest::keyClick(list, list->currentRow() == 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, key);
        // Labels read "title (language)", so the part before the first space is the title. This
        // works as long as the titles stored above are single words.
        QCOMPARE(page->title_input->text(), list->currentItem()->text().section(' ', 0, 0));
        QCOMPARE(marked(), QStringList{list->currentItem()->text()});
    }
    // Unsaved edits are asked about first, as for a click; Cancel keeps the form and its row.
    page->code_editor->setPlainText("edited");
    const QString shown = page->title_input->text();
    // Moves the highlight off the open row, so that the cancelled Return has something to take
    // back.
    QTest::keyClick(list, list->currentRow() == 0 ? Qt::Key_Down : Qt::Key_Up);
    {
        ModalAnswerer answerer({press(QMessageBox::Cancel)});
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(answerer.seen,
                 QStringList{"question|Unsaved Changes|This snippet has unsaved changes.\n"
                             "Save them first?"});
    }
    QCOMPARE(page->title_input->text(), shown);
    QCOMPARE(page->code_editor->toPlainText(), "edited");
    QCOMPARE(marked(), QStringList{shown + " (C)"});
    // Cancel also moves the highlight back to the row the form shows.
    QCOMPARE(list->currentItem()->text(), shown + " (C)");
    // A new snippet has no row: none stays marked.
    ModalAnswerer discard({press(QMessageBox::Discard)});
    QTest::mouseClick(page->btn_new, Qt::LeftButton);
    QVERIFY(marked().isEmpty());
    QVERIFY(list->selectedItems().isEmpty());
}

void TestMySnippetsPage::reload_honours_the_filter()
{
    store({make_snippet("Alpha", "C", "a", "", "2024-01-01T00:00:01"),
           make_snippet("Beta", "Go", "b", "", "2024-01-01T00:00:02"),
           make_snippet("Gamma", "C", "c", "", "2024-01-01T00:00:03")});
    // Matches the language part of the label "Alpha (C)" although the case differs, so the filter
    // works on the whole label.
    page->search_input->setText("(c)");
    QCOMPARE(labels(true), (QStringList{"Gamma (C)", "Alpha (C)"}));
    // "Beta (Go)" is hidden but keeps its number: Gamma is 0, Beta 1 and Alpha 2.
    click_row(2);
    // The new language makes the label "Alpha (Go)", which "(c)" no longer matches. After the save
    // the row must vanish from view, which shows that the filter is applied again to the refreshed
    // list.
    fill_form("Alpha", "Go", "a", "");
    {
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
    }
    QCOMPARE(labels(true), QStringList{"Gamma (C)"});
    QCOMPARE(page->search_input->text(), "(c)");
    click_row(0);
    {
        ModalAnswerer answerer({press(QMessageBox::Yes)});
        QTest::mouseClick(page->btn_delete, Qt::LeftButton);
    }
    // Both remaining rows are in the list and both are hidden, since neither language is C.
    QCOMPARE(labels(), (QStringList{"Beta (Go)", "Alpha (Go)"}));
    QVERIFY(labels(true).isEmpty());
}

void TestMySnippetsPage::delete_asks_first_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("Enter takes the default, No") << "Enter" << false;
}

void TestMySnippetsPage::delete_asks_first()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    store({make_snippet("Doomed", "C", "a", "", "2024-01-01T00:00:01"),
           make_snippet("Other", "C", "b", "", "2024-01-01T00:00:02")});
    click_row(1);
    // The edit shows two things: Delete asks its own question and not the one about unsaved
    // changes, and any answer but Yes leaves the edit in the form.
    page->code_editor->setPlainText("unsaved edit");
    // Escape and Return are sent as keys, not as button presses, so these rows test which buttons
    // the box assigns to them.
    ModalAnswerer answerer({answer == "Yes"      ? press(QMessageBox::Yes)
                            : answer == "No"     ? press(QMessageBox::No)
                            : answer == "Escape" ? key(Qt::Key_Escape)
                                                 : key(Qt::Key_Return)});
    QTest::mouseClick(page->btn_delete, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{"question|Delete|Delete this snippet?|"
                                        "\u201CDoomed\u201D will be deleted."});
    if (deleted) {
        QCOMPARE(stored().size(), size_t(1));
        QVERIFY(!page->current_snippet_id);
        QVERIFY(page->title_input->text().isEmpty());
        QVERIFY(page->code_editor->toPlainText().isEmpty());
        QCOMPARE(labels(), QStringList{"Other (C)"});
        QVERIFY(page->snippet_list->selectedItems().isEmpty());
    } else {
        QCOMPARE(stored().size(), size_t(2));
        QCOMPARE(page->current_snippet_id, std::optional<qint64>(1));
        QCOMPARE(page->code_editor->toPlainText(), "unsaved edit");
        QCOMPARE(labels().size(), 2);
    }
}

void TestMySnippetsPage::delete_without_current_snippet_does_nothing()
{
    store({make_snippet("Safe", "C", "a", "", "2024-01-01T00:00:01")});
    fill_form("typed", "", "text", "");
    // No answers are listed, because no box may open when the form does not show a stored snippet.
    ModalAnswerer answerer;
    QTest::mouseClick(page->btn_delete, Qt::LeftButton);
    QVERIFY(answerer.seen.isEmpty());
    QCOMPARE(stored().size(), size_t(1));
    QCOMPARE(page->title_input->text(), "typed");
}

void TestMySnippetsPage::snippet_deleted_elsewhere()
{
    store({make_snippet("Gone", "C", "a", "", "2024-01-01T00:00:01"),
           make_snippet("Stays", "C", "b", "", "2024-01-01T00:00:02")});
    // Row 0 is "Stays", with id 2; "Gone", with id 1, is row 1.
    click_row(0);
    {
        ::Session other = db_manager->Session(); // another running copy, in effect
        // Both rows are removed behind the page's back: its list still shows them and its form
        // still has id 2 open.
        other.remove(*other.get<UserSnippet>(1));
        other.remove(*other.get<UserSnippet>(2));
        other.commit();
    }
    // A click on a stale row changes nothing, even when the edits may be discarded.
    fill_form("typed title", "Go", "typed code", "typed description");
    {
        ModalAnswerer answerer({press(QMessageBox::Discard)});
        // The answer allows the edits to be dropped, but the row can no longer be read, so there
        // is nothing to put in their place and the form must stay.
        click_row(1);
        QCOMPARE(answerer.seen.size(), 1);
    }
    QCOMPARE(page->current_snippet_id, std::optional<qint64>(2));
    QCOMPARE(page->title_input->text(), "typed title");
    // The highlight returns from the clicked row to the one the form belongs to.
    QCOMPARE(page->snippet_list->selectedItems(), QList{page->snippet_list->item(0)});

    // Save asks; No keeps everything as it is.
    {
        ModalAnswerer answerer({press(QMessageBox::No)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(answerer.seen.front().startsWith("question|Snippet Not Found|"));
    }
    QVERIFY(stored().empty());
    QCOMPARE(page->code_editor->toPlainText(), "typed code");
    QCOMPARE(page->current_snippet_id, std::optional<qint64>(2));

    // Yes stores the form as a new snippet, which becomes current.
    {
        // Two boxes follow one click: the question whether to store the form as new, then the
        // success message.
        ModalAnswerer answerer({press(QMessageBox::Yes), press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(answerer.seen.back(), saved);
    }
    std::vector<UserSnippet> rows = stored();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows.front().title, Text("typed title"));
    QCOMPARE(rows.front().description, Text("typed description"));
    // Compared with the id just stored, not with a fixed number, because the new row's id is up to
    // the database.
    QCOMPARE(page->current_snippet_id, rows.front().id);
    // The list is read anew after the save, so the two stale rows are gone as well.
    QCOMPARE(labels(), QStringList{"typed title (Go)"});

    // Delete of a stale snippet deletes nothing, resets the form and drops the stale row.
    store({make_snippet("Also gone", "C", "c", "", "2999-01-01T00:00:00")});
    click_row(0);
    {
        ::Session other = db_manager->Session();
        other.remove(*other.get<UserSnippet>(*page->current_snippet_id));
        other.commit();
    }
    {
        ModalAnswerer answerer({press(QMessageBox::Yes)});
        QTest::mouseClick(page->btn_delete, Qt::LeftButton);
    }
    QVERIFY(!page->current_snippet_id);
    QVERIFY(page->title_input->text().isEmpty());
    QCOMPARE(labels(), QStringList{"typed title (Go)"});
    QCOMPARE(stored().size(), size_t(1));
}

void TestMySnippetsPage::locked_database_keeps_the_form()
{
    store({make_snippet("Existing", "C", "a", "", "2024-01-01T00:00:01")});
    click_row(0);
    fill_form("Edited", "C", "edited code", "edited");
    // Matches nothing, so the open snippet is hidden while the save fails. The label checks below
    // call labels() without the visible-only flag, which sees hidden rows.
    page->search_input->setText("zzz");
    {
        // Another connection holds the write lock past the busy timeout.
        Connection other(database->database_path());
        // Takes the write lock at once; a plain BEGIN would wait for the first write and block
        // nobody.
        other.execute("BEGIN IMMEDIATE");
        ModalAnswerer answerer;
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY2(answerer.seen.front().startsWith("critical|Database Error|") &&
                     answerer.seen.front().contains("database is locked"),
                 qPrintable(answerer.seen.front()));
        other.execute("ROLLBACK");
    }
    QCOMPARE(page->title_input->text(), "Edited");
    QCOMPARE(page->code_editor->toPlainText(), "edited code");
    QCOMPARE(page->current_snippet_id, std::optional<qint64>(1));
    QCOMPARE(stored().front().title, Text("Existing"));
    // The label still shows the stored title, not the edited one, so the list agrees with the
    // database after the failure.
    QCOMPARE(labels(), QStringList{"Existing (C)"});

    // With the lock released, the same form is saved without retyping, and as an update: the count
    // stays at one.
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{saved});
    QCOMPARE(stored().front().title, Text("Edited"));
    QCOMPARE(stored().size(), size_t(1));
}

void TestMySnippetsPage::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("visible");
    // In list order, newest first, the reverse of the order in which the test stores them.
    const QStringList all{"Zeta (Go)", "\u00c4rger \u03a3\u039f\u03a6\u0399\u0391 (Rust)",
                          "Quick sort (C)"};
    QTest::newRow("empty") << "" << all;
    // Every label contains this character. It also shows that the text is taken literally, since
    // as a regular expression a lone parenthesis would be invalid.
    QTest::newRow("parenthesis") << "(" << all;
    QTest::newRow("case ignored") << "QUICK" << QStringList{"Quick sort (C)"};
    QTest::newRow("language") << "(go)" << QStringList{"Zeta (Go)"};
    // Capitals outside ASCII must match their small letters: a German umlaut, and the first three
    // Greek capitals of the second word.
    QTest::newRow("Unicode lower-casing") << "\u00e4rger \u03c3\u03bf\u03c6" << QStringList{all[1]};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void TestMySnippetsPage::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, visible);
    store({make_snippet("Quick sort", "C", "a", "", "2024-01-01T00:00:01"),
           make_snippet("\u00c4rger \u03a3\u039f\u03a6\u0399\u0391", "Rust", "b", "",
                        "2024-01-01T00:00:02"),
           make_snippet("Zeta", "Go", "c", "", "2024-01-01T00:00:03")});
    page->search_input->setText(text);
    QCOMPARE(labels(true), visible);
    // Whatever the filter hides, the three items stay in the list.
    QCOMPARE(labels().size(), 3);
}

void TestMySnippetsPage::widening_the_filter_keeps_the_selection()
{
    store({make_snippet("Quick sort", "C", "a", "", "2024-01-01T00:00:01"),
           make_snippet("Merge sort", "Go", "b", "", "2024-01-01T00:00:02"),
           make_snippet("Zeta", "Go", "c", "", "2024-01-01T00:00:03")});
    // The order is Zeta, Merge sort, Quick sort, so this opens "Merge sort (Go)". Each filter text
    // below matches it.
    click_row(1);
    // Set up after the click, so the change that the click itself makes is not counted.
    QSignalSpy changes(page->snippet_list, &QListWidget::currentItemChanged);
    page->search_input->setText("merge");
    QCOMPARE(labels(true), QStringList{"Merge sort (Go)"});
    page->search_input->setText("(go");
    QCOMPARE(labels(true), (QStringList{"Zeta (Go)", "Merge sort (Go)"}));
    page->search_input->setText("");
    QCOMPARE(labels(true), labels());
    page->search_input->setText("sort");
    QCOMPARE(labels(true), (QStringList{"Merge sort (Go)", "Quick sort (C)"}));
    QCOMPARE(page->snippet_list->currentItem(), page->snippet_list->item(1));
    QCOMPARE(page->snippet_list->selectedItems(), QList{page->snippet_list->item(1)});
    // The rows around the open one come and go, but the current item must not move even for a
    // moment; comparing the end state alone would miss a change that was taken back.
    QCOMPARE(changes.count(), 0);
}

void TestMySnippetsPage::ctrl_s_saves_while_shown()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* elsewhere = new QLineEdit;
    layout->addWidget(elsewhere);
    // The layout makes the page a child of window, which deletes it. Keeping it in the unique_ptr
    // as well would delete it twice. The window is destroyed when the test returns, before
    // cleanup() takes the database away.
    MySnippetsPage* shown = page.release(); // the window owns it now
    layout->addWidget(shown);
    window.show();
    window.activateWindow();
    // A shortcut works in the active window, so the keys have to wait until this one is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    shown->title_input->setText("Shortcut");
    shown->code_editor->setPlainText("echo hi");
    {
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        // Sent to the editor and not to the page, because the shortcut has to work while the user
        // is typing.
        QTest::keyClick(shown->code_editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(answerer.seen, QStringList{saved});
    }
    QCOMPARE(stored().size(), size_t(1));
    QCOMPARE(shown->code_editor->toPlainText(), "echo hi");

    shown->hide(); // another page is shown
    ModalAnswerer answerer;
    // The hidden page is still in the same window, where its shortcut could fire. It must not save
    // a form the user cannot see.
    QTest::keyClick(elsewhere, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(answerer.seen.isEmpty());
    QCOMPARE(stored().size(), size_t(1));
}

void TestMySnippetsPage::odd_and_huge_text_round_trips()
{
    // Mixes an emoji, Hebrew and Arabic letters, a combining accent, a no-break space, a line
    // separator and two control characters. It neither starts nor ends with white space, so the
    // trimming on save leaves it alone and exact comparison is possible.
    const QString odd = QString::fromUtf8("\U0001F600 \u05e9\u05dc\u05d5\u05dd e\u0301 \u00a0"
                                          "\u2028 \x01\x1f \u0627\u0644\u0639\u0631\u0628\u064a");
    const QString title = odd + QString(250, QChar(0x00e9));
    QString code = odd;
    // Each step adds 64 characters until the text has at least 1,048,576. The odd text is then
    // added once more, so a cut at the end would be noticed.
    while (code.size() < (1 << 20))
        code += '\n' + QString(63, 'x');
    code += '\n' + odd;
    fill_form(title, odd, code, odd);
    // The first round adds the snippet and the second updates it from the text that was read back,
    // so a change made by loading would show up in the second comparison.
    for (int round = 0; round < 2; ++round) {
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{saved});
        const UserSnippet snippet = stored().front();
        QCOMPARE(snippet.title, Text(title));
        QCOMPARE(snippet.language, Text(odd));
        QCOMPARE(snippet.code, Text(code));
        QCOMPARE(snippet.description, Text(odd));
        QCOMPARE(labels(), QStringList{title + " (" + odd + ")"});
        // Read back into the form and saved again: nothing changes on the way.
        page->prepare_new_snippet();
        // The form was emptied just before, so the text saved in the next round really comes from
        // the database.
        click_row(0);
    }
    QCOMPARE(stored().size(), size_t(1));
}

void TestMySnippetsPage::export_without_snippets()
{
    ModalAnswerer answerer;
    QTest::mouseClick(page->btn_export, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{"warning|No Data|No snippets found to export!"});
}

void TestMySnippetsPage::export_dialog_and_cancel()
{
    store({make_snippet("One", "C", "a", "", "2024-01-01T00:00:01")});
    QString caption, name;
    QStringList filters;
    QString selected_filter;
    // The dialog is gone once the click returns, so its state is copied out while it is open. The
    // lambda writes to locals by reference, which is why they are declared before it.
    ModalAnswerer answerer({[&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        caption = dialog->windowTitle();
        // This is the object name of the name field in Qt's own file dialog; a native dialog has
        // no such child.
        name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        filters = dialog->nameFilters();
        selected_filter = dialog->selectedNameFilter();
        dialog->reject();
    }});
    // Listed before the click, so that a file written to the current folder in spite of the cancel
    // is noticed.
    const QStringList before = QDir::current().entryList(QDir::Files);
    QTest::mouseClick(page->btn_export, Qt::LeftButton);
    QCOMPARE(caption, "Export Snippets");
    QCOMPARE(name, "my_snippets.json");
    QCOMPARE(filters, (QStringList{"JSON (*.json)", "CSV (*.csv)"}));
    QCOMPARE(selected_filter, "JSON (*.json)");
    // Cancelling is not an error and brings up no message. The file dialog itself does not appear
    // in this list.
    QVERIFY(answerer.seen.isEmpty());
    QCOMPARE(QDir::current().entryList(QDir::Files), before);
}

void TestMySnippetsPage::export_writes_by_extension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fixture");
    QTest::newRow(".json") << "out.json"
                           << "export.json";
    // The comparison with ".json" minds the case, and any other ending gives CSV, as does a name
    // with none. The chosen name filter plays no part in these rows.
    QTest::newRow(".JSON is CSV") << "out.JSON"
                                  << "export.csv";
    QTest::newRow(".csv") << "out.csv"
                          << "export.csv";
    QTest::newRow(".txt") << "out.txt"
                          << "export.csv";
    QTest::newRow("no extension") << "out"
                                  << "export.csv";
}

void TestMySnippetsPage::export_writes_by_extension()
{
    QFETCH(QString, name);
    QFETCH(QString, fixture);
    // The fixture records, stored by other means (one null language, one null timestamp).
    store({make_snippet("Quick, sort", "C", "int main()\n{\n\treturn 0;\n}",
                        QString::fromUtf8("Says \"hi\" \\ / \u00e9 \U0001F600 \x7f"),
                        "2024-03-05T14:07:09.000120"),
           UserSnippet{std::nullopt, "  padded  ", std::nullopt, "x", "", std::nullopt}});
    // Neither the filter, the selection nor unsaved edits change what is exported.
    page->search_input->setText("padded");
    click_row(0);
    // Makes the form differ from the database; the fixture holds the stored title, so an export
    // taken from the form would fail.
    page->title_input->setText("unsaved");
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    ModalAnswerer answerer({choose_file(path), press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_export, Qt::LeftButton);
    // The export goes on after the click has returned, so the test keeps checking until the
    // success box has been seen.
    QTRY_COMPARE(answerer.seen,
                 QStringList{"information|Export Success|Snippets exported to " + path});
    // Compares whole files byte for byte, so quoting, escapes, line ends and the output for null
    // fields are all fixed by the fixture. The path macro has to be a string literal, as it is
    // joined with "/" at compile time.
    QCOMPARE(read_file(path), read_file(TOVI_EXPORT_FIXTURES "/" + fixture));
}

void TestMySnippetsPage::export_failure_keeps_the_old_file_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing folder") << "missing folder";
    QTest::newRow("full disk, JSON") << "full disk json";
    QTest::newRow("full disk, CSV") << "full disk csv";
}

void TestMySnippetsPage::export_failure_keeps_the_old_file()
{
    QFETCH(QString, fault);
    // With 100000 characters the output is far above the limit of 4096 set below, so the write
    // fails after the export has begun.
    store({make_snippet("Big", "C", QString(100000, 'x'), "", "2024-01-01T00:00:01")});
    QTemporaryDir folder;
    // The ending picks the format, so the two full-disk rows go through the JSON and the CSV
    // writer.
    QString path = folder.filePath(fault.endsWith("csv") ? "old.csv" : "old.json");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    // Here the export goes to a folder that does not exist, while old.json stays behind as a
    // neighbour that must not be touched.
    if (fault == "missing folder")
        path = folder.filePath("missing/new.json");

    // Starts before the export, so that the line the program prints about the failure is caught.
    StdoutCapture output;
    // The save dialog asks before it returns an existing file; the user says Yes.
    ModalAnswerer answerer(
        fault == "missing folder"
            ? QList{choose_file(path), press(QMessageBox::Ok)}
            : QList{choose_file(path), press(QMessageBox::Yes), press(QMessageBox::Ok)});
    {
        std::unique_ptr<FileSizeLimit> limit;
        // The limit has to last until the export has ended. Waiting for the runner inside the
        // block ensures that; if the block closed right after the click, the file could be written
        // without the limit.
        if (fault.startsWith("full disk"))
            limit = std::make_unique<FileSizeLimit>(4096);
        QTest::mouseClick(page->btn_export, Qt::LeftButton);
        QTRY_VERIFY(!page->io_runner->busy());
    }
    // The last box is compared, since the question about replacing the file may come before it.
    QCOMPARE(answerer.seen.last(), "critical|Export Failed|Could not export to " + path);
    const QStringList lines = program_lines(output);
    // One failure gives one line of output, and its wording tells which format failed.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.front().startsWith(fault.endsWith("csv") ? "Error exporting to CSV: "
                                                           : "Error exporting to JSON: "));
    QCOMPARE(read_file(folder.filePath(fault.endsWith("csv") ? "old.csv" : "old.json")),
             QByteArray("old"));
    // The old file is the single entry left, so a failed export also clears away any partial or
    // temporary file it made.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);
}

// Supplies main() for this test program. The class is declared in a .cpp file, so the generated
// .moc file has to be included after it, or the definitions that Q_OBJECT promises are missing at
// link time.
QTEST_MAIN(TestMySnippetsPage)
#include "tst_my_snippets_page.moc"
