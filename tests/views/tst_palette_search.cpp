/*
 * Checks the palette search from matching one title up to ranked results over a real database.
 * Titles and other short fields are matched in rows that PaletteSearch has loaded, while longer
 * bodies are found through word indexes kept in the database, and one search merges both. The
 * tests therefore change the tables in several ways, through sessions, plain SQL, the import and
 * reseeding, and then search again to see that neither side is out of date. The helper search()
 * loads afresh for a query, whereas the tests of changed rows keep one PaletteSearch and update it
 * in place.
 */
#include "database/manager.h"
#include "database/recent_items_store.h"
#include "database/search_index.h"
#include "database/snippet_import_store.h"
#include "support/test_support.h"
#include "views/palette_search.h"

#include <QtTest>

#include <memory>

namespace {

// Lists rows as "kind: title" in result order, which lets a test check kind, title and rank at
// once. A negative count lists all rows; with fewer rows than count the list is just shorter, so a
// comparison fails instead of reading past the end.
QStringList titles(const PaletteResult& result, qsizetype count = -1)
{
    QStringList listed;
    for (const PaletteRow& row : result.rows)
        listed << kind_label(row.kind) + ": " + row.title;
    return count < 0 ? listed : listed.mid(0, count);
}

// The run of matched positions for a piece of a title: range(7, 4) is 7, 8, 9, 10.
QList<int> range(int from, int length)
{
    QList<int> positions;
    for (int k = 0; k < length; ++k)
        positions << from + k;
    return positions;
}

} // namespace

class TestPaletteSearch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void title_tiers_data();
    void title_tiers();
    void ranking_data();
    void ranking();
    void recent_items_break_ties_and_fill_the_empty_query();
    void bodies_match_word_starts_data();
    void bodies_match_word_starts();
    void query_syntax_is_searched_as_text_data();
    void query_syntax_is_searched_as_text();
    void index_follows_every_writer();
    void dropped_index_is_reported_and_rebuilt();
    void index_is_built_a_few_rows_at_a_time();
    void changed_rows_are_read_again_data();
    void changed_rows_are_read_again();
    void too_many_changed_rows_ask_for_a_full_read();
    void common_word_lists_a_bounded_number_of_rows();

private:
    PaletteResult search(const QString& text, const std::vector<RecentItem>& recent = {});

    // Declared before the database, so that it is destroyed after it even if cleanup() has not
    // run.
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<DatabaseManager> database;
};

// Qt Test runs this before each test function and again for each data row, so changes made by one
// case never reach the next. The rows get ids in the order they are added to their table, counting
// from 1, and tests rely on this: user snippet 2 is "Quick sort" and glossary term 1 is
// "Idempotence".
void TestPaletteSearch::init()
{
    sandbox = std::make_unique<Sandbox>();
    database = std::make_unique<DatabaseManager>();
    Session session = database->get_session();
    session.add(LanguageTutorial{std::nullopt, "Python", "Loops",
                                 "# Loops\nfor item in items: print(item)"});
    // The word quokka_marker stands in this tutorial and in the body of "Quick sort", so one query
    // can show that two tables' indexes are searched.
    session.add(LanguageTutorial{std::nullopt, "Rust", "Ownership",
                                 "Borrowing rules and the quokka_marker example"});
    session.add(QuerySnippet{std::nullopt, "Join two tables",
                             "SELECT * FROM a JOIN b ON a.id = b.id", "SQL", "Join"});
    session.add(QuerySnippet{std::nullopt, "Count rows", "SELECT count(*) FROM orders", "SQL",
                             "Aggregate"});
    session.add(GlossaryTerm{std::nullopt, "Idempotence", "An operation that can run twice",
                             "PUT requests are idempotent"});
    session.add(GlossaryTerm{std::nullopt, "JSON", "JavaScript Object Notation", std::nullopt});
    session.add(UserSnippet{std::nullopt, "json", "Python", "import json", std::nullopt,
                            "2024-01-01T00:00:00"});
    session.add(UserSnippet{std::nullopt, "Quick sort", "C", "int quokka_marker = 42;",
                            "sorts in place", "2024-01-02T00:00:00"});
    session.add(UserSnippet{std::nullopt, "\u00c9cole Stra\u00dfe", "Fran\u00e7ais", "x = 1",
                            std::nullopt, "2024-01-03T00:00:00"});
    session.add(
        Snippet{std::nullopt, "Shell loop", "for f in *; do echo $f; done", "Bash", "shell"});
    session.commit();
}

void TestPaletteSearch::cleanup()
{
    // The reverse of the order in init(): the database closes while its sandbox is still there.
    database.reset();
    sandbox.reset();
}

// Opens a new session and loads all records again for each call, so the result shows what has been
// committed by then, by any connection. Sessions that wrote something must have committed before
// this is called.
PaletteResult TestPaletteSearch::search(const QString& text, const std::vector<RecentItem>& recent)
{
    Session session = database->get_session();
    PaletteSearch palette;
    palette.load(session);
    return palette.search(text, recent, &session.database());
}

void TestPaletteSearch::title_tiers_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("tier");
    QTest::addColumn<QList<int>>("matched");

    // The tier travels through the data table as an int, which Qt Test can store and print without
    // knowing the enum.
    const auto tier = [](TitleTier value) { return static_cast<int>(value); };
    QTest::newRow("whole") << "My Snippets"
                           << "MY SNIPPETS" << tier(TitleTier::whole) << range(0, 11);
    QTest::newRow("prefix") << "SHA-256"
                            << "sha" << tier(TitleTier::prefix) << range(0, 3);
    QTest::newRow("word start") << "Import Snippets"
                                << "snip" << tier(TitleTier::word_start) << range(7, 4);
    // The positions follow the order of the query's words, not of the title: "snip" gives 7 to 10
    // first, then "imp" gives 0 to 2.
    QTest::newRow("words in any order")
        << "Import Snippets"
        << "snip imp" << tier(TitleTier::word_start) << range(7, 4) + range(0, 3);
    QTest::newRow("inside a word") << "Format JSON"
                                   << "rmat" << tier(TitleTier::substring) << range(2, 4);
    // The letters need only appear in order: M 0, y 1, S 3, n 4, with the space at 2 skipped.
    QTest::newRow("subsequence") << "My Snippets"
                                 << "mysn" << tier(TitleTier::subsequence)
                                 << QList<int>{0, 1, 3, 4};
    QTest::newRow("subsequence over punctuation")
        << "SHA-256"
        << "sha2" << tier(TitleTier::subsequence) << QList<int>{0, 1, 2, 4};
    QTest::newRow("beyond ASCII") << "\u00c9COLE"
                                  << "\u00e9cole" << tier(TitleTier::whole) << range(0, 5);
    // The query ends in the final form of sigma. Case folding turns both it and the capital into
    // the ordinary small sigma; lower-casing would leave the final form and miss the match.
    QTest::newRow("Greek final sigma")
        << "\u039f\u0394\u039f\u03a3"
        << "\u03bf\u03b4\u03bf\u03c2" << tier(TitleTier::whole) << range(0, 4);
    QTest::newRow("no match") << "Glossary"
                              << "xyz" << tier(TitleTier::none) << QList<int>{};
    QTest::newRow("letters out of order") << "Glossary"
                                          << "yg" << tier(TitleTier::none) << QList<int>{};
}

void TestPaletteSearch::title_tiers()
{
    QFETCH(QString, title);
    QFETCH(QString, query);
    QFETCH(int, tier);
    QFETCH(QList<int>, matched);
    // match_title expects folded input. simplified() also trims and joins runs of spaces, so that
    // splitting a query with words in it yields no empty ones.
    const QString folded = query.toCaseFolded().simplified();
    const TitleMatch match = match_title(title.toCaseFolded(), folded, folded.split(' '));
    QCOMPARE(static_cast<int>(match.tier), tier);
    QCOMPARE(match.matched, matched);
}

void TestPaletteSearch::ranking_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("first");

    // Two titles equal the query once case is folded and come before the tool, where "json" is
    // only the start of a later word.
    QTest::newRow("whole title, then title words, then bodies")
        << "json" << QStringList{"My Snippet: json", "Term: JSON", "Tool: Format JSON"};
    QTest::newRow("prefix before word start") << "sha" << QStringList{"Tool: SHA-256"};
    QTest::newRow("subsequence: tighter first") << "mysn" << QStringList{"Page: My Snippets"};
    // In all four titles "snippets" begins the second word, so the tier can't decide the order.
    QTest::newRow("pages and tools before records on a tie")
        << "snippets"
        << QStringList{"Page: My Snippets", "Page: Query Snippets", "Action: Import Snippets",
                       "Action: Export Snippets"};
    // The tutorial has "Python" in the title it is listed under, the snippet only in its language
    // field.
    QTest::newRow("title words before other short fields")
        << "python" << QStringList{"Tutorial: Python Loops", "My Snippet: json"};
    // The words may match in different places: "sql" is the language and "orders" stands in the
    // code. The other SQL query lacks "orders" and stays out.
    QTest::newRow("a short field and a body word together")
        << "sql orders" << QStringList{"Query: Count rows"};
    QTest::newRow("body only") << "borrowing" << QStringList{"Tutorial: Rust Ownership"};
    QTest::newRow("case folded beyond ASCII")
        << "\u00e9cole stra\u00dfe" << QStringList{"My Snippet: \u00c9cole Stra\u00dfe"};
    // The empty list does not mean "no rows" here; ranking() treats this query on its own.
    QTest::newRow("two letters match short fields only") << "in" << QStringList{};
    // "Python Loops" has one of the words and "Rust Ownership" the other, but no row has both.
    QTest::newRow("every word must match") << "python ownership" << QStringList{};
}

void TestPaletteSearch::ranking()
{
    QFETCH(QString, query);
    QFETCH(QStringList, first);
    const PaletteResult result = search(query);
    QCOMPARE(result.problem, QString());
    // The description of "Quick sort" contains the word "in" as well, so this also shows that a
    // description is not searched as a short field.
    if (query == "in") { // found by titles and short fields, never by a body word "int"
        QVERIFY(!titles(result).contains("My Snippet: Quick sort"));
        return;
    }
    if (first.isEmpty()) {
        QCOMPARE(titles(result), QStringList());
        return;
    }
    // Only the leading rows are compared, so weaker matches may follow them.
    QCOMPARE(titles(result, first.size()), first);
}

void TestPaletteSearch::recent_items_break_ties_and_fill_the_empty_query()
{
    const PaletteResult plain = search("snippets");
    QCOMPARE(titles(plain, 1), QStringList{"Page: My Snippets"});
    // Both titles match "snippets" at a word start, so having been opened recently is enough to
    // lift the action above the page.
    const PaletteResult with_recent = search("snippets", {{"action", "2"}});
    QCOMPARE(titles(with_recent, 1), QStringList{"Action: Export Snippets"});

    // Kept in the database, newest first, at most twenty.
    Session session = database->get_session();
    // The ids run from 0 to 8 and repeat, so 25 calls leave 9 entries: opening an item again moves
    // it instead of adding it twice. The snippet below makes 10.
    for (int k = 0; k < 25; ++k)
        remember_opened(session.database(), {"page", QString::number(k % 9)});
    remember_opened(session.database(), {"my_snippet", "2"});
    const std::vector<RecentItem> recent = read_recent_items(session.database());
    QCOMPARE(recent.size(), size_t(10));
    QCOMPARE(recent.front().kind, "my_snippet");
    // Thirty different items exceed the limit, unlike the repeated pages above.
    for (int k = 0; k < 30; ++k)
        remember_opened(session.database(), {"tutorial", QString::number(k)});
    QCOMPARE(read_recent_items(session.database()).size(), size_t(recent_items_kept));
    session.close();

    // A query of spaces alone counts as empty. The recent items are passed in by hand, so those
    // stored above play no part.
    const PaletteResult empty = search("  ", {{"my_snippet", "2"}, {"page", "7"}});
    QStringList expected{"My Snippet: Quick sort", "Page: Glossary", "Page: Home",
                         "Page: Cheatsheets"};
    QCOMPARE(titles(empty, 4), expected);
    // Page 7 is already among the recent items and must not be listed again, which leaves eight of
    // the nine pages.
    QCOMPARE(empty.rows.size(), size_t(2 + 8)); // the recent ones, then the other pages
}

void TestPaletteSearch::bodies_match_word_starts_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("word start") << "quok" << true;
    QTest::newRow("whole word") << "quokka" << true;
    // The underscore splits this into two words that must follow each other in the body.
    // "QUOKKA_MARK" below matches too, because the last word may be incomplete, while
    // "marker_quokka" has both words in the wrong order.
    QTest::newRow("with its punctuation") << "quokka_marker" << true;
    QTest::newRow("upper case") << "QUOKKA_MARK" << true;
    QTest::newRow("inside a word") << "okka" << false;
    QTest::newRow("words out of sequence") << "marker_quokka" << false;
    // "marker" starts with these letters, but two are too few for a body search.
    QTest::newRow("two letters") << "ma" << false;
}

void TestPaletteSearch::bodies_match_word_starts()
{
    QFETCH(QString, query);
    QFETCH(bool, found);
    const PaletteResult result = search(query);
    QCOMPARE(result.problem, QString());
    QCOMPARE(titles(result).contains("My Snippet: Quick sort"), found);
    QCOMPARE(titles(result).contains("Tutorial: Rust Ownership"), found);
    if (found) {
        // The row is known to exist here: a failed comparison above would have left the function,
        // so the iterator can be used without a check.
        const auto row = std::find_if(result.rows.begin(), result.rows.end(),
                                      [](const PaletteRow& r) { return r.title == "Quick sort"; });
        QVERIFY(row->context.contains("quokka_marker"));
    }
}

void TestPaletteSearch::query_syntax_is_searched_as_text_data()
{
    QTest::addColumn<QString>("query");
    // These rows use the operators of SQLite's full-text queries. Passed on raw, an open quote or
    // a bare AND would be a syntax error, and a column filter would change what is searched.
    QTest::newRow("quotes") << "\"quokka";
    QTest::newRow("AND") << "quokka AND";
    QTest::newRow("star") << "quo*";
    QTest::newRow("NEAR") << "NEAR(quokka";
    QTest::newRow("parentheses") << "(quokka)";
    QTest::newRow("column filter") << "code:quokka";
    QTest::newRow("minus and caret") << "-quokka ^int";
    QTest::newRow("10,000 characters") << QString(10000, 'q');
    QTest::newRow("odd Unicode") << "\u00a0\u2028\U0001F600 \u05e9\u05dc\u05d5\u05dd\r";
}

void TestPaletteSearch::query_syntax_is_searched_as_text()
{
    QFETCH(QString, query);
    const PaletteResult result = search(query);
    QCOMPARE(result.problem, QString());
    // For the remaining queries the test asks only that no problem is reported, not what is found.
    if (query.startsWith("\"") || query == "quo*" || query == "(quokka)")
        QVERIFY(titles(result).contains("My Snippet: Quick sort"));
}

void TestPaletteSearch::index_follows_every_writer()
{
    {
        Session session = database->get_session();
        std::optional<UserSnippet> snippet = session.get<UserSnippet>(2);
        // The new code drops the quokka word, so the index has to forget the old words as well as
        // learn the new ones.
        snippet->code = "int wombat_marker = 7;";
        session.update(*snippet);
        session.commit();
    }
    QVERIFY(!titles(search("quokka")).contains("My Snippet: Quick sort"));
    QVERIFY(titles(search("wombat")).contains("My Snippet: Quick sort"));

    // Another program on the same file.
    {
        // Plain SQL on a second connection bypasses Session, so the index can't depend on the
        // program's own write path to stay current.
        Connection other(database->database_path());
        other.execute("INSERT INTO user_snippets (title, code, created_at) "
                      "VALUES ('Platypus', 'echo numbat_marker', '2024-02-01')");
        other.execute("DELETE FROM user_snippets WHERE title = 'Quick sort'");
    }
    QVERIFY(titles(search("numbat")).contains("My Snippet: Platypus"));
    QVERIFY(!titles(search("wombat")).contains("My Snippet: Quick sort"));

    // The import, a failed one included.
    {
        Session session = database->get_session();
        SnippetImportStore store(session);
        // The store holds on to the text until the commit.
        const ImportedSnippet imported{"Imported", "Go", "fmt.Println(echidna_marker)",
                                       std::nullopt, "2024-04-01"};
        store.add(imported);
        store.commit();
    }
    QVERIFY(titles(search("echidna")).contains("My Snippet: Imported"));
    {
        Session session = database->get_session();
        SnippetImportStore store(session);
        // A named variable again, since the text has to outlive the write.
        const ImportedSnippet abandoned{"Abandoned", "Go", "kiwi_marker()", std::nullopt,
                                        "2024-04-02"};
        store.add(abandoned);
        // The rows reach the table before the rollback takes them out, and their words must leave
        // the index with them.
        store.write();
        session.rollback();
    }
    {
        Session session = database->get_session();
        // Asks the index directly. A search might hide a leftover entry, because there is no
        // longer a row to show for it.
        QVERIFY(
            body_matches(session.database(), IndexedTable::user_snippets, body_query({"kiwi"}), 10)
                .empty());
    }

    // Seeding again refills the reference tables and their index.
    database->reseed_database();
    // The tutorial added in init() is gone after reseeding, and a word from its body must no
    // longer find it; a seeded tutorial is found by its body instead.
    QVERIFY(!titles(search("borrowing")).contains("Tutorial: Rust Ownership"));
    QVERIFY(titles(search("comprehensive")).contains("Tutorial: Go Loops"));

    // After all of it, every index holds exactly what its table holds.
    Connection check(database->database_path());
    // This is the integrity check of SQLite's FTS5, written as an insert into a column named after
    // the table. The rank of 1 makes it compare the index with the table's content too, and a
    // mismatch comes back as an error of the statement, so there is no result to compare.
    for (const char* index : {"language_tutorials_words", "query_snippets_words",
                              "glossary_terms_words", "user_snippets_words", "snippets_words"})
        check.execute((std::string("INSERT INTO ") + index + "(" + index +
                       ", rank) VALUES ('integrity-check', 1)")
                          .c_str());
}

void TestPaletteSearch::dropped_index_is_reported_and_rebuilt()
{
    {
        Connection other(database->database_path());
        other.execute("DROP TABLE user_snippets_words");
    }
    const PaletteResult broken = search("quick");
    // The message names the missing table. Titles come from the loaded rows, so losing an index
    // costs only the body matches.
    QVERIFY(broken.problem.contains("user_snippets_words"));
    QVERIFY(titles(broken).contains("My Snippet: Quick sort")); // short fields still found

    // A start leaves the building to the box's worker, and writing works meanwhile.
    database.reset();
    // Creating the manager again on the same file stands for a restart of the program.
    database = std::make_unique<DatabaseManager>();
    {
        Session session = database->get_session();
        QVERIFY(!search_index_whole(session.database()));
        // Written while the index is still incomplete: the build that follows has to cover this
        // row along with the older ones.
        session.add(UserSnippet{std::nullopt, "Heap sort", "C", "heapify(wallaby_marker);",
                                std::nullopt, "2024-05-01T00:00:00"});
        session.commit();
        build_search_index(session.database());
        QVERIFY(search_index_whole(session.database()));
    }
    const PaletteResult mended = search("quokka");
    QCOMPARE(mended.problem, QString());
    QVERIFY(titles(mended).contains("My Snippet: Quick sort"));
    // The row added before the build is listed exactly once.
    QCOMPARE(titles(search("wallaby")), QStringList{"My Snippet: Heap sort"});
}

void TestPaletteSearch::index_is_built_a_few_rows_at_a_time()
{
    {
        Connection other(database->database_path());
        for (const char* index : {"language_tutorials_words", "query_snippets_words",
                                  "glossary_terms_words", "user_snippets_words", "snippets_words"})
            other.execute((std::string("DROP TABLE ") + index).c_str());
    }
    database.reset();
    database = std::make_unique<DatabaseManager>();
    {
        Session session = database->get_session();
        // Set before the call, so the build must look at the flag before it does any work.
        std::atomic<bool> stop{true};
        build_search_index(session.database(), &stop); // stopped before its first transaction
        QVERIFY(!search_index_whole(session.database()));
        // With one row per transaction the build has to carry on across many commits, and the
        // smallest batch is where a skipped or repeated row would show up.
        build_search_index(session.database(), nullptr, 1); // one row per transaction
        QVERIFY(search_index_whole(session.database()));
    }
    QVERIFY(titles(search("borrowing")).contains("Tutorial: Rust Ownership"));
    QVERIFY(titles(search("quokka")).contains("My Snippet: Quick sort"));
    QVERIFY(titles(search("idempotent")).contains("Term: Idempotence"));
    Connection check(database->database_path());
    for (const char* index : {"language_tutorials_words", "query_snippets_words",
                              "glossary_terms_words", "user_snippets_words", "snippets_words"})
        check.execute((std::string("INSERT INTO ") + index + "(" + index +
                       ", rank) VALUES ('integrity-check', 1)")
                          .c_str());
}

void TestPaletteSearch::changed_rows_are_read_again_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("added") << "INSERT INTO user_snippets (title, language, code, created_at) "
                              "VALUES ('Heap sort', 'Go', 'x', '2024')"
                           << "heap" << QStringList{"My Snippet: Heap sort"};
    // The whole list is compared, so a stale "Quick sort" left beside the renamed row would fail
    // the test.
    QTest::newRow("renamed") << "UPDATE user_snippets SET title = 'Quicker sort' WHERE id = 2"
                             << "sort" << QStringList{"My Snippet: Quicker sort"};
    QTest::newRow("deleted") << "DELETE FROM user_snippets WHERE id = 2"
                             << "sort" << QStringList{};
    QTest::newRow("term renamed") << "UPDATE glossary_terms SET term = 'Purity' WHERE id = 1"
                                  << "purity" << QStringList{"Term: Purity"};
    // The delete is undone before the palette reads anything again, so the row must still be
    // found.
    QTest::newRow("rolled back") << "BEGIN; DELETE FROM user_snippets WHERE id = 2; ROLLBACK"
                                 << "sort" << QStringList{"My Snippet: Quick sort"};
}

void TestPaletteSearch::changed_rows_are_read_again()
{
    QFETCH(QString, change);
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    Session session = database->get_session();
    Connection& connection = session.database();
    // Watching starts before the load, so that no change can fall between the two unnoticed. The
    // 100 is the number of changed rows it will list.
    connection.watch_rows(palette_record_tables(), 100);
    PaletteSearch palette;
    palette.load(session);
    connection.execute(change.toUtf8().constData());
    const Connection::ChangedRows changed = connection.take_changed_rows();
    QVERIFY(!changed.overflowed);
    // Only the rows named here are read again; the palette is not reloaded, so a change that was
    // not noted would show up as an old title.
    palette.update_rows(connection, changed.rows);
    QCOMPARE(titles(palette.search(query, {}, &connection)), found);
    // Taking the changes also clears them, and neither the update nor the search adds new ones.
    QVERIFY(connection.take_changed_rows().rows.empty());
}

void TestPaletteSearch::too_many_changed_rows_ask_for_a_full_read()
{
    Session session = database->get_session();
    Connection& connection = session.database();
    connection.watch_rows(palette_record_tables(), 3);
    // This touches the three snippets from init(), which is exactly the limit and still fits.
    connection.execute("UPDATE user_snippets SET language = 'C'");
    QVERIFY(!connection.take_changed_rows().overflowed);
    // Two inserts of three rows each make six changes, past the limit of three.
    connection.execute("INSERT INTO snippets (title, code) SELECT title, code FROM user_snippets; "
                       "INSERT INTO snippets (title, code) SELECT title, code FROM user_snippets");
    const Connection::ChangedRows changed = connection.take_changed_rows();
    QVERIFY(changed.overflowed);
    // After an overflow no partial list is handed out, so a caller can't mistake it for the full
    // set and has to load everything again.
    QVERIFY(changed.rows.empty());
}

void TestPaletteSearch::common_word_lists_a_bounded_number_of_rows()
{
    {
        Session session = database->get_session();
        // These rows match "common" in their bodies and "note" in their titles, so the limit is
        // tested on both ways of finding a row.
        for (int k = 0; k < 600; ++k)
            session.add(UserSnippet{std::nullopt, QString("Note %1").arg(k), "Text",
                                    "common words here", std::nullopt, "2024-03-01"});
        session.commit();
    }
    QCOMPARE(search("common").rows.size(), size_t(PaletteSearch::max_rows));
    QCOMPARE(search("note").rows.size(), size_t(PaletteSearch::max_rows));
    // The limit cuts the list of results, not the rows that are searched: the last note added is
    // still found.
    QCOMPARE(titles(search("note 599")), QStringList{"My Snippet: Note 599"});
}

QTEST_GUILESS_MAIN(TestPaletteSearch)
#include "tst_palette_search.moc"
