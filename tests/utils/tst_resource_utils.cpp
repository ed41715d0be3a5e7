#include "utils/resource_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestResourceUtils : public QObject {
    Q_OBJECT

private slots:
    void source_tree_root();
    void installed_root();
    void joins_relative_names_unchanged();
};

void TestResourceUtils::source_tree_root()
{
    // Run from the build tree, the root is the repository that holds the seed files.
    QVERIFY(QFileInfo::exists(resource_root() + "/tovi/main.cpp"));
    QVERIFY(QFileInfo::exists(resource_root() + "/tovi/resources/style.qss"));
    QVERIFY(is_in_build_tree(QCoreApplication::applicationDirPath()));
    QCOMPARE(resource_root_for(QCoreApplication::applicationDirPath()), resource_root());
}

void TestResourceUtils::installed_root()
{
    // An installed program keeps to its own data folder, also when that folder is missing:
    // then it finds no data rather than the developer's checkout.
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.path() + "/bin"));
    QVERIFY(!is_in_build_tree(prefix.path() + "/bin"));
    QCOMPARE(resource_root_for(prefix.path() + "/bin"), prefix.path() + "/share/tovi");
    QVERIFY(QDir().mkpath(prefix.path() + "/share/tovi"));
    QCOMPARE(resource_root_for(prefix.path() + "/bin"), prefix.path() + "/share/tovi");
}

void TestResourceUtils::joins_relative_names_unchanged()
{
    QCOMPARE(get_resource_path("tovi/resources/style.qss"),
             resource_root() + "/tovi/resources/style.qss");
    QCOMPARE(get_resource_path("missing.json"), resource_root() + "/missing.json");
}

QTEST_GUILESS_MAIN(TestResourceUtils)
#include "tst_resource_utils.moc"
