// Long rows on the tutorials and query snippets pages: after a filter the first row can be the
// longest, yet every row ends at the list's edge, elided, with no horizontal scroll bar, and its
// tool tip gives the whole row.
#include "database/manager.h"
#include "support/test_support.h"
#include "ui/pages/cheatsheet_page.h"
#include "ui/pages/query_snippets_page.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

// Together with its "Go | " or "Cypher | " prefix, this text must be wider than the list in a
// 900-pixel page. The test checks that before it relies on elision.
const QString LONG_TEXT =
    QStringLiteral("Methods and Interfaces, Embedding and the Empty Interface");

} // namespace

// Qt Test runs init() and cleanup() around every data row, so both pages start from a fresh
// database.
class TestElidedRowDelegate : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void long_rows_elide_with_the_whole_text_as_tool_tip_data();
    void long_rows_elide_with_the_whole_text_as_tool_tip();

private:
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ThemeManager> themes;
};

void TestElidedRowDelegate::init()
{
    // The globals db_manager and theme_manager only borrow what these members own. They are valid
    // from here until cleanup().
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
    themes = std::make_unique<ThemeManager>();
    theme_manager = themes.get();
    ::Session session = db_manager->get_session();
    // For each page, one row falls outside the filter and two match it, one of them long.
    // Filtering therefore has to shrink the list from three rows to two.
    session.add(LanguageTutorial{std::nullopt, "Python", "Basics", "a"});
    session.add(LanguageTutorial{std::nullopt, "Go", LONG_TEXT, "b"});
    session.add(LanguageTutorial{std::nullopt, "Go", "Basics", "c"});
    session.add(QuerySnippet{std::nullopt, "Select", "SELECT 1", "SQL", "Query"});
    session.add(QuerySnippet{std::nullopt, LONG_TEXT, "MATCH (n) RETURN n", "Cypher", "Query"});
    session.add(QuerySnippet{std::nullopt, "Match", "MATCH (n)", "Cypher", "Query"});
    session.commit();
}

void TestElidedRowDelegate::cleanup()
{
    // Releases in the reverse order of init(), so the database manager is gone before the sandbox
    // it was created in.
    themes.reset();
    database.reset();
    sandbox.reset();
}

void TestElidedRowDelegate::long_rows_elide_with_the_whole_text_as_tool_tip_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("first_row");
    QTest::newRow("tutorials") << "tutorials"
                               << "Go"
                               << "Go | " + LONG_TEXT;
    QTest::newRow("query snippets") << "queries"
                                    << "Cypher"
                                    << "Cypher | " + LONG_TEXT;
}

void TestElidedRowDelegate::long_rows_elide_with_the_whole_text_as_tool_tip()
{
    QFETCH(QString, page);
    QFETCH(QString, filter);
    QFETCH(QString, first_row);
    // Owns whichever page is built; choice and list merely point at its child widgets.
    std::unique_ptr<QWidget> shown;
    QComboBox* choice = nullptr;
    QListWidget* list = nullptr;
    if (page == "tutorials") {
        auto* tutorials = new CheatsheetPage;
        choice = tutorials->lang_filter;
        list = tutorials->results_list;
        shown.reset(tutorials);
    } else {
        auto* queries = new QuerySnippetsPage;
        choice = queries->category_filter;
        list = queries->results_list;
        shown.reset(queries);
    }
    shown->resize(900, 600);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    choice->setFocus();
    // Stops at the last entry as well, so a filter that is not offered fails the comparison below
    // instead of looping forever.
    while (choice->currentText() != filter && choice->currentIndex() + 1 < choice->count())
        QTest::keyClick(choice, Qt::Key_Down);
    QCOMPARE(choice->currentText(), filter);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), first_row);
    // Lets pending layout work finish before any geometry is measured.
    QApplication::processEvents();

    // Shows that the row really is too narrow for its text; without this the checks below could
    // pass with nothing elided.
    QVERIFY(list->visualItemRect(list->item(0)).width() <
            list->fontMetrics().horizontalAdvance(first_row));
    // A maximum of 0 means there is nothing to scroll sideways.
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    for (int row = 0; row < list->count(); ++row)
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(row))));

    const QPoint point = list->visualItemRect(list->item(0)).center();
    // Item views answer tool tip events on their viewport, so the event goes there, with the
    // position in viewport and in global coordinates.
    QHelpEvent tip(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &tip);
    QTRY_COMPARE(QToolTip::text(), first_row);
}

QTEST_MAIN(TestElidedRowDelegate)
#include "tst_elided_row_delegate.moc"
