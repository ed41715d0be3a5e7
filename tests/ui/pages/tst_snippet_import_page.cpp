/*
 * Drives import and export on the snippets page with files in a sandbox folder, a database, and
 * mouse, key and drop events. init gives each test and data row a fresh database holding one
 * snippet, "Stored", against which counts and labels are measured. Transfers go on after the click
 * returns, so tests poll for a message or for the runner's busy state. A ModalAnswerer set up
 * beforehand answers the dialogs, and its seen list holds message boxes but not file dialogs. The
 * held-work tests stop a transfer at a chosen point with locks taken on a second connection.
 */
#include "database/manager.h"
#include "support/modal_answerer.h"
#include "support/test_support.h"
#include "ui/pages/my_snippets_page.h"
#include "ui/pages/snippet_io_runner.h"
#include "utils/theme_manager.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// First line of the CSV files built here. Rows below it keep five fields, so an empty description
// and date still take their commas, as in "Stored,C,int x;,,".
const QByteArray header = "title,language,code,description,created_at\r\n";

} // namespace

class TestSnippetImportPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void import_follows_export();
    void dialog_and_cancel();
    void button_imports_a_file_data();
    void button_imports_a_file();
    void failure_stores_nothing_and_says_where();
    void lone_surrogates_are_stored_once_data();
    void lone_surrogates_are_stored_once();
    void drop_on_the_list_imports_data();
    void drop_on_the_list_imports();
    void long_work_shows_progress_and_cancel_leaves_nothing_data();
    void long_work_shows_progress_and_cancel_leaves_nothing();
    void closing_the_page_while_work_runs_leaves_nothing_data();
    void closing_the_page_while_work_runs_leaves_nothing();

private:
    QString write(const QString& name, const QByteArray& bytes);
    // A file of `count` snippets that are not stored yet.
    QString write_many(const QString& name, int count);
    // Starts an import or export of `path` that `other`, holding the file as `hold` says, keeps
    // from ending: "begin" holds the write lock the import needs to begin, "commit" a read that
    // keeps it from committing what it has written, "read" the lock that keeps an export from
    // reading (taken once the page has looked for snippets, while the save dialog is open).
    void start_held_work(const QString& work, const QString& path, Connection& other,
                         const QString& hold);
    // Texts of the list rows from top to bottom. Rows hidden by the search filter are included
    // unless visible_only is set.
    QStringList labels(bool visible_only = false);

    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<MySnippetsPage> page;
};

// Qt Test runs this before each test function and again for each data row, so no row sees what
// another one stored.
void TestSnippetImportPage::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    // The globals are plain pointers to objects that the unique_ptr members own, so they must be
    // set before the session and the page are made.
    db_manager = database.get();
    themes = std::make_unique<ThemeManager>();
    theme_manager = themes.get();
    ::Session session = db_manager->Session();
    // Committed before the page is built, so the list shows "Stored (C)" from the start without a
    // reload. Its date, 2024-01-01, also fixes its place in the expected list orders.
    session.add(UserSnippet{std::nullopt, "Stored", "C", "int x;", "", "2024-01-01T00:00:00"});
    session.commit();
    page = std::make_unique<MySnippetsPage>();
    page->show();
}

void TestSnippetImportPage::cleanup()
{
    // Teardown reverses the order of init: the page goes before the managers it works with, and
    // the sandbox goes last. A test that has already reset the page is fine, as resetting an empty
    // unique_ptr does nothing.
    page.reset();
    themes.reset();
    database.reset();
    sandbox.reset();
}

QString TestSnippetImportPage::write(const QString& name, const QByteArray& bytes)
{
    const QString path = sandbox->home() + '/' + name;
    QFile file(path);
    // A short write counts as a failure too. qFatal ends the whole run, so no test goes on with a
    // missing or truncated file. The file is closed when this function returns, before a caller
    // hands the path to the page.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList TestSnippetImportPage::labels(bool visible_only)
{
    QStringList result;
    for (int row = 0; row < page->snippet_list->count(); ++row)
        if (!visible_only || !page->snippet_list->isRowHidden(row))
            result << page->snippet_list->item(row)->text();
    return result;
}

void TestSnippetImportPage::import_follows_export()
{
    // The button row is reached by position: it must be the fourth item, index 3, in the layout of
    // the widget that holds the Export button. Adding an item above it in that layout means
    // changing this index.
    auto* row =
        qobject_cast<QHBoxLayout*>(page->btn_export->parentWidget()->layout()->itemAt(3)->layout());
    QVERIFY(row);
    QCOMPARE(row->count(), 3);
    QCOMPARE(row->itemAt(0)->widget(), page->btn_new);
    QCOMPARE(row->itemAt(1)->widget(), page->btn_export);
    QCOMPARE(row->itemAt(2)->widget(), page->btn_import);
    QCOMPARE(page->btn_new->text(), "New Snippet");
    QCOMPARE(page->btn_export->text(), "Export");
    QCOMPARE(page->btn_import->text(), "Import");
    QCOMPARE(page->btn_import->minimumHeight(), page->btn_export->minimumHeight());
    QCOMPARE(page->btn_import->styleSheet(), page->btn_export->styleSheet());
}

void TestSnippetImportPage::dialog_and_cancel()
{
    QString caption;
    QStringList filters;
    // The dialog's properties are copied out while it is open, because they are compared after the
    // click, when it has been dismissed. Rejecting it stands for the user pressing Cancel.
    ModalAnswerer answerer({[&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->reject();
    }});
    QTest::mouseClick(page->btn_import, Qt::LeftButton);
    QCOMPARE(caption, "Import Snippets");
    QCOMPARE(filters, (QStringList{"JSON or CSV (*.json *.csv)", "All Files (*)"}));
    // Cancelling is silent: no message box, and the list still has just the snippet from init.
    QVERIFY(answerer.seen.isEmpty());
    QCOMPARE(labels(), QStringList{"Stored (C)"});
}

void TestSnippetImportPage::button_imports_a_file_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Both rows carry the same three snippets. "Stored" has no date here while the stored one has
    // 2024-01-01, yet it must count as already present, so the date plays no part in the match.
    // "Yak" leaves out its language and date.
    QTest::newRow("json") << "in.json"
                          << QByteArray(R"([{"title": "Stored", "language": "C", "code": "int x;",
                                "description": ""}, {"title": "Zig", "language": "Zig",
                                "code": "z", "created_at": "2030-01-01T00:00:00"},
                                {"title": "Yak", "code": "y"}])");
    // The .txt ending shows that a file picked in the dialog may hold CSV under another name,
    // unlike a dropped file, which is refused for that ending.
    QTest::newRow("csv by any other name") << "in.txt"
                                           << header + "Stored,C,int x;,,\r\nZig,Zig,z,,"
                                                       "2030-01-01T00:00:00\r\nYak,,y,,\r\n";
}

// The list reloads with the filter kept; the form keeps what the user typed.
void TestSnippetImportPage::button_imports_a_file()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = write(name, bytes);
    // Of the three snippets only "Zig" matches this filter, so after the reload the list must hold
    // three rows and show one.
    page->search_input->setText("z");
    page->title_input->setText("typed, not saved");
    page->code_editor->setPlainText("draft");
    ModalAnswerer answerer({choose_file(path)});
    QTest::mouseClick(page->btn_import, Qt::LeftButton);
    // Polls because the result arrives after the click has returned. Of three snippets in the file
    // one is a duplicate, which gives 2 imported and 1 already present.
    QTRY_COMPARE(
        answerer.seen,
        QStringList{"information|Import Success|Imported 2 snippets (1 already present)."});
    // The expected order is newest first with undated snippets last: 2030 for "Zig", 2024 for
    // "Stored", none for "Yak".
    QCOMPARE(labels(), (QStringList{"Zig (Zig)", "Stored (C)", "Yak ()"}));
    QCOMPARE(labels(true), QStringList{"Zig (Zig)"});
    QCOMPARE(page->title_input->text(), "typed, not saved");
    QCOMPARE(page->code_editor->toPlainText(), "draft");
    // The draft must stay a new, unsaved snippet. If the import selected a row, the next Save
    // would concern that snippet instead.
    QCOMPARE(page->current_snippet_id, std::nullopt);
}

void TestSnippetImportPage::failure_stores_nothing_and_says_where()
{
    const QString path = write("bad.csv", header + "A,,a,,\r\nB,,\"b,,\r\n");
    ModalAnswerer answerer({choose_file(path)});
    QTest::mouseClick(page->btn_import, Qt::LeftButton);
    QTRY_COMPARE(
        answerer.seen,
        QStringList{"critical|Import Failed|Nothing was imported from " + path +
                    ".\nLine 3: the quotation mark that opens this field is never closed"});
    QCOMPARE(labels(), QStringList{"Stored (C)"});
    // The database is counted as well as the list, since rows could have been stored without the
    // list being reloaded.
    QCOMPARE(db_manager->Session().count<UserSnippet>(), 1);
}

void TestSnippetImportPage::lone_surrogates_are_stored_once_data()
{
    QTest::addColumn<QString>("export_name");
    QTest::newRow("JSON") << "out.json";
    QTest::newRow("CSV") << "out.csv";
}

// Text pasted from a broken source may hold a lone surrogate, which UTF-8 cannot hold: it is
// stored as U+FFFD, so a later Save, an export and its import find the snippet they wrote
// instead of claiming another copy changed it or storing it twice.
void TestSnippetImportPage::lone_surrogates_are_stored_once()
{
    QFETCH(QString, export_name);
    const QChar high(0xD83C);
    const QChar low(0xDC00);
    page->title_input->setText(QStringLiteral("t") + low);
    page->code_editor->setPlainText(QStringLiteral("a") + high + QStringLiteral("b"));
    // Low before high on purpose: the other way round, D83C DC00 is a valid pair for the single
    // character U+1F000 and nothing would be replaced. In this order each half stands alone and
    // becomes its own U+FFFD.
    page->desc_input->setPlainText(QString(low) + high);
    const QString replaced = QStringLiteral("\uFFFD");
    // The first pass types nothing and saves a new snippet; the second adds "c" and saves again.
    // The count must be 2 both times, which shows that the second Save updates the same snippet.
    for (const QString& more : {QString(), QStringLiteral("c")}) {
        // setPlainText leaves the cursor at the start, so without this move the "c" would not land
        // after the "b".
        page->code_editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(page->code_editor, more);
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
        QCOMPARE(answerer.seen, QStringList{"information|Success|Snippet saved successfully!"});
        QCOMPARE(db_manager->Session().count<UserSnippet>(), 2);
        const UserSnippet saved = db_manager->Session().all<UserSnippet>().back();
        QCOMPARE(saved.title, Text("t" + replaced));
        QCOMPARE(saved.code, Text("a" + replaced + "b" + more));
        QCOMPARE(saved.description, Text(replaced + replaced));
        // The editor must show the replaced text as well. If it kept the lone surrogate, it would
        // differ from what was stored and the page could take that for an unsaved edit.
        QCOMPARE(page->code_editor->toPlainText(), *saved.code);
        QVERIFY(!page->has_unsaved_edits());
    }

    const QString exported = sandbox->home() + '/' + export_name;
    {
        ModalAnswerer answerer({choose_file(exported), press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_export, Qt::LeftButton);
        QTRY_COMPARE(answerer.seen.size(), 1);
    }
    // An escaped lone surrogate in a file written elsewhere is read as the page stores it.
    const QString escaped = write("escaped.json", R"([{"title": "t\udc00", "code": "a\ud83cbc",
                                  "description": "\udc00\ud83c"}, {"title": "u\ud83c",
                                  "code": "\udc00"}])");
    // The order matters, since each import builds on the one before. The exported file brings
    // nothing new. The escaped file first matches "t" and adds "u", then matches both. Its escapes
    // sit in a raw string, so the JSON reader, not the C++ compiler, turns them into surrogates.
    const std::pair<QString, QString> imports[] = {
        {exported, "Imported 0 snippets (2 already present)."},
        {escaped, "Imported 1 snippet (1 already present)."},
        {escaped, "Imported 0 snippets (2 already present)."}};
    for (const auto& [path, summary] : imports) {
        ModalAnswerer answerer({choose_file(path)});
        QTest::mouseClick(page->btn_import, Qt::LeftButton);
        QTRY_COMPARE(answerer.seen, QStringList{"information|Import Success|" + summary});
    }
    QCOMPARE(labels(), (QStringList{"t" + replaced + " ()", "Stored (C)", "u" + replaced + " ()"}));
    QCOMPARE(db_manager->Session().all<UserSnippet>().back().code, Text(replaced));
}

void TestSnippetImportPage::drop_on_the_list_imports_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("taken");
    QTest::newRow("json") << QStringList{"drop.json"} << true;
    QTest::newRow("CSV in capitals") << QStringList{"drop.CSV"} << true;
    // This file holds the same valid CSV as the row above, so it is refused for its name alone.
    QTest::newRow("other ending") << QStringList{"drop.txt"} << false;
    // Each of these files would be taken by itself; it is their number that makes the page refuse
    // the drag.
    QTest::newRow("two files") << QStringList{"drop.json", "more.json"} << false;
}

void TestSnippetImportPage::drop_on_the_list_imports()
{
    QFETCH(QStringList, names);
    QFETCH(bool, taken);
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << QUrl::fromLocalFile(write(name, name.endsWith(".json")
                                                    ? R"([{"title": "Dropped", "code": "d"}])"
                                                    : header + "Dropped,,d,,\r\n"));
    QMimeData mime;
    mime.setUrls(urls);
    // Item views receive drag and drop events on their viewport, not on the list widget itself.
    QWidget* target = page->snippet_list->viewport();
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    // Qt sends a drop only where the drag was accepted, so a refused drag ends the test here.
    if (!taken)
        return;
    // The drag offers both copy and move. The page must settle on copy, because a move would tell
    // the source that it may delete the user's file.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    ModalAnswerer answerer;
    QDropEvent drop(centre, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(answerer.seen,
                 QStringList{"information|Import Success|Imported 1 snippet (0 already present)."});
    QCOMPARE(labels(), (QStringList{"Stored (C)", "Dropped ()"}));
}

QString TestSnippetImportPage::write_many(const QString& name, int count)
{
    // With a count of 2 the JSON reads [{"title": "Many 0", "code": "int many = 0;"},{"title":
    // "Many 1", "code": "int many = 1;"}]; the comma goes in front of each object but the first.
    // The number keeps every snippet different, so none is counted as already present.
    QByteArray bytes = name.endsWith(".json") ? "[" : header;
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i);
        if (name.endsWith(".json"))
            bytes += QByteArray(i > 0 ? "," : "") + R"({"title": "Many )" + number +
                     R"(", "code": "int many = )" + number + R"(;"})";
        else
            bytes += "Many " + number + ",,int many = " + number + ";,,\r\n";
    }
    if (name.endsWith(".json"))
        bytes += "]";
    return write(name, bytes);
}

void TestSnippetImportPage::start_held_work(const QString& work, const QString& path,
                                            Connection& other, const QString& hold)
{
    if (hold == "begin")
        other.execute("BEGIN IMMEDIATE");
    else if (hold == "commit") {
        // A plain BEGIN takes no lock yet; the SELECT below takes the shared one. The import can
        // then still write its rows, but it cannot commit while this reader is there.
        other.execute("BEGIN");
        Statement& read = other.statement("SELECT count(*) FROM user_snippets");
        QVERIFY(read.step());
        QCOMPARE(read.column_int(0), 1);
        read.reset(); // the transaction keeps its shared lock
    }
    ModalAnswerer answerer({[&](QWidget* dialog) {
        if (hold == "read")
            other.execute("BEGIN EXCLUSIVE");
        choose_file(path)(dialog);
    }});
    QTest::mouseClick(work == "import" ? page->btn_import : page->btn_export, Qt::LeftButton);
    // Returns with the work under way and the lock still held on the other connection. The caller
    // has to roll that back before it uses the database again.
    QTRY_VERIFY(page->io_runner->busy());
}

void TestSnippetImportPage::long_work_shows_progress_and_cancel_leaves_nothing_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hold");
    QTest::newRow("JSON import waiting to begin") << "import"
                                                  << "many.json"
                                                  << "begin";
    QTest::newRow("CSV import written, waiting to commit") << "import"
                                                           << "many.csv"
                                                           << "commit";
    QTest::newRow("JSON import written, waiting to commit") << "import"
                                                            << "many.json"
                                                            << "commit";
    QTest::newRow("export to JSON waiting to read") << "export"
                                                    << "out.json"
                                                    << "read";
    QTest::newRow("export to CSV waiting to read") << "export"
                                                   << "out.csv"
                                                   << "read";
}

// Work that the file's lock keeps running shows its progress with Cancel, holds the buttons
// that would start more, and leaves the window turning; Cancel leaves the database and the
// folder as they were and says nothing.
void TestSnippetImportPage::long_work_shows_progress_and_cancel_leaves_nothing()
{
    QFETCH(QString, work);
    QFETCH(QString, name);
    QFETCH(QString, hold);
    const QString path = work == "import" ? write_many(name, 3000) : sandbox->home() + '/' + name;
    page->title_input->setText("typed meanwhile");
    Connection other(db_manager->database_path());
    // The ticker fires on the window's own thread, so turns grows only while that thread gets back
    // to its event loop.
    int turns = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(10);
    start_held_work(work, path, other, hold);
    // A failed check inside start_held_work returns from the helper alone, so the test makes sure
    // here that there is work to watch.
    QVERIFY(page->io_runner->busy());
    QVERIFY(!page->io_runner->progress_row->isVisible()); // not for work that ends at once

    QTRY_VERIFY(page->io_runner->progress_row->isVisible());
    QVERIFY(page->io_runner->btn_cancel->isEnabled());
    QCOMPARE(page->io_runner->btn_cancel->text(), "Cancel");
    QCOMPARE(page->io_runner->progress_bar->format(), "%p%");
    // Only with this hold can the import write its snippets before it has to wait, so only here is
    // the bar expected to pass 90.
    if (hold == "commit")
        QTRY_VERIFY(page->io_runner->progress_bar->value() > 90);
    for (QPushButton* held : {page->btn_import, page->btn_export, page->btn_save, page->btn_delete})
        QVERIFY(!held->isEnabled());
    // Pressing Import or Export again, or Ctrl+S, opens nothing and starts nothing.
    {
        ModalAnswerer answerer;
        QTest::mouseClick(page->btn_import, Qt::LeftButton);
        QTest::mouseClick(page->btn_export, Qt::LeftButton);
        QTest::keyClick(page->title_input, Qt::Key_S, Qt::ControlModifier);
        // Six more ticks of 10 ms also give a wrongly opened dialog time to appear before seen is
        // checked.
        const int before = turns;
        QTRY_VERIFY(turns > before + 5); // the event loop turns while the worker waits
        QVERIFY(answerer.seen.isEmpty());
    }
    QTest::keyClicks(page->title_input, " still");
    QCOMPARE(page->title_input->text(), "typed meanwhile still");

    // The lock is still held while Cancel is pressed and the runner goes idle, so cancelling has
    // to end the wait itself rather than sit it out.
    ModalAnswerer answerer;
    QTest::mouseClick(page->io_runner->btn_cancel, Qt::LeftButton);
    QTRY_VERIFY(!page->io_runner->busy());
    QVERIFY(!page->io_runner->progress_row->isVisible());
    for (QPushButton* held : {page->btn_import, page->btn_export, page->btn_save, page->btn_delete})
        QVERIFY(held->isEnabled());
    QVERIFY(answerer.seen.isEmpty());
    // Releases the lock before the database is read again; under the exclusive lock of the "read"
    // hold the count below could not run.
    other.execute("ROLLBACK");
    QCOMPARE(db_manager->Session().count<UserSnippet>(), 1);
    QCOMPARE(labels(), QStringList{"Stored (C)"});
    if (work == "export")
        QVERIFY(!QFile::exists(path));
    // An import leaves just its own source file in the folder. An export leaves nothing, which
    // also rules out a partial file under another name.
    QCOMPARE(QDir(sandbox->home()).entryList(QDir::Files).size(), work == "import" ? 1 : 0);

    // Afterwards the same work runs through.
    ModalAnswerer again({choose_file(path), press(QMessageBox::Ok)});
    QTest::mouseClick(work == "import" ? page->btn_import : page->btn_export, Qt::LeftButton);
    QTRY_COMPARE(again.seen.size(), 1);
    QCOMPARE(again.seen.front(), work == "import"
                                     ? "information|Import Success|Imported 3000 snippets (0 "
                                       "already present)."
                                     : "information|Export Success|Snippets exported to " + path);
}

// One row for each direction: an import that has written but not committed, and an export that has
// not read yet.
void TestSnippetImportPage::closing_the_page_while_work_runs_leaves_nothing_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hold");
    QTest::newRow("import waiting to commit") << "import"
                                              << "many.json"
                                              << "commit";
    QTest::newRow("export waiting to read") << "export"
                                            << "out.csv"
                                            << "read";
}

// Closing waits for the worker, which stops at once: nothing is imported, no file is left.
void TestSnippetImportPage::closing_the_page_while_work_runs_leaves_nothing()
{
    QFETCH(QString, work);
    QFETCH(QString, name);
    QFETCH(QString, hold);
    const QString path = work == "import" ? write_many(name, 3000) : sandbox->home() + '/' + name;
    Connection other(db_manager->database_path());
    start_held_work(work, path, other, hold);
    QTRY_VERIFY(page->io_runner->progress_row->isVisible());
    // Set up before the page goes, so that a message box raised during closing would be recorded.
    ModalAnswerer answerer;
    // Destroys the page without pressing Cancel and with the lock still held, so the worker cannot
    // finish by getting its turn at the database.
    page.reset();
    QVERIFY(answerer.seen.isEmpty());
    // Comes after the page is gone, so the lock never opens for the worker, and before the count,
    // which needs to read the database.
    other.execute("ROLLBACK");
    QCOMPARE(db_manager->Session().count<UserSnippet>(), 1);
    QCOMPARE(QDir(sandbox->home()).entryList(QDir::Files).size(), work == "import" ? 1 : 0);
}

QTEST_MAIN(TestSnippetImportPage)
#include "tst_snippet_import_page.moc"
