#include "database/manager.h"
#include "support/test_support.h"
#include "ui/application.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

// The application object's guard: a failure that leaves an event handler abandons that action
// only, with one line on standard error, and the event loop goes on.
class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void failing_query_abandons_only_that_click();
    void queued_failures_leave_the_loop_running();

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
    QObject::connect(button, &QPushButton::clicked, &window, [label] {
        label->clear();
        Session session = db_manager->get_session();
        label->setText(QString::number(session.count<Snippet>()));
    });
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

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
