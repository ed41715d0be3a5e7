// The My Snippets page under database faults, and text that the widgets would otherwise change.
#include "database/manager.h"
#include "support/modal_answerer.h"
#include "support/snippet_page_support.h"
#include "support/test_support.h"
#include "ui/pages/devtools_page.h"
#include "ui/pages/my_snippets_page.h"
#include "utils/highlighting.h"
#include "utils/resource_utils.h"
#include "utils/theme_manager.h"

#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Whether the font the screen would use for `font` gives narrow and wide letters one width.
// Fontconfig does not mark every monospaced font as such (Noto Sans Mono), so widths decide.
bool monospaced(const QFont& font)
{
    // The metrics are those of the font that the screen really uses, so a fallback for a missing
    // family is measured too.
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QStringLiteral("iiii"));
    // The test for more than 0 matters: a font that measures nothing would give 0 for each of the
    // three texts and pass as monospaced. The mixed text catches fonts whose full stop is narrower
    // than their letters.
    return narrow > 0 && narrow == metrics.horizontalAdvance(QStringLiteral("WWWW")) &&
           narrow == metrics.horizontalAdvance(QStringLiteral("m.m."));
}

// One row for each theme.
void theme_rows()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

} // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so every case starts from
// the snippets that SnippetPageSetup stores and leaves nothing behind for the next.
class TestMySnippetsFaults : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // Qt Test runs the slot whose name ends in _data first and then calls the slot without that
    // ending once for each row. The two names have to stay in step, or the test runs without its
    // rows.
    void faults_keep_the_form_data();
    void faults_keep_the_form();
    void long_texts_are_kept_whole();
    void pasted_rich_text_leaves_no_marks();
    void shift_enter_is_a_line_feed();
    void copy_hands_out_exact_characters_data();
    void copy_hands_out_exact_characters();
    void code_editor_scrolls_both_ways_data();
    void code_editor_scrolls_both_ways();
    void code_views_are_monospaced_data();
    void code_views_are_monospaced();

private:
    void click_row(int row) { click_snippet_row(*page, row); }
    QString code() const { return page->code_editor->toPlainText(); }

    // Read when the test object is built, before the first init() makes a SnippetPageSetup. The
    // theme tests hand it back to set_resource_root() so that they load the installed style sheet.
    const QString installed_root = resource_root();
    std::unique_ptr<SnippetPageSetup> setup;
    // Borrowed from setup, which owns the page: valid from init() until cleanup() resets setup.
    MySnippetsPage* page = nullptr;
};

void TestMySnippetsFaults::init()
{
    setup = std::make_unique<SnippetPageSetup>();
    page = setup->page.get();
}

void TestMySnippetsFaults::cleanup()
{
    // The style sheet belongs to the application, not to the page, so it would carry over into
    // later tests. Clearing it here also covers a test that returned early from a failed check.
    qApp->setStyleSheet(QString());
    setup.reset();
}

void TestMySnippetsFaults::faults_keep_the_form_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("action");
    // Three faults times four actions give 12 rows. The test compares these strings literally, so
    // a renamed fault or action would fall into an else branch instead of failing.
    for (const char* fault : {"locked", "full", "deleted"})
        for (const char* action : {"save new", "save edit", "delete", "save when asked"})
            QTest::addRow("%s, %s", fault, action) << fault << action;
}

void TestMySnippetsFaults::faults_keep_the_form()
{
    QFETCH(QString, fault);
    QFETCH(QString, action);
    if (action == "save new") {
        fill_snippet_form(*page, "N", "", "n", "");
    } else {
        // Row 1 is "A (C)", as the labels checked at the end show. Changing its code gives the
        // page an unsaved edit, which the "save when asked" rows need for their question to
        // appear.
        click_row(1);
        page->code_editor->setPlainText("edited");
    }
    // Taken from the page after the form is filled, so one pair of comparisons at the end serves a
    // new snippet and an opened one alike.
    const std::optional<qint64> editing = page->current_snippet_id;
    const QString typed = code();
    {
        // The fault lives in this block: the lock and the size limit are gone again before the
        // stored rows are read below.
        std::unique_ptr<Connection> other;
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == "locked") {
            other = std::make_unique<Connection>(db_manager->database_path());
            // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything, so a
            // write by the page's connection has to fail.
            other->execute("BEGIN IMMEDIATE");
        } else if (fault == "full") {
            limit = std::make_unique<FileSizeLimit>(512);
        } else {
            // The checks after the block hold for this fault as well: both rows are still expected
            // to read back after the file has been removed.
            QVERIFY(QFile::remove(db_manager->database_path()));
        }
        // The delete question and the unsaved-edits question come before the error.
        ModalAnswerer answerer(action == "delete"            ? QList{press(QMessageBox::Yes)}
                               : action == "save when asked" ? QList{press(QMessageBox::Save)}
                                                             : QList<ModalAnswerer::Answer>{});
        // New does not save by itself. With edits in the form it raises the unsaved-edits
        // question, and the scripted Save then runs into the fault.
        if (action == "save when asked")
            QTest::mouseClick(page->btn_new, Qt::LeftButton);
        else
            QTest::mouseClick(action == "delete" ? page->btn_delete : page->btn_save,
                              Qt::LeftButton);
        // A plain save shows the error first, at index 0; delete and "save when asked" show their
        // question first, so the error is at index 1. value() gives an empty string for a missing
        // entry, so an absent error box fails the next check instead of stopping the program.
        const QString error =
            answerer.seen.value(action == "save new" || action == "save edit" ? 0 : 1);
        QVERIFY2(error.startsWith("critical|Database Error|The snippets database could not be "
                                  "used: "),
                 qPrintable(answerer.seen.join('\n')));
        if (other)
            other->execute("ROLLBACK");
    }
    QCOMPARE(page->current_snippet_id, editing);
    QCOMPARE(code(), typed);
    // The row being edited must still hold "a" rather than "edited", and no third row may appear:
    // a failed write leaves neither a change nor a half-added snippet.
    const std::vector<UserSnippet> rows = stored_snippets();
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].code, Text("a"));
    QCOMPARE(labels_of(*page), (QStringList{"B (Go)", "A (C)"}));
}

void TestMySnippetsFaults::long_texts_are_kept_whole()
{
    // A QLineEdit holds 32767 characters unless told otherwise and cuts longer text. The title has
    // 40003 and the language 33000, so both would be shortened with the default limit, and "end"
    // would be the first part of the title to go.
    const QString title = QString(40000, QChar(0x00e9)) + "end";
    const QString language = QString(33000, 'L');
    store_snippets(*page, {make_snippet(title, language, "code", "", "2025-01-01T00:00:00")});
    click_row(0);
    QCOMPARE(page->title_input->text(), title);
    QCOMPARE(page->lang_input->text(), language);
    // A title or language cut while loading would differ from the stored one, which could show up
    // here as an edit nobody made.
    QVERIFY(!page->has_unsaved_edits());
    // Editing just the code makes Save write the untouched title and language back from the form,
    // where a cut would destroy stored text.
    page->code_editor->setPlainText("new code");
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(answerer.seen, QStringList{snippet_saved});
    const UserSnippet row = stored_snippets().back();
    QCOMPARE(row.title, Text(title));
    QCOMPARE(row.language, Text(language));
}

void TestMySnippetsFaults::pasted_rich_text_leaves_no_marks()
{
    fill_snippet_form(*page, "Rich", "", "code", "");
    // The clipboard takes ownership of this object in setMimeData(), so the test must not delete
    // it.
    auto* rich = new QMimeData;
    rich->setHtml("<p>before</p><table><tr><td>cell 1</td><td>cell 2</td></tr></table>"
                  "<p>an <img src='picture.png'> image</p>after");
    QGuiApplication::clipboard()->setMimeData(rich);
    page->desc_input->setFocus();
    QTest::keyClick(page->desc_input, Qt::Key_V, Qt::ControlModifier);
    // toRawText() is needed here because toPlainText() turns the table marks into line feeds. The
    // check proves that the paste brought the marks in; without it the test could pass on text
    // that had none.
    const QString raw = page->desc_input->document()->toRawText();
    QVERIFY(raw.contains(QChar(0xfdd0)) && raw.contains(QChar::ObjectReplacementCharacter));
    {
        ModalAnswerer answerer({press(QMessageBox::Ok)});
        QTest::mouseClick(page->btn_save, Qt::LeftButton);
    }
    const Text description = stored_snippets().back().description;
    QVERIFY(description && description->contains("cell 1") && description->contains("after"));
    // U+FDD0 and U+FDD1 are what Qt's text document places around table cells and frames, U+FFFC
    // stands for the image and U+2029 for the end of a paragraph. None of them is text the user
    // typed.
    for (char16_t mark : {u'\ufdd0', u'\ufdd1', u'\ufffc', u'\u2029'})
        QVERIFY(!description->contains(QChar(mark)));
    // Read back and snippet_saved again, the text stays as it is.
    QTest::mouseClick(page->btn_new, Qt::LeftButton);
    // The form was emptied by New, so this click fills it from the database and the comparison
    // below covers a full round trip.
    click_row(0);
    QVERIFY(!page->has_unsaved_edits());
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(stored_snippets().back().description, description);
}

void TestMySnippetsFaults::shift_enter_is_a_line_feed()
{
    page->title_input->setText("Lines");
    page->code_editor->setFocus();
    QTest::keyClicks(page->code_editor, "a");
    // QTextEdit answers Shift+Return with a line separator, U+2028, inside the same paragraph.
    // Stored like that, the code would have no real line break, so the test expects "\n" for this
    // key and for Enter on the keypad.
    QTest::keyClick(page->code_editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(page->code_editor, "b");
    QTest::keyClick(page->code_editor, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    QTest::keyClicks(page->code_editor, "c");
    ModalAnswerer answerer({press(QMessageBox::Ok)});
    QTest::mouseClick(page->btn_save, Qt::LeftButton);
    QCOMPARE(stored_snippets().back().code, Text("a\nb\nc"));
}

void TestMySnippetsFaults::copy_hands_out_exact_characters_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("how");
    // Eight boxes times three ways give 24 rows. The names are also the keys of the map in the
    // test, whose at() throws for a name it lacks.
    for (const char* box : {"code", "description", "title", "Base64 input", "Base64 output", "JSON",
                            "hash input", "hash output"})
        for (const char* how : {"Ctrl+C", "context menu", "Ctrl+X"})
            QTest::addRow("%s, %s", box, how) << box << how;
}

// What is stored, encoded and hashed is exact; copying it out must be too: no-break spaces,
// line separators and tabs reach the clipboard as they are.
void TestMySnippetsFaults::copy_hands_out_exact_characters()
{
    QFETCH(QString, box);
    QFETCH(QString, how);
    DevToolsPage tools;
    tools.show();
    // Holds what a widget is likely to change on copying: no-break spaces inside and at the end, a
    // tab, a line separator and a character outside the 16-bit range.
    const QString line = QStringLiteral("if\u00a0x:\treturn\u2028y \U0001F600\u00a0");
    const QString text = line + '\n' + line;
    const std::map<QString, QWidget*> boxes{
        {"code", page->code_editor},         {"description", page->desc_input},
        {"title", page->title_input},        {"Base64 input", tools.b64_input},
        {"Base64 output", tools.b64_output}, {"JSON", tools.json_io},
        {"hash input", tools.hash_input},    {"hash output", tools.hash_output}};
    QWidget* widget = boxes.at(box);
    // One of the two casts gives null, and that decides the branches below. A line edit gets the
    // single line, since it cannot hold the line feed in the longer text.
    auto* edit = qobject_cast<QTextEdit*>(widget);
    auto* line_edit = qobject_cast<QLineEdit*>(widget);
    if (edit)
        edit->setPlainText(text);
    else
        line_edit->setText(line);
    const QString expected = edit ? text : line;
    const bool read_only = edit ? edit->isReadOnly() : line_edit->isReadOnly();
    if (how == "Ctrl+X" && read_only)
        QSKIP("a read-only box cuts nothing");
    // Otherwise text left by an earlier row could satisfy the comparison although nothing was
    // copied.
    QGuiApplication::clipboard()->clear();
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    if (how == "context menu") {
        // The caller owns the menu. It is built after Ctrl+A because Copy is disabled while
        // nothing is selected, and triggering a disabled action does nothing.
        std::unique_ptr<QMenu> menu(edit ? edit->createStandardContextMenu()
                                         : line_edit->createStandardContextMenu());
        const QList<QAction*> actions = menu->actions();
        // Menu texts carry a mnemonic mark and may end in the shortcut, as in "&Copy" followed by
        // a tab and "Ctrl+C", hence the removal of '&' and the comparison of the beginning alone.
        const auto copy = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
            return action->text().remove('&').startsWith("Copy");
        });
        QVERIFY(copy != actions.end());
        (*copy)->trigger();
    } else {
        QTest::keyClick(widget, how == "Ctrl+C" ? Qt::Key_C : Qt::Key_X, Qt::ControlModifier);
    }
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected.toUtf8());
    if (how == "Ctrl+X")
        QCOMPARE(edit ? edit->toPlainText() : line_edit->text(), QString());
}

void TestMySnippetsFaults::code_editor_scrolls_both_ways_data()
{
    theme_rows();
}

// Long code neither wraps (a continuation at column 0 reads as a line of its own) nor hides:
// both scroll bars show a handle under the style sheet and reach the last line and column.
void TestMySnippetsFaults::code_editor_scrolls_both_ways()
{
    QFETCH(QString, theme);
    // Has to come before the style sheet is asked for, because get_style() works from the template
    // under this root.
    set_resource_root(installed_root); // the installed style-sheet template
    ThemeManager styled(theme);
    qApp->setStyleSheet(styled.get_style(theme));
    QString code;
    for (int line = 0; line < 11'610; ++line)
        code += QStringLiteral("    value_%1 = compute(%2)\n").arg(line).arg(QString(150, 'x'));
    // The last line has 5 + 170 = 175 characters and no line feed after it, so it is the last
    // block of the document.
    code += "last " + QString(170, 'y');
    store_snippets(*page, {make_snippet("Big", "Python", code, "", "2025-01-01T00:00:00")});
    click_row(0);
    // Lets pending layout and resize events run, so that the scroll bar ranges read below are
    // final.
    QApplication::processEvents();
    QTextEdit* editor = page->code_editor;
    QCOMPARE(editor->document()->firstBlock().layout()->lineCount(), 1);
    for (QScrollBar* bar : {editor->verticalScrollBar(), editor->horizontalScrollBar()}) {
        QVERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);
        // QScrollBar fills such an option in a protected method, so the test copies the bar's
        // state by hand to ask the style where it puts the handle.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarSlider, bar);
        QVERIFY2(handle.width() > 2 && handle.height() > 2,
                 qPrintable(QStringLiteral("%1x%2").arg(handle.width()).arg(handle.height())));
        // Leaves both bars at their ends, which the check of the bottom right corner after the
        // loop depends on.
        bar->setValue(bar->maximum());
    }
    const QRect view = editor->viewport()->rect();
    const QTextCursor bottom_right = editor->cursorForPosition(view.bottomRight() - QPoint(8, 8));
    QVERIFY(bottom_right.block().text().startsWith("last"));
    // The line is 175 characters long, so a position past 150 shows that its end can be scrolled
    // into view.
    QVERIFY(bottom_right.positionInBlock() > 150);
}

void TestMySnippetsFaults::code_views_are_monospaced_data()
{
    theme_rows();
}

void TestMySnippetsFaults::code_views_are_monospaced()
{
    QFETCH(QString, theme);
    set_resource_root(installed_root); // the installed style-sheet template
    ThemeManager styled(theme);
    qApp->setStyleSheet(styled.get_style(theme));
    DevToolsPage tools;
    tools.show();
    QTextBrowser detail;
    detail.setHtml(
        highlight_code("int x = 1;", "c", styled.current_palette()[PaletteKey::HIGHLIGHT_STYLE]));
    detail.show();
    // Fonts from a style sheet reach a widget when it is polished; the font read next could
    // otherwise still be the old one.
    page->ensurePolished();
    const QFont editor = page->code_editor->font();
    // QFontInfo names the family actually found, while QFont would repeat the requested name even
    // if that font were missing.
    QCOMPARE(QFontInfo(editor).family(), "Fira Code");
    QVERIFY(monospaced(editor));
    for (QWidget* box : std::initializer_list<QWidget*>{
             tools.b64_input, tools.b64_output, tools.json_io, tools.hash_input, tools.hash_output})
        QVERIFY2(monospaced(box->font()), qPrintable(QFontInfo(box->font()).family()));
    QTextCursor code(detail.document());
    // charFormat() describes the character before the cursor, so the cursor goes one past the "i"
    // of "int".
    code.setPosition(detail.document()->toPlainText().indexOf("int") + 1);
    // The format may set just some font properties; the rest come from the document's default
    // font, as they do on screen.
    const QFont shown = code.charFormat().font().resolve(detail.document()->defaultFont());
    QVERIFY2(monospaced(shown), qPrintable(QFontInfo(shown).family()));
}

QTEST_MAIN(TestMySnippetsFaults)
#include "tst_my_snippets_faults.moc"
