// The draft of the My Snippets form: kept in the database while the user types, offered back
// at the next start, and gone once the form is saved or discarded.
#include "database/manager.h"
#include "support/modal_answerer.h"
#include "support/snippet_page_support.h"
#include "support/test_support.h"
#include "typed_draft.h"
#include "ui/main_window.h"
#include "ui/pages/draft_keeper.h"
#include "ui/pages/my_snippets_page.h"
#include "views/snippet_draft.h"

#include <QFrame>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

std::optional<SnippetDraft> stored_draft()
{
    return SnippetDraftStore::stored();
}

// Reads the form in the shape a draft stores, so the two can be compared directly. Code and
// description are read from their documents through typed_text().
SnippetFields form_fields(const MySnippetsPage& page)
{
    return {page.title_input->text(), page.lang_input->text(),
            typed_text(*page.code_editor->document()), typed_text(*page.desc_input->document())};
}

// isVisible() is true only if the parents are shown as well, so the page has to be on screen for
// this to mean anything.
bool bar_shown(const MySnippetsPage& page)
{
    return page.draft_keeper->draft_bar->isVisible();
}

} // namespace

class TestMySnippetsDraft : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typing_keeps_a_draft();
    void settled_form_forgets_it_data();
    void settled_form_forgets_it();
    void closing_the_window_data();
    void closing_the_window();
    void offered_at_the_next_start_data();
    void offered_at_the_next_start();
    void offer_is_kept_until_answered();
    void lone_surrogate_restored_saves_once();
    void failed_write_is_silent();
    void killed_program_loses_nothing_data();
    void killed_program_loses_nothing();

private:
    // Types over the form and waits until the draft holds it.
    void type_draft(const SnippetFields& fields);
    // Builds the page afresh on the same database, as the next start does.
    void restart();

    std::unique_ptr<SnippetPageSetup> setup;
    // Borrowed, never owned. It usually points at the page in setup, but in closing_the_window()
    // at a page inside a local window, so it must be set again whenever the page is replaced.
    MySnippetsPage* page = nullptr;
};

void TestMySnippetsDraft::init()
{
    setup = std::make_unique<SnippetPageSetup>();
    page = setup->page.get();
}

void TestMySnippetsDraft::cleanup()
{
    setup.reset();
}

void TestMySnippetsDraft::type_draft(const SnippetFields& fields)
{
    retype(page->title_input, fields.title);
    retype(page->lang_input, fields.language);
    retype(page->code_editor, fields.code);
    retype(page->desc_input, fields.description);
    // The draft is written some time after the typing, so this polls until all four fields match.
    // Waiting for just any draft could catch an earlier, half-typed one.
    QTRY_VERIFY(stored_draft() && stored_draft()->fields == fields);
}

void TestMySnippetsDraft::restart()
{
    // Destroys the old page before the new one is built, so two pages never work on the same
    // draft. The database and its stored draft stay.
    setup->page.reset();
    setup->page = std::make_unique<MySnippetsPage>();
    page = setup->page.get();
    page->show();
}

void TestMySnippetsDraft::typing_keeps_a_draft()
{
    QVERIFY(!bar_shown(*page));
    click_snippet_row(*page, 1); // A
    type_draft(typed_draft);
    // The draft also records which snippet is being edited, by id and creation time. Row 1 of the
    // list is A, whose id is 1.
    QCOMPARE(stored_draft()->snippet_id, std::optional<qint64>(1));
    QCOMPARE(stored_draft()->snippet_created_at, Text("2024-01-01T00:00:01"));
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{snippet_saved});
    QVERIFY(!stored_draft()); // at once, not after the next pause in typing
}

void TestMySnippetsDraft::settled_form_forgets_it_data()
{
    // The three ways out of an edited form: undoing the edit by hand, leaving it with Discard and
    // leaving it with Save.
    QTest::addColumn<QString>("way");
    QTest::newRow("typed back as it was") << "typed back";
    QTest::newRow("question's Discard, then New Snippet") << "Discard";
    QTest::newRow("question's Save, then a row") << "Save";
}

void TestMySnippetsDraft::settled_form_forgets_it()
{
    QFETCH(QString, way);
    click_snippet_row(*page, 1);
    page->code_editor->setFocus();
    QTest::keyClick(page->code_editor, Qt::Key_End);
    QTest::keyClick(page->code_editor, Qt::Key_X);
    // A's code is "a" and the cursor is at its end, so typing x gives "ax". Waiting here makes
    // sure that there is a draft to forget.
    QTRY_VERIFY(stored_draft() && stored_draft()->fields.code == "ax");
    // Answers are given in order: first the question about unsaved edits, then the message that
    // may follow a save. Typing the text back opens no box.
    ModalAnswerer answerer(
        {press(way == "Save" ? QMessageBox::Save : QMessageBox::Discard), press(QMessageBox::Ok)});
    if (way == "typed back")
        QTest::keyClick(page->code_editor, Qt::Key_Backspace);
    else if (way == "Discard")
        QTest::mouseClick(page->btn_new, Qt::LeftButton);
    else
        click_snippet_row(*page, 0);
    // Polls because text typed back is noticed only after a pause, not at the key press.
    QTRY_VERIFY(!stored_draft());
    // Only Save may change the stored row; with the other two ways A keeps its code "a".
    QCOMPARE(stored_snippets()[0].code, Text(way == "Save" ? "ax" : "a"));
}

void TestMySnippetsDraft::closing_the_window_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Discard") << "Discard";
    QTest::newRow("Cancel") << "Cancel";
}

void TestMySnippetsDraft::closing_the_window()
{
    QFETCH(QString, answer);
    // The window builds a My Snippets page of its own, so the fixture's page goes first and cannot
    // touch the same draft.
    setup->page.reset();
    MainWindow window;
    window.show();
    page = window.my_snippets_page;
    type_draft(typed_draft);
    ModalAnswerer answerer(
        {press(answer == "Discard" ? QMessageBox::Discard : QMessageBox::Cancel)});
    window.close();
    // Cancel keeps both the window and the draft, while Discard closes the one and removes the
    // other.
    QCOMPARE(window.isVisible(), answer == "Cancel");
    QCOMPARE(stored_draft().has_value(), answer == "Cancel");
}

void TestMySnippetsDraft::offered_at_the_next_start_data()
{
    QTest::addColumn<bool>("editing_a");
    QTest::addColumn<bool>("a_deleted");
    QTest::addColumn<QString>("choice");
    // Two answers for three starting points give six rows: a new snippet, edits of A, and edits of
    // A when A has been deleted before the restart.
    for (const char* choice : {"Restore", "Discard"}) {
        QTest::addRow("new snippet, %s", choice) << false << false << choice;
        QTest::addRow("edits of A, %s", choice) << true << false << choice;
        QTest::addRow("edits of A, A deleted since, %s", choice) << true << true << choice;
    }
}

void TestMySnippetsDraft::offered_at_the_next_start()
{
    QFETCH(bool, editing_a);
    QFETCH(bool, a_deleted);
    QFETCH(QString, choice);
    if (editing_a)
        click_snippet_row(*page, 1);
    type_draft(typed_draft);
    // Deletes A behind the page's back, so the stored draft refers to a snippet that no longer
    // exists.
    if (a_deleted) {
        ::Session session = db_manager->Session();
        session.remove(*session.get<UserSnippet>(1));
        session.commit();
    }
    restart();
    QVERIFY(bar_shown(*page));
    // The offer alone fills in nothing; the form stays empty until the user picks Restore.
    QCOMPARE(form_fields(*page), SnippetFields{});
    QTest::mouseClick(choice == "Restore" ? page->draft_keeper->btn_restore
                                          : page->draft_keeper->btn_discard_draft,
                      Qt::LeftButton);
    QVERIFY(!bar_shown(*page));
    if (choice == "Discard") {
        QVERIFY(!stored_draft());
        QCOMPARE(form_fields(*page), SnippetFields{});
        QVERIFY(!page->has_unsaved_edits());
        return;
    }
    QCOMPARE(form_fields(*page), typed_draft);
    QVERIFY(page->has_unsaved_edits());
    // The restored form belongs to A only while A still exists. Otherwise it becomes a new
    // snippet, with no id and no selected row.
    const bool for_a = editing_a && !a_deleted;
    QCOMPARE(page->current_snippet_id, for_a ? std::optional<qint64>(1) : std::nullopt);
    QCOMPARE(page->snippet_list->selectedItems().size(), for_a ? 1 : 0);
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{snippet_saved});
    QVERIFY(!stored_draft());
    const std::vector<UserSnippet> rows = stored_snippets();
    // The fixture starts with two snippets. Saving over A leaves 2, a new snippet makes 3, and
    // with A deleted it is 2 - 1 + 1 = 2.
    QCOMPARE(rows.size(), size_t(for_a || a_deleted ? 2 : 3));
    // A is the first stored row and a newly added snippet the last.
    const UserSnippet& saved = for_a ? rows.front() : rows.back();
    // Saving trims the code but stores the description as it was typed.
    QCOMPARE(saved.code, Text(typed_draft.code.trimmed()));
    QCOMPARE(saved.description, Text(typed_draft.description));
}

void TestMySnippetsDraft::offer_is_kept_until_answered()
{
    type_draft(typed_draft);
    restart();
    // Typing while the offer stands leaves the offered draft alone, even after the window
    // closes; once it is answered the new form is kept.
    fill_snippet_form(*page, "Other", "", "other", "");
    // Called directly instead of waiting for the typing pause. While the offer stands, neither
    // keeping nor forgetting may touch the offered draft.
    page->draft_keeper->keep_now();
    page->draft_keeper->forget();
    QCOMPARE(stored_draft()->fields, typed_draft);
    // Restoring over a form with unsaved text asks first. The first click on Restore gets Cancel,
    // the second gets Discard.
    ModalAnswerer answerer({press(QMessageBox::Cancel), press(QMessageBox::Discard)});
    QTest::mouseClick(page->draft_keeper->btn_restore, Qt::LeftButton);
    QVERIFY(bar_shown(*page)); // Cancel: the form and the offer stay
    QCOMPARE(page->code_editor->toPlainText(), "other");
    QTest::mouseClick(page->draft_keeper->btn_restore, Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(form_fields(*page), typed_draft);
}

void TestMySnippetsDraft::failed_write_is_silent()
{
    fill_snippet_form(*page, "N", "", "first", "");
    // No answers are prepared, because a failed write must not open any box.
    ModalAnswerer answerer;
    {
        Connection other(db_manager->database_path());
        // Holding an exclusive SQLite transaction on a second connection locks the database, so
        // the page's write in keep_now() fails.
        other.execute("BEGIN EXCLUSIVE");
        page->draft_keeper->keep_now();
        // Releases the lock, so that the write after the next key press can succeed.
        other.execute("ROLLBACK");
    }
    QVERIFY(answerer.seen.isEmpty());
    QVERIFY(!stored_draft());
    QCOMPARE(page->code_editor->toPlainText(), "first");
    page->code_editor->setFocus();
    QTest::keyClick(page->code_editor, Qt::Key_End);
    QTest::keyClick(page->code_editor, Qt::Key_2);
    // The next edit stores the whole form, "first" plus "2", so the failed write has cost nothing.
    QTRY_VERIFY(stored_draft() && stored_draft()->fields.code == "first2");
}

void TestMySnippetsDraft::killed_program_loses_nothing_data()
{
    QTest::addColumn<bool>("edit_first");
    QTest::newRow("new snippet") << false;
    QTest::newRow("edits of the newest snippet") << true;
}

void TestMySnippetsDraft::killed_program_loses_nothing()
{
    QFETCH(bool, edit_first);
    QProcess typing;
    typing.start(TOVI_DRAFT_TYPING_PROCESS, edit_first ? QStringList{"edit-first"} : QStringList{});
    // Waits until a whole line has arrived. The loop also ends when a wait fails, after 60 seconds
    // or because the process has ended, and the comparison below then reports it.
    while (!typing.canReadLine() && typing.waitForReadyRead(60000)) {
    }
    QCOMPARE(QString::fromUtf8(typing.readLine()).trimmed(), "drafted");
    typing.kill(); // SIGKILL: no destructor, no question, no clean-up
    QVERIFY(typing.waitForFinished(60000));
    // Makes sure that the process was really killed; a normal exit could have stored the draft
    // during its clean-up.
    QCOMPARE(typing.exitStatus(), QProcess::CrashExit);

    // The killed process worked on the same database, so a fresh page here must offer its draft.
    restart();
    QVERIFY(bar_shown(*page));
    QTest::mouseClick(page->draft_keeper->btn_restore, Qt::LeftButton);
    QCOMPARE(form_fields(*page), typed_draft);
    QCOMPARE(page->title_input->text(), typed_draft.title);
    // The edited snippet is the newest one, with id 2; a draft of a new snippet has no id.
    QCOMPARE(page->current_snippet_id, edit_first ? std::optional<qint64>(2) : std::nullopt);
}

QTEST_MAIN(TestMySnippetsDraft)
#include "tst_my_snippets_draft.moc"

// UTF-8 cannot hold a lone surrogate: the draft brings it back as U+FFFD, and saving the restored
// form neither asks whether another copy changed the snippet nor stores a second one.
void TestMySnippetsDraft::lone_surrogate_restored_saves_once()
{
    click_snippet_row(*page, 1); // A
    // 0xD83C is the first half of a surrogate pair, and the "b" after it is no second half.
    const QString typed = QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b");
    const QString kept = QStringLiteral("a\uFFFDb");
    retype(page->code_editor, typed);
    QTRY_VERIFY(stored_draft());
    QCOMPARE(stored_draft()->fields.code, kept);
    restart();
    QTest::mouseClick(page->draft_keeper->btn_restore, Qt::LeftButton);
    QCOMPARE(form_fields(*page).code, kept);
    for (const QString& more : {QString(), QStringLiteral("c")}) {
        page->code_editor->moveCursor(QTextCursor::End);
        type_into(page->code_editor, more);
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{snippet_saved});
        // Both saves must go into A, so the fixture's two snippets remain two.
        QCOMPARE(stored_snippets().size(), size_t(2));
        QCOMPARE(stored_snippets()[0].code, Text(kept + more));
    }
}
