/*
 * Describes database tables as plain structs plus compile-time metadata, so that code templated on
 * a record type can work on its table without naming columns by hand. A RecordTable specialization
 * pairs columns[i] with the member pointer fields[i], and id stands apart because its type is not
 * Text. An empty optional stands for NULL and differs from an empty string, so a column declared
 * NOT NULL needs its member to hold a value before the row is stored.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

// A column value: text or SQL NULL.
using Text = std::optional<QString>;

// One plain record type per table. `id` stays empty until the database assigns it.
struct LanguageTutorial {
    std::optional<qint64> id;
    Text language;
    Text topic;
    // The one column of this table whose words go into the full-text index.
    Text content;
};

// language and tags may be NULL, title and code may not. The full-text index covers code and tags.
struct Snippet {
    std::optional<qint64> id;
    Text title;
    Text code;
    Text language;
    Text tags;
};

// No column but id is declared NOT NULL, so a reader has to cope with a row that carries no text
// at all.
struct QuerySnippet {
    std::optional<qint64> id;
    Text description;
    Text code_example;
    Text category;
    Text function_type;
};

// definition and example share one full-text index, so a word found in either leads to the term;
// example may be NULL.
struct GlossaryTerm {
    std::optional<qint64> id;
    Text term;
    Text definition;
    Text example;
};

struct UserSnippet {
    std::optional<qint64> id;
    Text title;
    Text language;
    Text code;
    Text description;
    // Plain text to SQLite, which checks no date format here.
    Text created_at;
};

// The My Snippets form as it was last typed and not saved, kept so that a program that ends
// without a chance to ask (killed, a power cut) loses nothing. At most one row, with id 1.
struct SnippetDraftRow {
    std::optional<qint64> id;
    Text owner;              // the running program that wrote it
    // Kept as Text so that it can sit in `fields` beside the other members; it needs converting
    // before it is compared with UserSnippet::id.
    Text snippet_id;         // the stored snippet the form edits, in decimal; null for a new one
    // Without AUTOINCREMENT, SQLite can give out the highest id again after its row is deleted:
    // delete snippet 7, save a new one, and that is 7 too. The id alone would then tie the draft
    // to the wrong snippet.
    Text snippet_created_at; // that snippet's created_at, which tells it from a later one
    Text title;
    Text language;
    Text code;
    Text description;
};

// Table name, schema and column-to-field mapping of each record type; columns are listed
// in table order after `id`.
template <typename Record> struct RecordTable;

template <> struct RecordTable<LanguageTutorial> {
    static constexpr const char* name = "language_tutorials";
    // IF NOT EXISTS leaves a table that is already in the file as it is, so a column added here
    // does not reach existing databases.
    static constexpr const char* create_sql = "CREATE TABLE IF NOT EXISTS language_tutorials (\n"
                                              "\tid INTEGER NOT NULL,\n"
                                              "\tlanguage VARCHAR(50) NOT NULL,\n"
                                              "\ttopic VARCHAR(100) NOT NULL,\n"
                                              "\tcontent TEXT NOT NULL,\n"
                                              "\tPRIMARY KEY (id)\n"
                                              ")";
    // Must keep the order and length of `fields`. Swapping two names in just one of the lists
    // still compiles, as the members share one type, and would put text into the wrong column.
    static constexpr std::array columns{"language", "topic", "content"};
    // The array's type is deduced from these pointers, so they must all point to Text members;
    // adding the id member, an optional qint64, would not compile.
    static constexpr std::array fields{&LanguageTutorial::language, &LanguageTutorial::topic,
                                       &LanguageTutorial::content};
};

template <> struct RecordTable<Snippet> {
    // The search index code spells out this table name and its indexed columns in its own SQL, so
    // a rename has to be made there as well.
    static constexpr const char* name = "snippets";
    // SQLite does not enforce the length in VARCHAR(100): a longer title is stored uncut, and any
    // limit has to be applied before the insert.
    static constexpr const char* create_sql = "CREATE TABLE IF NOT EXISTS snippets (\n"
                                              "\tid INTEGER NOT NULL,\n"
                                              "\ttitle VARCHAR(100) NOT NULL,\n"
                                              "\tcode TEXT NOT NULL,\n"
                                              "\tlanguage VARCHAR(50),\n"
                                              "\ttags VARCHAR(100),\n"
                                              "\tPRIMARY KEY (id)\n"
                                              ")";
    static constexpr std::array columns{"title", "code", "language", "tags"};
    static constexpr std::array fields{&Snippet::title, &Snippet::code, &Snippet::language,
                                       &Snippet::tags};
};

template <> struct RecordTable<QuerySnippet> {
    static constexpr const char* name = "query_snippets";
    static constexpr const char* create_sql = "CREATE TABLE IF NOT EXISTS query_snippets (\n"
                                              "\tid INTEGER NOT NULL,\n"
                                              "\tdescription VARCHAR,\n"
                                              "\tcode_example VARCHAR,\n"
                                              "\tcategory VARCHAR,\n"
                                              "\tfunction_type VARCHAR,\n"
                                              "\tPRIMARY KEY (id)\n"
                                              ")";
    static constexpr std::array columns{"description", "code_example", "category", "function_type"};
    static constexpr std::array fields{&QuerySnippet::description, &QuerySnippet::code_example,
                                       &QuerySnippet::category, &QuerySnippet::function_type};
};

template <> struct RecordTable<GlossaryTerm> {
    static constexpr const char* name = "glossary_terms";
    // UNIQUE makes a plain insert of a term already stored fail. The default comparison is
    // case-sensitive, so "Join" and "join" can both be present.
    static constexpr const char* create_sql = "CREATE TABLE IF NOT EXISTS glossary_terms (\n"
                                              "\tid INTEGER NOT NULL,\n"
                                              "\tterm VARCHAR(100) NOT NULL,\n"
                                              "\tdefinition TEXT NOT NULL,\n"
                                              "\texample TEXT,\n"
                                              "\tPRIMARY KEY (id),\n"
                                              "\tUNIQUE (term)\n"
                                              ")";
    static constexpr std::array columns{"term", "definition", "example"};
    static constexpr std::array fields{&GlossaryTerm::term, &GlossaryTerm::definition,
                                       &GlossaryTerm::example};
};

template <> struct RecordTable<UserSnippet> {
    static constexpr const char* name = "user_snippets";
    // An INTEGER column that is the whole primary key is SQLite's rowid, so an insert that gives
    // no id gets one assigned, and the full-text index can use id as its row key.
    static constexpr const char* create_sql = "CREATE TABLE IF NOT EXISTS user_snippets (\n"
                                              "\tid INTEGER NOT NULL,\n"
                                              "\ttitle VARCHAR(200) NOT NULL,\n"
                                              "\tlanguage VARCHAR(50),\n"
                                              "\tcode TEXT NOT NULL,\n"
                                              "\tdescription TEXT,\n"
                                              "\tcreated_at VARCHAR(50),\n"
                                              "\tPRIMARY KEY (id)\n"
                                              ")";
    static constexpr std::array columns{"title", "language", "code", "description", "created_at"};
    static constexpr std::array fields{&UserSnippet::title, &UserSnippet::language,
                                       &UserSnippet::code, &UserSnippet::description,
                                       &UserSnippet::created_at};
};

template <> struct RecordTable<SnippetDraftRow> {
    static constexpr const char* name = "snippet_draft";
    // A form field left blank has to be stored as an empty string, since NULL is refused for all
    // but snippet_id and snippet_created_at. The primary key rejects a second row with the same
    // id, not a second row as such, so the single-row rule depends on writers using id 1.
    static constexpr const char* create_sql = "CREATE TABLE IF NOT EXISTS snippet_draft (\n"
                                              "\tid INTEGER NOT NULL,\n"
                                              "\towner TEXT NOT NULL,\n"
                                              "\tsnippet_id TEXT,\n"
                                              "\tsnippet_created_at TEXT,\n"
                                              "\ttitle TEXT NOT NULL,\n"
                                              "\tlanguage TEXT NOT NULL,\n"
                                              "\tcode TEXT NOT NULL,\n"
                                              "\tdescription TEXT NOT NULL,\n"
                                              "\tPRIMARY KEY (id)\n"
                                              ")";
    static constexpr std::array columns{"owner",    "snippet_id", "snippet_created_at", "title",
                                        "language", "code",       "description"};
    static constexpr std::array fields{&SnippetDraftRow::owner,
                                       &SnippetDraftRow::snippet_id,
                                       &SnippetDraftRow::snippet_created_at,
                                       &SnippetDraftRow::title,
                                       &SnippetDraftRow::language,
                                       &SnippetDraftRow::code,
                                       &SnippetDraftRow::description};
};
