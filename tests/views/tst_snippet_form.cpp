/*
 * Runs SnippetForm against a real database and checks what save, remove and is_modified do when
 * the stored row changed behind the form's back. init stores one row, which gets id 1; a test
 * loads it, alters or replaces it through a separate session, then compares the form's answer with
 * what the table holds. The helpers and the form tests reach the rows through the global
 * db_manager, so it must point at the live database while a test runs. The typed_text tests stand
 * apart and use documents of their own.
 */
#include "database/manager.h"
#include "support/test_support.h"
#include "views/snippet_form.h"

#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// Reads through a session of its own, so it shows what the table holds and not what a form
// remembers. The row must exist, because the result of get is dereferenced unchecked.
UserSnippet stored_row(qint64 id)
{
    return *db_manager->Session().get<UserSnippet>(id);
}

// Changes a stored row as another copy of the program would.
void change_row(qint64 id, const std::function<void(UserSnippet&)>& change)
{
    ::Session session = db_manager->Session();
    UserSnippet row = *session.get<UserSnippet>(id);
    change(row);
    session.update(row);
    session.commit();
}

} // namespace

// Qt Test runs init before and cleanup after each test slot, and again for each row that the
// matching _data slot adds, so no row sees what an earlier one stored.
class TestSnippetForm : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typed_text_data();
    void typed_text();
    void modified_against_what_was_loaded_or_saved();
    void save_checks_the_stored_row_data();
    void save_checks_the_stored_row();
    void failed_write_keeps_the_state();
    void remove_spares_a_snippet_that_took_the_id();

private:
    // A stored snippet loaded into the form, as a click on its row does.
    void load(qint64 id);

    // Declared before the database, so that destruction in reverse member order also takes the
    // database down first.
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    // One object serves the whole run; init assigns a new form to it, so no id or loaded text
    // carries over.
    SnippetForm form;
    // Differs from the row that init stores in code and description; title and language are the
    // same.
    const SnippetFields edited{"Title", "C", "edited code", "about it"};
};

// The sandbox must exist before the manager is built: the manager is given no path and chooses
// where its database lies by itself.
void TestSnippetForm::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
    form = SnippetForm();
    ::Session session = db_manager->Session();
    // The id is left to the database, and the first row of an empty table gets 1, which load(1)
    // relies on. The description is null here, not empty.
    session.add(
        UserSnippet{std::nullopt, "Title", "C", "code", std::nullopt, "2024-01-01T00:00:01"});
    session.commit();
}

void TestSnippetForm::cleanup()
{
    // Cleared before the manager is destroyed, so the global does not dangle between tests.
    db_manager = nullptr;
    database.reset();
    sandbox.reset();
}

void TestSnippetForm::load(qint64 id)
{
    const std::optional<UserSnippet> row = SnippetForm::fetch(id);
    QVERIFY(row);
    // loaded takes the row and, apart from it, the texts as shown. The null description is shown
    // as "", so is_modified later finds an empty description unchanged.
    form.loaded(*row, {*row->title, *row->language, *row->code, row->description.value_or("")});
}

void TestSnippetForm::typed_text_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("expected");
    QTest::newRow("paragraphs") << ""
                                << "one\ntwo\n\nthree"
                                << "one\ntwo\n\nthree";
    // The escape takes four digits, so the last mark is U+FFFC followed by the letter d.
    // QTextDocument::toPlainText would turn the line separator into a newline and the no-break
    // space into a blank; typed_text must return both as they are.
    QTest::newRow("typed marks stay") << ""
                                      << "a\u2028b\u00a0c\ufffcd"
                                      << "a\u2028b\u00a0c\ufffcd";
    // Going into the table, from cell to cell and out again each yield one newline, with no empty
    // lines at the edges.
    QTest::newRow("table edges") << "<p>x</p><table><tr><td>1</td><td>2</td></tr></table>y"
                                 << ""
                                 << "x\n1\n2\ny";
    // The document holds an image as one U+FFFC character. That one is dropped, leaving the blanks
    // on both sides, while the typed one in the row above stays.
    QTest::newRow("image") << "<p>an <img src='missing.png'> image</p>"
                           << ""
                           << "an  image";
}

void TestSnippetForm::typed_text()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QFETCH(QString, expected);
    QTextDocument document;
    // A row fills either html or plain; an empty html column selects plain.
    if (html.isEmpty())
        document.setPlainText(plain);
    else
        document.setHtml(html);
    const QString text = ::typed_text(document);
    QCOMPARE(text, expected);
    // Shown again as plain text, the text reads back unchanged.
    QTextDocument again;
    again.setPlainText(text);
    QCOMPARE(::typed_text(again), text);
}

void TestSnippetForm::modified_against_what_was_loaded_or_saved()
{
    QVERIFY(!form.is_modified({}));
    QVERIFY(form.is_modified({"", "", "", " "})); // a new snippet with any text counts
    load(1);
    QCOMPARE(form.id(), std::optional<qint64>(1));
    QVERIFY(!form.is_modified({"Title", "C", "code", ""}));
    // The comparison is exact: a trailing blank in the title is a change.
    QVERIFY(form.is_modified({"Title ", "C", "code", ""}));
    QCOMPARE(form.save(edited), SnippetForm::SaveResult::saved);
    // A successful save makes the saved texts the new basis for comparison.
    QVERIFY(!form.is_modified(edited));
    form.clear();
    QVERIFY(!form.id());
    QVERIFY(!form.is_modified({}));
}

void TestSnippetForm::save_checks_the_stored_row_data()
{
    QTest::addColumn<QString>("elsewhere");
    // The enum values travel as int and are cast back or compared as int in the test.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("stored_code"); // of row 1 afterwards
    using Mode = SnippetForm::SaveMode;
    using Result = SnippetForm::SaveResult;
    QTest::newRow("untouched") << "" << int(Mode::if_unchanged) << int(Result::saved) << 1
                               << "edited code";
    QTest::newRow("edited elsewhere")
        << "edit" << int(Mode::if_unchanged) << int(Result::changed_elsewhere) << 1 << "theirs";
    QTest::newRow("edited elsewhere, overwrite")
        << "edit" << int(Mode::overwrite) << int(Result::saved) << 1 << "edited code";
    // The new row is added beside row 1, which keeps the other copy's text, hence two rows and
    // "theirs" in the first.
    QTest::newRow("edited elsewhere, as new")
        << "edit" << int(Mode::as_new) << int(Result::saved) << 2 << "theirs";
    QTest::newRow("deleted elsewhere")
        << "delete" << int(Mode::if_unchanged) << int(Result::not_found) << 0 << "";
    QTest::newRow("deleted elsewhere, overwrite")
        << "delete" << int(Mode::overwrite) << int(Result::not_found) << 0 << "";
    // Even overwrite must not write here: the id matches, but the row is a different snippet.
    QTest::newRow("id taken by another snippet")
        << "replace" << int(Mode::overwrite) << int(Result::not_found) << 1 << "another";
    QTest::newRow("blank code") << "blank" << int(Mode::as_new) << int(Result::missing_fields) << 1
                                << "code";
}

void TestSnippetForm::save_checks_the_stored_row()
{
    QFETCH(QString, elsewhere);
    QFETCH(int, mode);
    QFETCH(int, result);
    QFETCH(int, rows);
    QFETCH(QString, stored_code);
    load(1);
    SnippetFields shown = edited;
    if (elsewhere == "edit") {
        change_row(1, [](UserSnippet& row) { row.code = "theirs"; });
    } else if (elsewhere == "delete" || elsewhere == "replace") {
        ::Session session = db_manager->Session();
        session.remove(*session.get<UserSnippet>(1));
        // The table is empty at this point, so the added row takes id 1 again, the id the form
        // still holds.
        if (elsewhere == "replace")
            session.add(
                UserSnippet{std::nullopt, "Other", "C", "another", "", "2024-06-01T00:00:00"});
        session.commit();
    } else if (elsewhere == "blank") {
        // Code made up of white space counts as missing, so nothing is written.
        shown.code = " \n\t";
    }
    QCOMPARE(int(form.save(shown, SnippetForm::SaveMode(mode))), result);
    const std::vector<UserSnippet> all = db_manager->Session().all<UserSnippet>();
    QCOMPARE(int(all.size()), rows);
    // The deleted cases leave no row, and front() on an empty vector is undefined.
    if (rows > 0)
        QCOMPARE(all.front().code, Text(stored_code));
    // A refused save must keep the id and the old basis for comparison, so the user's text still
    // counts as unsaved.
    if (result != int(SnippetForm::SaveResult::saved)) {
        QCOMPARE(form.id(), std::optional<qint64>(1));
        QVERIFY(form.is_modified(shown));
        return;
    }
    // The form now stands for the row just written, which a further Save updates unasked.
    const UserSnippet written = stored_row(*form.id());
    QCOMPARE(written.code, Text("edited code"));
    QCOMPARE(written.title, Text("Title"));
    QVERIFY(!form.is_modified(shown));
    shown.code = "again";
    QCOMPARE(form.save(shown), SnippetForm::SaveResult::saved);
    QCOMPARE(stored_row(*form.id()).code, Text("again"));
    // Saving again must leave the creation time alone, also after the save as new.
    QCOMPARE(stored_row(*form.id()).created_at, written.created_at);
}

void TestSnippetForm::failed_write_keeps_the_state()
{
    load(1);
    Connection other(database->database_path());
    // This takes SQLite's write lock, so writes through other connections fail until the rollback.
    other.execute("BEGIN IMMEDIATE"); // another copy is writing
    QVERIFY_THROWS_EXCEPTION(DatabaseError, form.save(edited));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, form.remove());
    other.execute("ROLLBACK");
    QCOMPARE(form.id(), std::optional<qint64>(1));
    QVERIFY(form.is_modified(edited));
    QCOMPARE(stored_row(1).code, Text("code"));
    // The same save succeeds once the lock is gone, which shows that the failure lost nothing the
    // form needs.
    QCOMPARE(form.save(edited), SnippetForm::SaveResult::saved);
    QCOMPARE(stored_row(1).code, Text("edited code"));
}

void TestSnippetForm::remove_spares_a_snippet_that_took_the_id()
{
    load(1);
    {
        ::Session session = db_manager->Session();
        session.remove(*session.get<UserSnippet>(1));
        session.add(UserSnippet{std::nullopt, "Other", "C", "another", "", "2024-06-01T00:00:00"});
        session.commit();
    }
    QVERIFY(!form.remove());
    // The form lets go of the id even though nothing was deleted.
    QVERIFY(!form.id());
    QCOMPARE(stored_row(1).title, Text("Other"));
    load(1);
    change_row(1, [](UserSnippet& row) { row.code = "edited elsewhere"; });
    QVERIFY(form.remove()); // the same snippet, edited: the user asked to delete it
    QVERIFY(db_manager->Session().all<UserSnippet>().empty());
}

// QTextDocument needs a GUI application object, which this macro creates.
QTEST_MAIN(TestSnippetForm)
#include "tst_snippet_form.moc"
