// What the My Snippets page does so that nothing the user typed is lost: questions before the
// form is replaced, failed clicks, and other running copies of the program.
#include "database/manager.h"
#include "support/modal_answerer.h"
#include "support/snippet_page_support.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/pages/my_snippets_page.h"

#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// The boxes are compared as one string of kind, title and text joined by bars, so a change to the
// wording or to the line break fails every test that expects this question.
const QString unsaved_question =
    QStringLiteral("question|Unsaved Changes|This snippet has unsaved changes.\nSave them first?");

// Turns the answer column of a data row into a scripted button press. The three standard buttons
// are pressed by their enum value; other text, such as "Overwrite" or "Save as New", goes to
// press_text to be matched as a label. An empty answer also ends up there, which only suits rows
// where no question is expected.
ModalAnswerer::Answer answer_for(const QString& answer)
{
    if (answer == "Save")
        return press(QMessageBox::Save);
    if (answer == "Discard")
        return press(QMessageBox::Discard);
    if (answer == "Cancel")
        return press(QMessageBox::Cancel);
    return press_text(answer);
}

// Another copy of the program on the same database, running one command of
// snippet_copy_process.
class OtherCopy {
public:
    explicit OtherCopy(const QStringList& arguments)
    {
        process.start(TOVI_SNIPPET_COPY_PROCESS, arguments);
    }
    // Runs even when a failed QCOMPARE returns early from the test, so a copy still waiting on its
    // input is told to end and gets up to 60 seconds. After finished_well() the process has
    // already ended and the wait returns at once.
    ~OtherCopy()
    {
        process.closeWriteChannel();
        process.waitForFinished(60000);
    }
    // The first line it writes, once it has written it.
    QString first_line()
    {
        // The empty body is intended: the wait itself pulls in output. The loop ends when a whole
        // line is buffered, or when the wait fails through timeout or exit, in which case the
        // result may be an empty string and the caller's comparison fails.
        while (!process.canReadLine() && process.waitForReadyRead(60000)) {
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    // Ends the other copy and reports whether it exited normally with code 0. Call it before
    // checking what the copy wrote to the database. Call it once, because waitForFinished()
    // returns false for a process already known to have finished.
    bool finished_well()
    {
        process.closeWriteChannel();
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

private:
    QProcess process;
};

} // namespace

// QtTest runs each private slot as a test, feeding it the rows of the slot with the same name plus
// _data. init() and cleanup() surround every row, so no row sees the snippets another one stored.
class TestMySnippetsUnsaved : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void replacing_the_form_asks_data();
    void replacing_the_form_asks();
    void no_question_without_edits();
    void failed_save_cancels_the_action();
    void closing_the_window_asks_data();
    void closing_the_window_asks();
    void failed_click_changes_nothing_data();
    void failed_click_changes_nothing();
    void reused_id_is_not_overwritten();
    void edit_by_another_copy_asks_data();
    void edit_by_another_copy_asks();

private:
    void click_row(int row) { click_snippet_row(*page, row); }
    QString code() const { return page->code_editor->toPlainText(); }

    std::unique_ptr<SnippetPageSetup> setup;
    // Borrowed from setup, which owns the page. It dangles once setup or setup->page is reset, so
    // click_row() and code() must not be used after that.
    MySnippetsPage* page = nullptr;
};

void TestMySnippetsUnsaved::init()
{
    setup = std::make_unique<SnippetPageSetup>();
    page = setup->page.get();
}

void TestMySnippetsUnsaved::cleanup()
{
    setup.reset();
}

void TestMySnippetsUnsaved::replacing_the_form_asks_data()
{
    QTest::addColumn<bool>("new_form");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    // Three actions times three answers give nine rows that edit A. The loop below adds three for
    // a new snippet, where only the click on another row is tried.
    for (const char* action : {"other row", "same row", "New Snippet"})
        for (const char* answer : {"Save", "Discard", "Cancel"})
            QTest::addRow("editing A, %s, %s", action, answer) << false << action << answer;
    for (const char* answer : {"Save", "Discard", "Cancel"})
        QTest::addRow("new snippet, other row, %s", answer) << true << "other row" << answer;
}

void TestMySnippetsUnsaved::replacing_the_form_asks()
{
    QFETCH(bool, new_form);
    QFETCH(QString, action);
    QFETCH(QString, answer);
    if (new_form) {
        fill_snippet_form(*page, "N", "", "n", "");
    } else {
        // The list shows the newest snippet first: row 0 is B with id 2, row 1 is A with id 1.
        // stored_snippets() gives them the other way round, A at index 0.
        click_row(1);
        page->code_editor->setPlainText("edited");
    }
    const std::optional<qint64> editing = page->current_snippet_id;
    {
        // The second answer is for the box that confirms a save. It is used only when the first
        // answer is Save.
        ModalAnswerer answerer({answer_for(answer), press(QMessageBox::Ok)});
        if (action == "New Snippet")
            QTest::mouseClick(page->btn_new, Qt::LeftButton);
        else
            click_row(action == "other row" ? 0 : 1);
        // value() yields an empty string for a missing entry, so a question that never came fails
        // the comparison instead of reading past the end of the list.
        QCOMPARE(answerer.seen.value(0), unsaved_question);
        QCOMPARE(answerer.seen.value(1), answer == "Save" ? snippet_saved : QString());
    }
    const std::vector<UserSnippet> rows = stored_snippets();
    // Only saving a new snippet adds a row; saving the edited A changes rows[0] in place, and B
    // stays "b" throughout.
    QCOMPARE(rows.size(), size_t(new_form && answer == "Save" ? 3 : 2));
    QCOMPARE(rows[0].code, Text(!new_form && answer == "Save" ? "edited" : "a"));
    QCOMPARE(rows[1].code, Text("b"));
    if (answer == "Cancel") {
        QCOMPARE(page->current_snippet_id, editing);
        QCOMPARE(code(), new_form ? "n" : "edited");
        // The click has already landed on a row by the time Cancel is chosen, so the selection
        // must be put back: none for a new snippet, one row when A is being edited.
        QCOMPARE(page->snippet_list->selectedItems().size(), new_form ? 0 : 1);
    } else if (action == "other row") {
        // The snippet that was clicked must open, not whatever sits at that row afterwards. Saving
        // the new snippet N puts it above B, yet id 2 is still expected here.
        QCOMPARE(page->current_snippet_id, std::optional<qint64>(2));
        QCOMPARE(code(), "b");
    } else if (action == "same row") {
        // Clicking the open row reloads it from the database, so Discard brings back "a" while
        // Save shows the "edited" text just stored.
        QCOMPARE(page->current_snippet_id, std::optional<qint64>(1));
        QCOMPARE(code(), answer == "Save" ? "edited" : "a");
    } else {
        QVERIFY(!page->current_snippet_id);
        QCOMPARE(code(), "");
    }
    QCOMPARE(page->has_unsaved_edits(), answer == "Cancel");
}

void TestMySnippetsUnsaved::no_question_without_edits()
{
    // Text the editors store differently (a CR LF, a null description) is no edit of the user's.
    store_snippets(*page,
                   {make_snippet("CRLF", "C", "x\r\ny", std::nullopt, "2025-01-01T00:00:00")});
    // One answerer watches the whole test, and its only scripted answer is for the save near the
    // end. Any question raised along the way would show up in seen and fail the final comparison.
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    // The added snippet is the newest, so the rows are CRLF, B, A. The repeated 1 covers clicking
    // the row that is already open.
    for (int row : {0, 1, 1, 2})
        click_row(row);
    QCOMPARE(page->title_input->text(), "A");
    QTest::mouseClick(page->btn_new, Qt::LeftButton);
    click_row(0);
    QCOMPARE(code(), "x\ny");
    QVERIFY(!page->has_unsaved_edits());
    click_row(2);
    page->code_editor->setPlainText("changed");
    page->code_editor->setPlainText("a"); // typed back as it was
    QTest::mouseClick(page->btn_new, Qt::LeftButton);
    fill_snippet_form(*page, "New", "", "new", "");
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    // The snippet just saved is now on top, which moves A from row 2 to row 3. The form was saved,
    // so leaving it must not ask either.
    click_row(3);
    QCOMPARE(answerer.seen, QStringList{snippet_saved});
    QCOMPARE(page->title_input->text(), "A");
}

void TestMySnippetsUnsaved::failed_save_cancels_the_action()
{
    // Save needs a title and code; the form holds only a description.
    page->desc_input->setPlainText("just a note");
    // Save is chosen in the question, then Ok dismisses the warning that the save raises. The
    // click on B must then be dropped, leaving the form, the empty selection and the two stored
    // snippets as they were.
    ModalAnswerer answerer({press(QMessageBox::Save), press(QMessageBox::Ok)});
    click_row(0);
    QCOMPARE(answerer.seen, (QStringList{unsaved_question,
                                         "warning|Required Fields|Title and Code are required!"}));
    QVERIFY(!page->current_snippet_id);
    QCOMPARE(page->desc_input->toPlainText(), "just a note");
    QVERIFY(page->snippet_list->selectedItems().isEmpty());
    QCOMPARE(stored_snippets().size(), size_t(2));
}

void TestMySnippetsUnsaved::closing_the_window_asks_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("answer");
    for (const char* route : {"close control", "Ctrl+Q", "Exit"})
        QTest::addRow("%s, Cancel", route) << route << "Cancel";
    QTest::newRow("close control, Save") << "close control"
                                         << "Save";
    QTest::newRow("Ctrl+Q, Discard") << "Ctrl+Q"
                                     << "Discard";
    QTest::newRow("Exit, Save") << "Exit"
                                << "Save";
    QTest::newRow("Exit, no edits") << "Exit"
                                    << "";
}

void TestMySnippetsUnsaved::closing_the_window_asks()
{
    QFETCH(QString, route);
    QFETCH(QString, answer);
    // The window brings its own snippets page, so the fixture's page is destroyed first while the
    // rest of setup stays alive. From here on the test works through form, not page.
    setup->page.reset();
    MainWindow window;
    window.show();
    window.activateWindow();
    // The Ctrl+Q route depends on this, since keyboard shortcuts are matched against the active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    MySnippetsPage& form = *window.my_snippets_page;
    if (!answer.isEmpty())
        fill_snippet_form(form, "Unsaved", "", "code", "");
    ModalAnswerer answerer({answer_for(answer), press(QMessageBox::Ok)});
    if (route == "close control") {
        window.close();
    } else if (route == "Ctrl+Q") {
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    } else {
        for (QAction* action : window.menuBar()->actions().front()->menu()->actions())
            if (action->text() == "Exit")
                action->trigger();
    }
    // With no edits the first entry must be empty: the window closes without asking.
    QCOMPARE(answerer.seen.value(0), answer.isEmpty() ? QString() : unsaved_question);
    QCOMPARE(window.isVisible(), answer == "Cancel");
    QCOMPARE(stored_snippets().size(), size_t(answer == "Save" ? 3 : 2));
    if (answer == "Cancel") {
        QCOMPARE(window.content_stack->currentIndex(), 8);
        QCOMPARE(form.code_editor->toPlainText(), "code");
    }
}

void TestMySnippetsUnsaved::failed_click_changes_nothing_data()
{
    QTest::addColumn<bool>("new_form");
    QTest::newRow("editing A") << false;
    QTest::newRow("new snippet") << true;
}

void TestMySnippetsUnsaved::failed_click_changes_nothing()
{
    QFETCH(bool, new_form);
    if (new_form) {
        fill_snippet_form(*page, "N", "", "n", "");
    } else {
        click_row(1);
        fill_snippet_form(*page, "A's new title", "C", "A's new code", "");
    }
    const std::optional<qint64> editing = page->current_snippet_id;
    {
        OtherCopy other({"lock"});
        // Waiting for this line makes sure the lock is held before the click; without it the read
        // of B could succeed.
        QCOMPARE(other.first_line(), "locked");
        // The edits may go, but B cannot be read while the other copy holds the file.
        ModalAnswerer answerer({press(QMessageBox::Discard)});
        click_row(0);
        QCOMPARE(answerer.seen.size(), 2);
        QVERIFY2(answerer.seen[1].startsWith("critical|Database Error|") &&
                     answerer.seen[1].contains("database is locked"),
                 qPrintable(answerer.seen[1]));
        QVERIFY(other.finished_well());
    }
    // Discard was chosen, but the edits may only be dropped once B has been read. As that failed,
    // the id, the text and the selected row must all still belong to the old form.
    QCOMPARE(page->current_snippet_id, editing);
    QCOMPARE(code(), new_form ? "n" : "A's new code");
    QCOMPARE(page->snippet_list->selectedItems(),
             new_form ? QList<QListWidgetItem*>{} : QList{page->snippet_list->item(1)});

    // The lock is gone, so the kept edits can be saved. This shows the form still points at A, or
    // at no snippet, and that nothing is written over B.
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{snippet_saved});
    const std::vector<UserSnippet> rows = stored_snippets();
    QCOMPARE(rows[1].title, Text("B"));
    QCOMPARE(rows[1].code, Text("b"));
    QCOMPARE(rows.size(), size_t(new_form ? 3 : 2));
    QCOMPARE(new_form ? rows.back().code : rows.front().code,
             Text(new_form ? "n" : "A's new code"));
}

void TestMySnippetsUnsaved::reused_id_is_not_overwritten()
{
    click_row(0); // B, the newest
    page->code_editor->setPlainText("my edit of B");
    QString reused;
    {
        OtherCopy other({"replace-newest", "Theirs", "their code"});
        reused = other.first_line();
        QVERIFY(other.finished_well());
    }
    QCOMPARE(reused, "2"); // their new snippet took B's id
    {
        ModalAnswerer answerer({press(QMessageBox::No)});
        // Id 2 exists again but belongs to another snippet, so finding the id is not enough for
        // the page to save over it. It must report B as missing, and No leaves both the stored
        // code and the form alone.
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(answerer.seen[0].startsWith("question|Snippet Not Found|"));
    }
    QCOMPARE(stored_snippets()[1].code, Text("their code"));
    QCOMPARE(code(), "my edit of B");
    {
        // Yes stores the form as a new third snippet, and the form then edits that one instead of
        // id 2.
        ModalAnswerer answerer({press(QMessageBox::Yes), press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen.value(1), snippet_saved);
    }
    const std::vector<UserSnippet> rows = stored_snippets();
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[1].title, Text("Theirs"));
    QCOMPARE(rows[1].code, Text("their code"));
    QCOMPARE(rows[2].code, Text("my edit of B"));
    QCOMPARE(page->current_snippet_id, rows[2].id);
}

void TestMySnippetsUnsaved::edit_by_another_copy_asks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Overwrite") << "Overwrite";
    QTest::newRow("Save as New") << "Save as New";
}

void TestMySnippetsUnsaved::edit_by_another_copy_asks()
{
    QFETCH(QString, answer);
    click_row(1);
    page->code_editor->setPlainText("mine");
    {
        // Id 1 is A, the snippet open in the form. The edit is finished before Save is clicked, so
        // the page holds an outdated view of it.
        OtherCopy other({"edit", "1", "theirs"});
        QVERIFY(other.finished_well());
    }
    {
        ModalAnswerer answerer({answer_for(answer), press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen.value(0),
                 "question|Snippet Changed|This snippet was changed elsewhere since it was "
                 "opened.\nOverwrite it with the form, or save the form as a new snippet?");
        QCOMPARE(answerer.seen.value(1), answer == "Cancel" ? QString() : snippet_saved);
    }
    std::vector<UserSnippet> rows = stored_snippets();
    QCOMPARE(rows.size(), size_t(answer == "Save as New" ? 3 : 2));
    // Cancel leaves "theirs" in A and two rows; Overwrite puts "mine" in A; Save as New keeps
    // "theirs" and appends "mine" as id 3. The last row is B unless that third one was added.
    QCOMPARE(rows[0].code, Text(answer == "Overwrite" ? "mine" : "theirs"));
    QCOMPARE(rows.back().code, Text(answer == "Save as New" ? "mine" : "b"));
    QCOMPARE(code(), "mine");
    QCOMPARE(page->current_snippet_id, std::optional<qint64>(answer == "Save as New" ? 3 : 1));
    if (answer == "Cancel")
        return;
    // What was just written is what the form now stands for: the next Save asks nothing.
    page->code_editor->setPlainText("mine, again");
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{snippet_saved});
    rows = stored_snippets();
    // Id 3 is at index 2 and id 1 at index 0, so the second save must land in whichever snippet
    // the first one wrote.
    QCOMPARE(rows[*page->current_snippet_id == 3 ? 2 : 0].code, Text("mine, again"));
}

QTEST_MAIN(TestMySnippetsUnsaved)
#include "tst_my_snippets_unsaved.moc"
