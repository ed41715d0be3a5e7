/*
 * Holds the pages, tools, actions and records as items in memory and ranks them against the typed
 * text. read_items() puts the built-in items first and adds the records table by table;
 * set_items() takes the result in, and update_rows() refreshes single records later. Both keep
 * `positions`, the index from kind and key to a place in `items`, in step with `items`. search()
 * tries titles, then the other short fields, and turns to the long texts in the database while the
 * list is not full. Contexts and matched letters are completed after sorting, for the rows that
 * are shown.
 */
#include "views/palette_search.h"

#include "database/session.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <map>
#include <span>

namespace {

// kind_name(), kind_label() and `positions` are indexed by the numeric value of a PaletteKind. A
// new kind needs this count raised and its name and label put at the place of its value.
constexpr size_t kind_count = 8;

// A NULL column becomes an empty string, so the item makers need no case for it.
QString from_utf8(const std::optional<std::string_view>& value)
{
    return value ? QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size()))
                 : QString();
}

// The first line of a text, for a dim context line.
QString first_line(const QString& text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return (end < 0 ? text : text.left(end)).trimmed();
}

// The folded copies are what search() compares; `title` and `context` are kept for display. The
// context is not searched, so a text that should be both shown and found is passed in `fields` as
// well. The fields are joined with a line break, and since a query word holds no white space, it
// cannot match across two of them.
PaletteItem make_item(PaletteKind kind, qint64 key, const QString& title, const QString& context,
                      const QStringList& fields)
{
    PaletteItem item{kind,
                     key,
                     title,
                     context,
                     title.toCaseFolded(),
                     fields.join(QLatin1Char('\n')).toCaseFolded()};
    item.title_letters = letter_signature(item.folded_title);
    // Takes in the title's letters too, because search() looks for a word in the fields and in the
    // title after a single test against this mask.
    item.all_letters = item.title_letters | letter_signature(item.folded_fields);
    return item;
}

// Pages, tools and actions have no table, and so no long text to look in: they give nullopt.
std::optional<IndexedTable> table_of(PaletteKind kind)
{
    switch (kind) {
    case PaletteKind::tutorial:
        return IndexedTable::tutorials;
    case PaletteKind::query:
        return IndexedTable::query_snippets;
    case PaletteKind::term:
        return IndexedTable::glossary_terms;
    case PaletteKind::my_snippet:
        return IndexedTable::user_snippets;
    case PaletteKind::snippet:
        return IndexedTable::snippets;
    default:
        return std::nullopt;
    }
}

// The reverse of table_of(), used to turn a hit in a table back into the item it belongs to.
PaletteKind kind_of(IndexedTable table)
{
    switch (table) {
    case IndexedTable::tutorials:
        return PaletteKind::tutorial;
    case IndexedTable::query_snippets:
        return PaletteKind::query;
    case IndexedTable::glossary_terms:
        return PaletteKind::term;
    case IndexedTable::user_snippets:
        return PaletteKind::my_snippet;
    case IndexedTable::snippets:
        break;
    }
    return PaletteKind::snippet;
}

// Where `needle` occurs in `text` from `from` on, or -1. Titles and the other short fields are a
// few dozen characters: a plain loop finds a word in them sooner than a general search sets up.
qsizetype find_short(const QString& text, const QString& needle, qsizetype from = 0)
{
    const qsizetype length = needle.size();
    // An empty needle must take this way too, because the code below reads its first character.
    if (text.size() > 256 || length == 0)
        return text.indexOf(needle, from);
    const QChar* haystack = text.constData();
    const QChar* wanted = needle.constData();
    const QChar first = wanted[0];
    for (qsizetype k = from; k + length <= text.size(); ++k)
        if (haystack[k] == first && std::equal(wanted + 1, wanted + length, haystack + k + 1))
            return k;
    return -1;
}

bool holds(const QString& text, const QString& needle)
{
    return find_short(text, needle) >= 0;
}

// A word starts at the beginning of the text or after anything but a letter or digit. In `sha-256`
// the `256` at 4 starts a word, as a hyphen stands before it; in `base64` the `64` at 4 does not,
// as an `e` does.
bool starts_word(const QString& text, qsizetype position)
{
    return position == 0 || !text.at(position - 1).isLetterOrNumber();
}

// The word start where `word` occurs in `text`, or -1.
qsizetype word_start_of(const QString& text, const QString& word)
{
    // The first occurrence may lie inside a word, so the search goes on one character further. For
    // `cat` in `concat cat` the place 3 is refused, since an `n` stands before it, and 7 is
    // returned.
    for (qsizetype at = find_short(text, word); at >= 0; at = find_short(text, word, at + 1))
        if (starts_word(text, at))
            return at;
    return -1;
}

void append_range(QList<int>& positions, qsizetype from, qsizetype length)
{
    for (qsizetype k = 0; k < length; ++k)
        positions << static_cast<int>(from + k);
}

// The tightest run of `letters` in `text` that ends where the first greedy run ends, and its
// score: a short span, an early start and letters at word starts score higher.
std::optional<TitleMatch> subsequence(const QString& text, const QString& letters,
                                      bool with_positions)
{
    if (letters.isEmpty())
        return std::nullopt;
    const QChar* characters = text.constData();
    // The greedy pass forward takes the earliest place for each letter. It proves that the letters
    // occur in order and finds the earliest place where such a run can end.
    qsizetype at = 0;
    for (const QChar letter : letters) {
        while (at < text.size() && characters[at] != letter)
            ++at;
        if (at == text.size())
            return std::nullopt;
        ++at;
    }
    const qsizetype last = at - 1;
    // Back from the end, so the run starts as late as it can: the tightest run ending there.
    QVarLengthArray<int, 64> matched(letters.size());
    // For `ac` in `a xabc` the forward pass takes 0 and 5; going back from 5 gives 5 and 3, a span
    // of 3 instead of 6. The loop needs no check against the start of the text, since the forward
    // pass has already found the letters in this order.
    qsizetype position = last;
    for (qsizetype k = letters.size() - 1; k >= 0; --k) {
        while (text.at(position) != letters.at(k))
            --position;
        matched[k] = static_cast<int>(position);
        --position;
    }
    const int span = matched.back() - matched.front() + 1;
    int at_word_starts = 0;
    for (const int index : matched)
        if (starts_word(text, index))
            ++at_word_starts;
    TitleMatch match;
    match.tier = TitleTier::subsequence;
    // Each letter skipped inside the run costs 10, each place the run starts later costs 1, and
    // each letter at a word start earns 20. `fjn` in `format json` matches at 0, 7 and 10: the
    // span of 11 skips 8 letters and two letters start words, which gives 10000 - 80 - 0 + 40 =
    // 9960.
    match.score = 10000 - 10 * (span - static_cast<int>(letters.size())) - matched.front() +
                  20 * at_word_starts;
    if (with_positions)
        match.matched = QList<int>(matched.begin(), matched.end());
    return match;
}

// An item that matched the query. `item` is its index in `items`, and `recent` its place among the
// recently opened, where lower is better. `context` is set for rows found in the long texts;
// without it the row shows the item's own context.
struct Candidate {
    size_t item;
    int rank;
    int score;
    int recent;
    QList<int> matched;
    std::optional<QString> context;
};

// Ranks compare as plain numbers: a higher one is listed first, and search() uses 0 for no match.
constexpr int body_rank = 1;
constexpr int fields_rank = 2;

// Pages, tools and actions tie among themselves, then the user's snippets, tutorials, ...
int tie_group(PaletteKind kind)
{
    // Relies on page, tool and action coming before the kinds of records in PaletteKind.
    return kind <= PaletteKind::action ? 0 : static_cast<int>(kind);
}

int rank_of(TitleTier tier)
{
    // A title tier has to be above zero to land above fields_rank: search() tells title matches
    // from the others by that comparison.
    return static_cast<int>(tier) + fields_rank;
}

} // namespace

// The words around the first match, for the listed rows that the index found.
namespace {

void add_contexts(const std::vector<PaletteItem>& items, std::span<Candidate> listed,
                  const QStringList& words, Connection& database)
{
    // Words that the long texts are not searched for are left out of the question, as the row has
    // matched them elsewhere.
    QStringList body_words;
    for (const QString& word : words)
        if (word_searches_bodies(word))
            body_words << word;
    // One question per table, for the listed rows of that table that still lack a context. Tables
    // without such rows are not asked.
    for (IndexedTable table : indexed_tables) {
        std::vector<qint64> ids;
        for (const Candidate& candidate : listed)
            if (candidate.rank == body_rank && !candidate.context &&
                table_of(items[candidate.item].kind) == table)
                ids.push_back(items[candidate.item].key);
        if (ids.empty())
            continue;
        QHash<qint64, QString> contexts;
        try {
            for (const BodyHit& hit : body_matches_among(database, table, body_words, ids, false))
                contexts.insert(hit.id, hit.context);
        } catch (const DatabaseError&) {
            return; // the rows keep their usual dim line
        }
        for (Candidate& candidate : listed)
            if (candidate.rank == body_rank && !candidate.context &&
                table_of(items[candidate.item].kind) == table &&
                contexts.contains(items[candidate.item].key))
                candidate.context = contexts.value(items[candidate.item].key);
    }
}

} // namespace

// A set of the characters in a text, one bit for each character code modulo 64. If a text holds a
// word, its signature has the word's bits, so a missing bit rules the word out. The reverse does
// not hold: `a` (97) and `!` (33) share bit 33, so a text that passes must still be compared. An
// empty text gives 0.
quint64 letter_signature(const QString& text)
{
    quint64 signature = 0;
    for (const QChar character : text)
        signature |= quint64(1) << (character.unicode() % 64);
    return signature;
}

// find() compares RecentItem::kind with these names, so after a change here, recent items kept
// under the old name would no longer be found.
QString kind_name(PaletteKind kind)
{
    static const std::array<QString, kind_count> names{
        QStringLiteral("page"),       QStringLiteral("tool"),     QStringLiteral("action"),
        QStringLiteral("my_snippet"), QStringLiteral("tutorial"), QStringLiteral("query"),
        QStringLiteral("term"),       QStringLiteral("snippet")};
    return names[static_cast<size_t>(kind)];
}

QString kind_label(PaletteKind kind)
{
    static const std::array<QString, kind_count> labels{
        QStringLiteral("Page"),       QStringLiteral("Tool"),     QStringLiteral("Action"),
        QStringLiteral("My Snippet"), QStringLiteral("Tutorial"), QStringLiteral("Query"),
        QStringLiteral("Term"),       QStringLiteral("Snippet")};
    return labels[static_cast<size_t>(kind)];
}

// The pages, tools and actions stand before the records in `items`, and search() depends on it:
// for an empty query it walks from the front and stops at the first record. The keys need to be
// unique within their kind, not across kinds.
std::vector<PaletteItem> built_in_items()
{
    const auto page = [](int index, const char* title, const char* context,
                         QStringList fields = {}) {
        return make_item(PaletteKind::page, index, QString::fromUtf8(title),
                         QString::fromUtf8(context), fields);
    };
    const auto tool = [](PaletteTool key, const char* title, QStringList fields) {
        return make_item(PaletteKind::tool, static_cast<qint64>(key), QString::fromUtf8(title),
                         QStringLiteral("Developer Tools"), fields);
    };
    const auto action = [](PaletteAction key, const char* title) {
        return make_item(PaletteKind::action, static_cast<qint64>(key), QString::fromUtf8(title),
                         QStringLiteral("My Snippets"), {});
    };
    return {
        page(0, "Home", "All tools", {QStringLiteral("All tools")}),
        page(1, "Cheatsheets", "Language tutorials", {QStringLiteral("Languages")}),
        page(2, "Search", "Search tutorials and snippets"),
        page(3, "Developer Tools", "Base64, JSON Formatter, Hash Gen",
             {QStringLiteral("Base64"), QStringLiteral("JSON Formatter"),
              QStringLiteral("Hash Gen")}),
        page(4, "Settings", "Theme and font size"),
        page(5, "Query Snippets", "Queries in many query languages"),
        page(6, "About Tovi", "Help Contents", {QStringLiteral("Help Contents")}),
        page(7, "Glossary", "Programming terms"),
        page(8, "My Snippets", "Your own snippets"),
        tool(PaletteTool::base64_encode, "Base64 Encode", {}),
        tool(PaletteTool::base64_decode, "Base64 Decode", {}),
        tool(PaletteTool::format_json, "Format JSON", {QStringLiteral("JSON Formatter")}),
        tool(PaletteTool::md5, "MD5", {QStringLiteral("Hash Gen")}),
        tool(PaletteTool::sha256, "SHA-256",
             {QStringLiteral("SHA256"), QStringLiteral("Hash Gen")}),
        action(PaletteAction::new_snippet, "New Snippet"),
        action(PaletteAction::import_snippets, "Import Snippets"),
        action(PaletteAction::export_snippets, "Export Snippets"),
    };
}

namespace {

// match_title with the query's letters, without its spaces, worked out once per query.
// Without `with_positions` only the tier and the score are worked out: the scan of every title
// needs no more, and the listed rows ask again for their bold letters.
TitleMatch match_title(const QString& folded_title, const QString& folded_query,
                       const QStringList& words, const QString& letters, bool with_positions)
{
    // Tries the strongest tier first. Against `format json`, the query `format json` is whole,
    // `form` a prefix, `json` a word start, `son` a substring and `fjn` a subsequence.
    TitleMatch match;
    if (folded_query.isEmpty())
        return match;
    if (folded_title == folded_query) {
        match.tier = TitleTier::whole;
        if (with_positions)
            append_range(match.matched, 0, folded_title.size());
        return match;
    }
    if (folded_title.startsWith(folded_query)) {
        match.tier = TitleTier::prefix;
        if (with_positions)
            append_range(match.matched, 0, folded_query.size());
        return match;
    }
    // One word that the title does not hold is enough to give up on words and try the letters of
    // the whole query in order. If that fails too, `match` goes back untouched, which search()
    // reads as no match.
    for (const QString& word : words)
        if (!holds(folded_title, word))
            return subsequence(folded_title, letters, with_positions).value_or(match);
    // The words may stand in any order, so `json format` still reaches the word_start tier for
    // `format json`.
    bool every_word_starts = true;
    for (const QString& word : words)
        if (word_start_of(folded_title, word) < 0) {
            every_word_starts = false;
            break;
        }
    match.tier = every_word_starts ? TitleTier::word_start : TitleTier::substring;
    // Positions follow the order of the query's words, not of the title: `json format` gives 7 to
    // 10 and then 0 to 5. Words that overlap in the title, such as `json js`, give the same
    // position twice.
    if (with_positions)
        for (const QString& word : words)
            append_range(match.matched,
                         every_word_starts ? word_start_of(folded_title, word)
                                           : find_short(folded_title, word),
                         word.size());
    return match;
}

QString letters_of(const QString& folded_query)
{
    QString letters = folded_query;
    // The query has been through simplified(), which leaves plain spaces as its only white space.
    letters.remove(QLatin1Char(' '));
    return letters;
}

} // namespace

TitleMatch match_title(const QString& folded_title, const QString& folded_query,
                       const QStringList& words)
{
    return match_title(folded_title, folded_query, words, letters_of(folded_query), true);
}

namespace {

// One hash for each kind, because keys repeat between kinds: a page and a tutorial may both have
// key 1.
std::array<QHash<qint64, size_t>, kind_count> positions_of(const std::vector<PaletteItem>& items)
{
    std::array<QHash<qint64, size_t>, kind_count> positions;
    for (size_t k = 0; k < items.size(); ++k)
        positions[static_cast<size_t>(items[k].kind)].insert(items[k].key, k);
    return positions;
}

} // namespace

// `positions` is worked out from `items`, so `items` has to be declared first in the class:
// members are initialised in that order. The built-in items can be found at once, before the
// records are read.
PaletteSearch::PaletteSearch() : items(built_in_items()), positions(positions_of(items))
{
}

namespace {

// Where the records of one kind come from, and how a row of them becomes an item.
struct RecordSource {
    PaletteKind kind;
    const char* table;
    const char* columns; // after the id
    // Must equal the number of columns that selected_columns() names, and be at most 4, the size
    // of the array handed to `make`.
    int count;           // of those columns
    PaletteItem (*make)(qint64 id, const std::array<QString, 4>& values);
};

// The order matters outside this function: palette_record_tables() gives the table names in it,
// and update_rows() takes a table as its index here.
const std::array<RecordSource, 5>& record_sources()
{
    static const std::array<RecordSource, 5> sources{{
        {PaletteKind::tutorial, "language_tutorials", "language, topic", 2,
         [](qint64 id, const std::array<QString, 4>& v) {
             // The language is part of the title, so a query naming both the language and the
             // topic can match in the title, which ranks above a match in the fields.
             return make_item(PaletteKind::tutorial, id, v[0] + QLatin1Char(' ') + v[1], v[0],
                              {v[0], v[1]});
         }},
        {PaletteKind::query, "query_snippets", "description, category, function_type, code_example",
         4,
         [](qint64 id, const std::array<QString, 4>& v) {
             // A query without a description is listed under the first line of its code.
             const QString title = v[0].trimmed().isEmpty() ? first_line(v[3]) : v[0];
             return make_item(PaletteKind::query, id, title, v[1], {v[1], v[2]});
         }},
        {PaletteKind::term, "glossary_terms", "term, definition", 2,
         [](qint64 id, const std::array<QString, 4>& v) {
             // The definition is shown but not passed as a field, so a word in it is found through
             // the long texts, not in memory.
             return make_item(PaletteKind::term, id, v[0], first_line(v[1].left(200)), {});
         }},
        {PaletteKind::my_snippet, "user_snippets", "title, language", 2,
         [](qint64 id, const std::array<QString, 4>& v) {
             return make_item(PaletteKind::my_snippet, id, v[0], v[1], {v[1]});
         }},
        {PaletteKind::snippet, "snippets", "title, language, tags", 3,
         [](qint64 id, const std::array<QString, 4>& v) {
             return make_item(PaletteKind::snippet, id, v[0], v[1], {v[1], v[2]});
         }},
    }};
    return sources;
}

// The definition is read only as far as the dim line shows it.
std::string selected_columns(const RecordSource& source)
{
    // Still two columns in the same order, so the source's `count` and `make` hold for it.
    return source.kind == PaletteKind::term ? "term, substr(definition, 1, 200)" : source.columns;
}

PaletteItem item_of(const RecordSource& source, const Statement& statement)
{
    std::array<QString, 4> values;
    // Column 0 is the id, so the source's columns start at 1. The texts are copied into the item,
    // which therefore outlives the row.
    for (int k = 0; k < source.count; ++k)
        values[static_cast<size_t>(k)] = from_utf8(statement.column_utf8(k + 1));
    return source.make(statement.column_int(0), values);
}

} // namespace

std::vector<std::string> palette_record_tables()
{
    std::vector<std::string> tables;
    for (const RecordSource& source : record_sources())
        tables.emplace_back(source.table);
    return tables;
}

std::vector<PaletteItem> PaletteSearch::read_items(Connection& database,
                                                   const std::atomic<bool>* stop)
{
    std::vector<PaletteItem> read = built_in_items();
    for (const RecordSource& source : record_sources()) {
        Statement& statement =
            database.statement("SELECT id, " + selected_columns(source) + " FROM " + source.table);
        try {
            while (statement.step()) {
                // Looked at before each row is taken. The exception leaves through the handler
                // below, which resets the statement, and the loader sees its own flag and stays
                // silent. Without a flag the reading runs to its end.
                if (stop && stop->load())
                    throw DatabaseError("stopped");
                read.push_back(item_of(source, statement));
            }
        } catch (...) {
            statement.reset();
            throw;
        }
        statement.reset();
    }
    return read;
}

void PaletteSearch::set_items(std::vector<PaletteItem> read)
{
    // Worked out before `read` is moved from. `items` and `positions` are then replaced together:
    // an index from the old list would point at the wrong item in the new one.
    auto read_positions = positions_of(read);
    items = std::move(read);
    positions = std::move(read_positions);
    was_loaded = true;
}

void PaletteSearch::load(Session& session)
{
    set_items(read_items(session.database()));
}

void PaletteSearch::update_rows(Connection& database,
                                const std::vector<std::pair<size_t, qint64>>& rows)
{
    // `table` is an index into palette_record_tables(), and at() throws if it is out of range. The
    // row is read afresh, so the caller need not say whether it was added, changed or deleted:
    // what is found now, and whether `positions` knows the id, decides.
    for (const auto& [table, id] : rows) {
        const RecordSource& source = record_sources().at(table);
        Statement& statement = database.statement("SELECT id, " + selected_columns(source) +
                                                  " FROM " + source.table + " WHERE id = ?");
        statement.bind(1, id);
        std::optional<PaletteItem> item;
        if (statement.step())
            item = item_of(source, statement);
        // By now item_of() has copied the texts out of the row.
        statement.reset();
        QHash<qint64, size_t>& of_kind = positions[static_cast<size_t>(source.kind)];
        const auto at = of_kind.constFind(id);
        if (item && at != of_kind.constEnd()) {
            // The item keeps its place, so its entry in `positions` stays right.
            items[*at] = std::move(*item);
        } else if (item) {
            // The size before the push is the index the new item gets, so the insertion comes
            // first.
            of_kind.insert(id, items.size());
            items.push_back(std::move(*item));
        } else if (at != of_kind.constEnd()) {
            // Left in place, so no other item moves; with no title or letters it matches
            // nothing, and no key finds it.
            items[*at] = PaletteItem{source.kind, id, {}, {}, {}, {}};
            of_kind.erase(at);
        }
    }
}

bool PaletteSearch::loaded() const
{
    return was_loaded;
}

const std::vector<PaletteItem>& PaletteSearch::all_items() const
{
    return items;
}

std::optional<size_t> PaletteSearch::find(PaletteKind kind, qint64 key) const
{
    const QHash<qint64, size_t>& of_kind = positions[static_cast<size_t>(kind)];
    const auto found = of_kind.constFind(key);
    if (found == of_kind.constEnd())
        return std::nullopt;
    return *found;
}

// Recent items keep their kind by name and their key as text. An unknown kind, a key that is not a
// number or a record that has been deleted gives nullopt, and search() then leaves the entry out.
std::optional<size_t> PaletteSearch::find(const RecentItem& item) const
{
    bool number = false;
    const qint64 key = item.key.toLongLong(&number);
    for (size_t k = 0; k < kind_count && number; ++k)
        if (kind_name(static_cast<PaletteKind>(k)) == item.kind)
            return find(static_cast<PaletteKind>(k), key);
    return std::nullopt;
}

PaletteResult PaletteSearch::search(const QString& text, const std::vector<RecentItem>& recent,
                                    Connection* database) const
{
    PaletteResult result;
    const auto row_of = [this](size_t index, QList<int> matched, std::optional<QString> context) {
        const PaletteItem& item = items[index];
        return PaletteRow{item.kind, item.key, item.title, context.value_or(item.context),
                          std::move(matched)};
    };
    // Recently opened items by their place in `recent`.
    QHash<size_t, int> recency;
    for (size_t k = 0; k < recent.size(); ++k)
        if (const std::optional<size_t> index = find(recent[k]))
            recency.insert(*index, static_cast<int>(k));

    // simplified() trims the ends and makes each run of white space one space, so the split below
    // yields no empty word.
    const QString folded_query = text.toCaseFolded().simplified();
    if (folded_query.isEmpty()) {
        // With nothing typed, the recently opened items come first, in their order, and then the
        // pages not among them. `listed` keeps an item from appearing twice.
        std::vector<bool> listed(items.size());
        for (const RecentItem& opened : recent)
            if (const std::optional<size_t> index = find(opened); index && !listed[*index]) {
                listed[*index] = true;
                result.rows.push_back(row_of(*index, {}, std::nullopt));
            }
        // The pages, tools and actions come first, before the records.
        for (size_t k = 0; k < items.size() && items[k].kind <= PaletteKind::action; ++k)
            if (items[k].kind == PaletteKind::page && !listed[k])
                result.rows.push_back(row_of(k, {}, std::nullopt));
        return result;
    }
    const QStringList words = folded_query.split(QLatin1Char(' '));
    const QString letters = letters_of(folded_query);
    // Every title tier needs these letters in the title, so one comparison of masks spares most of
    // the work for titles that lack one. Spaces are left out, as a match by words or by letters
    // does not need them.
    const quint64 query_letters = letter_signature(letters);
    QList<quint64> word_letters;
    for (const QString& word : words)
        word_letters << letter_signature(word);

    std::vector<Candidate> candidates;
    // Records that hold some words in their short fields but not all: the rest may be in the
    // long texts. Keyed by table and by which words are missing, one bit each: a query of more
    // than 64 words is looked for whole, in the short fields or in the long texts.
    std::map<std::pair<IndexedTable, quint64>, std::vector<size_t>> partial;
    constexpr size_t partial_limit = 100; // per table and set of missing words
    const bool split_words = words.size() <= 64;
    // One bit for each word that can be looked for in the long texts, the first word being the
    // lowest bit.
    quint64 body_words = 0;
    for (qsizetype w = 0; w < words.size() && split_words; ++w)
        if (word_searches_bodies(words[w]))
            body_words |= quint64(1) << w;
    std::vector<bool> found_items(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
        const PaletteItem& item = items[k];
        TitleMatch title;
        if ((item.title_letters & query_letters) == query_letters)
            title = match_title(item.folded_title, folded_query, words, letters, false);
        int rank = 0;
        if (title.tier != TitleTier::none) {
            rank = rank_of(title.tier);
        } else {
            // The title as a whole did not match, so the words are looked for one by one, in the
            // fields or in the title.
            qsizetype found = 0;
            quint64 missing = 0;
            for (qsizetype w = 0; w < words.size(); ++w) {
                if ((item.all_letters & word_letters[w]) == word_letters[w] &&
                    (holds(item.folded_fields, words[w]) || holds(item.folded_title, words[w])))
                    ++found;
                else if (split_words)
                    missing |= quint64(1) << w;
            }
            // Typing `json` brings Developer Tools here through its field JSON Formatter, while
            // Format JSON has already matched by its title and ranks higher.
            if (found == words.size()) {
                rank = fields_rank;
            } else if (found > 0 && split_words && (missing & body_words) == missing) {
                // The record waits only if the long texts can be searched for each missing word.
                // With body_words 011, a record missing 010 waits, and one missing 100 is dropped,
                // since nothing could complete it.
                if (const std::optional<IndexedTable> table = table_of(item.kind)) {
                    std::vector<size_t>& waiting = partial[{*table, missing}];
                    if (waiting.size() < partial_limit)
                        waiting.push_back(k);
                }
            }
        }
        if (rank == 0)
            continue;
        found_items[k] = true;
        // The score tells subsequence matches apart; in the other tiers it is 0, and the order
        // falls to recency. An item not recently opened gets recent_items_kept as its place,
        // behind the places below that number.
        candidates.push_back({k, rank, title.tier == TitleTier::subsequence ? title.score : 0,
                              recency.value(k, recent_items_kept), std::move(title.matched),
                              std::nullopt});
    }

    // Rows found in the long texts rank below every other: with a full list they would not show.
    if (database && candidates.size() < static_cast<size_t>(max_rows)) {
        try {
            const auto add_hits = [&](IndexedTable table, const std::vector<BodyHit>& hits) {
                const PaletteKind kind = kind_of(table);
                for (const BodyHit& hit : hits) {
                    const std::optional<size_t> index = find(kind, hit.id);
                    // A hit may belong to a record that is not among the items, or to one already
                    // listed, by a better rank or by an earlier query. Both are passed over.
                    if (!index || found_items[*index])
                        continue;
                    found_items[*index] = true;
                    candidates.push_back({*index,
                                          body_rank,
                                          0,
                                          recency.value(*index, recent_items_kept),
                                          {},
                                          hit.context.isEmpty()
                                              ? std::nullopt
                                              : std::optional(hit.context.simplified())});
                }
            };
            if (std::all_of(words.cbegin(), words.cend(), word_searches_bodies)) {
                // Whole words first: a common word then fills the rows cheaply, and the costlier
                // prefix query runs only for a table that whole words left short.
                const QString whole = body_query(words, true);
                const QString prefixes = body_query(words);
                for (IndexedTable table : indexed_tables) {
                    const std::vector<BodyHit> hits =
                        body_matches(*database, table, whole, max_rows);
                    add_hits(table, hits);
                    if (hits.size() < static_cast<size_t>(max_rows))
                        add_hits(table, body_matches(*database, table, prefixes, max_rows));
                }
            }
            // Asks for the missing words alone, and among the waiting records alone. For `python
            // decorator`, a record with Python as its language but no `decorator` in its short
            // fields waits under 10, and its table is asked for `decorator`.
            for (const auto& [where, waiting] : partial) {
                std::vector<qint64> ids;
                for (const size_t index : waiting)
                    ids.push_back(items[index].key);
                QStringList missing;
                for (qsizetype w = 0; w < words.size(); ++w)
                    if (where.second & (quint64(1) << w))
                        missing << words[w];
                add_hits(where.first, body_matches_among(*database, where.first, missing, ids));
            }
        } catch (const DatabaseError& error) {
            // The rows found so far are still listed, and the problem goes back beside them.
            result.problem = QString::fromUtf8(error.what());
        }
    }

    // An item becomes a candidate once at most, so the last comparison, by index, leaves no ties.
    // The sort below does not keep equal elements in order, and without it the same query could
    // list them differently.
    const auto better = [this](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        if (a.score != b.score)
            return a.score > b.score;
        if (a.recent != b.recent)
            return a.recent < b.recent;
        const PaletteItem& x = items[a.item];
        const PaletteItem& y = items[b.item];
        if (tie_group(x.kind) != tie_group(y.kind))
            return tie_group(x.kind) < tie_group(y.kind);
        if (x.title.size() != y.title.size())
            return x.title.size() < y.title.size();
        return a.item < b.item;
    };
    const size_t shown = std::min(candidates.size(), static_cast<size_t>(max_rows));
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<ptrdiff_t>(shown),
                      candidates.end(), better);
    // Comes after the sort, so that contexts are fetched for the rows shown and no others. After a
    // failure the database is not asked again.
    if (database && result.problem.isEmpty())
        add_contexts(items, std::span(candidates).first(shown), words, *database);
    // Rows found by their fields or long texts have no matched letters in the title, so they are
    // left without positions.
    for (size_t k = 0; k < shown; ++k)
        if (candidates[k].rank > fields_rank)
            candidates[k].matched = match_title(items[candidates[k].item].folded_title,
                                                folded_query, words, letters, true)
                                        .matched;
    for (size_t k = 0; k < shown; ++k)
        result.rows.push_back(
            row_of(candidates[k].item, candidates[k].matched, candidates[k].context));
    return result;
}
