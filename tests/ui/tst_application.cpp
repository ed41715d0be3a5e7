#include "database/manager.h"
#include "support/test_support.h"
#include "ui/action_guard.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/pages/search_page.h"
#include "ui/sidebar.h"
#include "utils/theme_manager.h"

#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

// Where failures stop: a guarded slot, or as the last resort the application object, abandons
// that action only, with one line on standard error, and the event loop goes on. Under the
// sanitizer run these tests also show that no failure unwinds through Qt's frames: those are
// built without exception cleanup, and an unwound click leaks Qt's event data.
class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void failing_query_abandons_only_that_click();
    void queued_failures_leave_the_loop_running();
    void nested_failure_stops_at_its_own_slot_data();
    void nested_failure_stops_at_its_own_slot();
    void failing_search_leaves_the_window_running();
    void pattern_over_the_like_limit_abandons_the_search_data();
    void pattern_over_the_like_limit_abandons_the_search();

private:
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
};

void TestApplication::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
}

void TestApplication::cleanup()
{
    database.reset();
    sandbox.reset();
}

void TestApplication::failing_query_abandons_only_that_click()
{
    QWidget window;
    auto* button = new QPushButton("Count", &window);
    auto* label = new QLabel(&window);
    QObject::connect(button, &QPushButton::clicked, &window, guarded([label] {
                         label->clear();
                         Session session = db_manager->get_session();
                         label->setText(QString::number(session.count<Snippet>()));
                     }));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(label->text(), "0");

    Connection(database->database_path()).execute("DROP TABLE snippets");
    StdoutCapture errors(2);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(errors.lines(), QStringList{"tovi: Action abandoned: no such table: snippets"});
    QCOMPARE(label->text(), ""); // cleared before the query failed, nothing after it ran
    QVERIFY(window.isVisible());

    Connection(database->database_path()).execute(RecordTable<Snippet>::create_sql);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(label->text(), "0");
    QCOMPARE(errors.lines().size(), 1);
}

void TestApplication::queued_failures_leave_the_loop_running()
{
    QEventLoop loop;
    QStringList ran;
    const auto post = [&](auto call) {
        QMetaObject::invokeMethod(&loop, call, Qt::QueuedConnection);
    };
    post([&] {
        ran << "first";
        throw std::runtime_error("disk full");
    });
    post([&] {
        ran << "second";
        throw 42; // not even an exception type
    });
    post([&] {
        ran << "third";
        loop.quit();
    });

    StdoutCapture errors(2);
    QCOMPARE(loop.exec(), 0);
    QCOMPARE(ran, QStringList({"first", "second", "third"}));
    QCOMPARE(errors.lines(), QStringList({"tovi: Action abandoned: disk full",
                                          "tovi: Action abandoned: unknown failure"}));
}

void TestApplication::nested_failure_stops_at_its_own_slot_data()
{
    QTest::addColumn<bool>("outer_fails_too");
    QTest::newRow("only the nested slot fails") << false;
    QTest::newRow("the outer slot fails afterwards") << true;
}

// A click whose slot sets a box's text, whose textChanged runs a slot that fails: the failure
// stops at that slot, inside Qt's setText, so the click's slot goes on after setText and sees that
// its action has failed. The action writes one line, naming the first failure.
void TestApplication::nested_failure_stops_at_its_own_slot()
{
    QFETCH(bool, outer_fails_too);
    QWidget window;
    auto* button = new QPushButton("Go", &window);
    auto* box = new QLineEdit(&window);
    QObject::connect(box, &QLineEdit::textChanged, &window,
                     guarded([] { throw std::runtime_error("box failed"); }));
    bool went_on = false;
    bool saw_failure = false;
    QObject::connect(button, &QPushButton::clicked, &window, guarded([&] {
                         box->setText("text");
                         went_on = true;
                         saw_failure = action_failed();
                         if (outer_fails_too)
                             throw std::runtime_error("click failed");
                     }));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    StdoutCapture errors(2);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(went_on);
    QVERIFY(saw_failure);
    QCOMPARE(errors.lines(), QStringList{"tovi: Action abandoned: box failed"});
    QVERIFY(!action_failed()); // the next action starts clean

    box->clear();
    QCOMPARE(errors.lines().size(), 2); // a later action reports its own failure
}

void TestApplication::failing_search_leaves_the_window_running()
{
    ThemeManager themes;
    theme_manager = &themes;
    {
        Session session = db_manager->get_session();
        session.add(LanguageTutorial{std::nullopt, "Python", "Loops", "for x in y: pass"});
        session.commit();
    }
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SearchPage* search = window.search_page;
    search->search_input->setText("%%");
    QCOMPARE(search->results_list->count(), 1);

    // The tutorials query succeeds, the snippets query fails: the page lists nothing.
    Connection(database->database_path()).execute("DROP TABLE snippets");
    StdoutCapture errors(2);
    window.sidebar->search_bar->setFocus();
    QTest::keyClicks(window.sidebar->search_bar, "py");
    QCOMPARE(errors.lines(), QStringList{"tovi: Action abandoned: no such table: snippets"});
    QCOMPARE(window.content_stack->currentIndex(), 2);
    QCOMPARE(search->search_input->text(), "py");
    QCOMPARE(search->results_list->count(), 0);
    QVERIFY(search->all_results.empty());
    QVERIFY(window.isVisible());

    Connection(database->database_path()).execute(RecordTable<Snippet>::create_sql);
    search->search_input->setFocus();
    QTest::keyClick(search->search_input, Qt::Key_T);
    QCOMPARE(search->results_list->count(), 1);
    QCOMPARE(search->results_list->item(0)->text(), "\U0001F4C4 [Tutorial] Python: Loops");
    QCOMPARE(errors.lines().size(), 1);
}

void TestApplication::pattern_over_the_like_limit_abandons_the_search_data()
{
    QTest::addColumn<bool>("from_sidebar");
    QTest::newRow("page's box") << false;
    QTest::newRow("sidebar's box") << true;
}

// SQLite refuses a LIKE pattern longer than 50,000 bytes. The search text is pasted (a box takes
// at most 32,767 characters, so only a non-ASCII text gets there): the failure abandons the
// search, the list stays empty, the pasted text stays in the box, and one character less is
// searched again as usual.
void TestApplication::pattern_over_the_like_limit_abandons_the_search()
{
    QFETCH(bool, from_sidebar);
    ThemeManager themes;
    theme_manager = &themes;
    const QString two_byte_letters(24999, QChar(0x00E9)); // with "%" on each side: 50,000 bytes
    {
        Session session = db_manager->get_session();
        session.add(LanguageTutorial{std::nullopt, "French", "Accents", two_byte_letters + "!"});
        session.commit();
    }
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.switch_page(2);
    SearchPage* search = window.search_page;
    search->search_input->setText("%%");
    QCOMPARE(search->results_list->count(), 1);

    QLineEdit* box = from_sidebar ? window.sidebar->search_bar : search->search_input;
    box->setFocus();
    QGuiApplication::clipboard()->setText(two_byte_letters + "!");
    StdoutCapture errors(2);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(errors.lines(),
             QStringList{"tovi: Action abandoned: LIKE or GLOB pattern too complex"});
    QCOMPARE(search->search_input->text(), two_byte_letters + "!");
    QCOMPARE(box->text(), two_byte_letters + "!");
    QCOMPARE(search->results_list->count(), 0);
    QVERIFY(search->all_results.empty());
    QCOMPARE(window.content_stack->currentIndex(), 2);
    QVERIFY(window.isVisible());

    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(search->search_input->text(), two_byte_letters);
    QCOMPARE(search->results_list->count(), 1);
    QCOMPARE(search->results_list->item(0)->text(), "\U0001F4C4 [Tutorial] French: Accents");
    QCOMPARE(search->all_results.size(), size_t{1});
    QCOMPARE(errors.lines().size(), 1);
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
