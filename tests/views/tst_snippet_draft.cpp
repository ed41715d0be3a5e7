/*
 * Exercises the store for the one unsaved snippet draft against a database. Around each test
 * function, or each data row of one, init sets up a new sandbox and a database with a single user
 * snippet, and cleanup takes them down. The store is handed no database, so the global db_manager
 * has to be set before it is used. keep and forget act for one writer, a store object, while
 * stored, discard and snippet_of are static and need none.
 */
#include "database/manager.h"
#include "support/test_support.h"
#include "views/snippet_draft.h"

#include <QtTest>

#include <memory>

namespace {

// Letters a careless store would change: a no-break space, a line separator, an emoji, a
// right-to-left word, surrounding blanks and a CR LF.
const SnippetFields odd_fields{QStringLiteral("  Caf\u00e9\u00a0\U0001F642 "), QString(),
                               QStringLiteral("a\u2028b\r\n\tc\n"),
                               QStringLiteral("\u05e9\u05dc\u05d5\u05dd end")};

} // namespace

Q_DECLARE_METATYPE(SnippetDraft)

class TestSnippetDraft : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void kept_exactly_as_typed_data();
    void kept_exactly_as_typed();
    void only_the_writer_forgets_it();
    void snippet_of_data();
    void snippet_of();
    void locked_database_changes_nothing();
    void older_database_gains_the_table();

private:
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
};

void TestSnippetDraft::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
    ::Session session = db_manager->Session();
    // No id is given, and later tests count on this row being stored as 1. Its timestamp is the
    // one that drafts of snippet 1 carry.
    session.add(UserSnippet{std::nullopt, "A", "C", "a", "", "2024-01-01T00:00:01"});
    session.commit();
}

void TestSnippetDraft::cleanup()
{
    // Reverse order of init: the global is cleared first so that it never points to a destroyed
    // manager, and the sandbox goes last.
    db_manager = nullptr;
    database.reset();
    sandbox.reset();
}

void TestSnippetDraft::kept_exactly_as_typed_data()
{
    QTest::addColumn<SnippetDraft>("draft");
    QTest::newRow("new snippet, odd text") << SnippetDraft{std::nullopt, std::nullopt, odd_fields};
    QTest::newRow("edits of snippet 1")
        << SnippetDraft{1, QStringLiteral("2024-01-01T00:00:01"), odd_fields};
    // Empty boxes still make a draft: stored() has to return it, not nullopt.
    QTest::newRow("all boxes empty") << SnippetDraft{std::nullopt, std::nullopt, SnippetFields{}};
}

void TestSnippetDraft::kept_exactly_as_typed()
{
    QFETCH(SnippetDraft, draft);
    SnippetDraftStore store;
    QVERIFY(!SnippetDraftStore::stored());
    store.keep(SnippetDraft{std::nullopt, std::nullopt, {"earlier", "", "x", ""}});
    store.keep(draft); // replaces the earlier one: one draft at most
    // Wrapping the draft gives both sides the same type, which QCOMPARE needs.
    QCOMPARE(SnippetDraftStore::stored(), std::optional(draft));
    QCOMPARE(db_manager->Session().count<SnippetDraftRow>(), qint64(1));
    store.forget();
    QVERIFY(!SnippetDraftStore::stored());
}

void TestSnippetDraft::only_the_writer_forgets_it()
{
    SnippetDraftStore first;
    SnippetDraftStore second;
    const SnippetDraft typed_first{std::nullopt, std::nullopt, {"first", "", "1", ""}};
    const SnippetDraft typed_second{std::nullopt, std::nullopt, {"second", "", "2", ""}};
    first.keep(typed_first);
    second.forget(); // saving in another copy leaves this copy's draft alone
    QCOMPARE(SnippetDraftStore::stored(), std::optional(typed_first));
    second.keep(typed_second); // the last one to type wins
    // The first store did write a draft, but the second has since replaced it, so this call must
    // remove nothing.
    first.forget();
    QCOMPARE(SnippetDraftStore::stored(), std::optional(typed_second));
    SnippetDraftStore::discard(); // the user's Discard, whoever wrote it
    QVERIFY(!SnippetDraftStore::stored());
}

void TestSnippetDraft::snippet_of_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("found");
    QTest::newRow("still stored") << "none" << true;
    QTest::newRow("deleted") << "delete" << false;
    QTest::newRow("another snippet under its id") << "replace" << false;
    QTest::newRow("draft of a new snippet") << "new draft" << false;
}

void TestSnippetDraft::snippet_of()
{
    QFETCH(QString, change);
    QFETCH(bool, found);
    // The code differs from the stored "a", so the last check can tell that the database row comes
    // back and not the draft's own text.
    SnippetDraft draft{1, QStringLiteral("2024-01-01T00:00:01"), {"A", "C", "a, edited", ""}};
    if (change == "new draft")
        draft.snippet_id.reset();
    if (change == "delete" || change == "replace") {
        ::Session session = db_manager->Session();
        session.remove(*session.get<UserSnippet>(1));
        // Puts a different snippet under id 1 with a later timestamp: a match on the id alone
        // would wrongly find it.
        if (change == "replace")
            session.add(UserSnippet{1, "Theirs", "C", "t", "", "2024-06-01T00:00:00"});
        session.commit();
    }
    const std::optional<UserSnippet> snippet = SnippetDraftStore::snippet_of(draft);
    QCOMPARE(snippet.has_value(), found);
    if (found)
        QCOMPARE(snippet->code, Text("a"));
}

void TestSnippetDraft::locked_database_changes_nothing()
{
    SnippetDraftStore store;
    const SnippetDraft before{std::nullopt, std::nullopt, {"before", "", "b", ""}};
    store.keep(before);
    {
        // This second connection holds an exclusive lock, so both writes below must throw. The
        // lock is released before the draft is read again.
        Connection other(db_manager->database_path());
        other.execute("BEGIN EXCLUSIVE");
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 store.keep({std::nullopt, std::nullopt, {"after", "", "a", ""}}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, store.forget());
        other.execute("ROLLBACK");
    }
    QCOMPARE(SnippetDraftStore::stored(), std::optional(before));
}

void TestSnippetDraft::older_database_gains_the_table()
{
    // The path is read while the manager still exists. That manager is destroyed before the table
    // is dropped, and the temporary Connection is gone at the end of its statement, before the new
    // manager is made.
    const QString path = db_manager->database_path();
    db_manager = nullptr;
    database.reset();
    Connection(path).execute("DROP TABLE snippet_draft");
    database = std::make_unique<DatabaseManager>();
    db_manager = database.get();
    SnippetDraftStore store;
    const SnippetDraft draft{1, QStringLiteral("2024-01-01T00:00:01"), odd_fields};
    store.keep(draft);
    QCOMPARE(SnippetDraftStore::stored(), std::optional(draft));
    // The snippet from init is still there, so gaining the table left the existing row alone.
    QCOMPARE(db_manager->Session().count<UserSnippet>(), qint64(1));
}

QTEST_GUILESS_MAIN(TestSnippetDraft)
#include "tst_snippet_draft.moc"
