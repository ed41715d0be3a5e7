#pragma once

#include "database/recent_items_store.h"
#include "database/search_index.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Session;

// What one row of the find-anything box stands for; the order is the order of ties.
enum class PaletteKind { page, tool, action, my_snippet, tutorial, query, term, snippet };

// One thing the box can find. `key` names it within its kind: a page index, a tool or action
// number, or a record id.
struct PaletteItem {
    PaletteKind kind;
    qint64 key;
    QString title;
    QString context; // the dim line: a language, a category, a definition
    QString folded_title;
    QString folded_fields; // the other short fields, case-folded, one per line
    // Which characters the folded title and all the short fields hold, one bit per character
    // modulo 64: a title without one of the query's letters is passed over in a few cycles.
    quint64 title_letters = 0;
    quint64 all_letters = 0;
};

// The signature of `text` as PaletteItem keeps it.
quint64 letter_signature(const QString& text);

// The tools and actions the box offers, by their key.
enum class PaletteTool { base64_encode, base64_decode, format_json, md5, sha256 };
enum class PaletteAction { new_snippet, import_snippets, export_snippets };

// How well an item's title matches the whole query; higher is better.
enum class TitleTier { none, subsequence, substring, word_start, prefix, whole };

struct TitleMatch {
    TitleTier tier = TitleTier::none;
    int score = 0;      // within the tier: tighter and earlier subsequences score higher
    QList<int> matched; // positions in the title of the matched letters
};

// How `folded_title` matches the query: `folded_query` is the whole query and `words` its words,
// all trimmed and case-folded.
TitleMatch match_title(const QString& folded_title, const QString& folded_query,
                       const QStringList& words);

// One listed row.
struct PaletteRow {
    PaletteKind kind;
    qint64 key;
    QString title;
    QString context;
    QList<int> matched; // title positions to show in bold
};

struct PaletteResult {
    std::vector<PaletteRow> rows;
    // Set when the long texts could not be searched; the rows then hold what the short fields
    // found.
    QString problem;
};

// The stable name of a kind, as the recent items store it, and the label a row shows.
QString kind_name(PaletteKind kind);
QString kind_label(PaletteKind kind);
// The pages, tools and actions, in the order an empty query lists the pages.
std::vector<PaletteItem> built_in_items();

// The tables whose records the box lists, in the order update_rows() names them.
std::vector<std::string> palette_record_tables();

// Finds items by every word of a query: short fields (titles, languages, categories) are held in
// memory case-folded and matched as substrings, titles also as subsequences; long texts are
// looked up in the full-text index. Lists at most max_rows, best first.
class PaletteSearch {
public:
    static constexpr int max_rows = 200;

    // Holds the pages, tools and actions until load() reads the records.
    PaletteSearch();

    // The pages, tools and actions and the short fields of every record, as set_items() takes
    // them: on any thread, with that thread's own connection. Throws DatabaseError, also when
    // `stop` is set meanwhile.
    static std::vector<PaletteItem> read_items(Connection& database,
                                               const std::atomic<bool>* stop = nullptr);
    void set_items(std::vector<PaletteItem> read);
    // Reads the short fields of every record. Throws DatabaseError.
    void load(Session& session);
    // Reads again the records that changed since the items were read, as
    // Connection::take_changed_rows() names them when it watches palette_record_tables().
    // Throws DatabaseError.
    void update_rows(Connection& database, const std::vector<std::pair<size_t, qint64>>& rows);
    // Whether the records were read at all.
    bool loaded() const;

    // The rows for `text`. `recent` are the items opened last, newest first; `database` is
    // asked for long-text matches (none when null). Index failures end up in `problem`.
    PaletteResult search(const QString& text, const std::vector<RecentItem>& recent,
                         Connection* database) const;

    const std::vector<PaletteItem>& all_items() const;

private:
    std::vector<PaletteItem> items;
    // Per kind, an item's key to its index in items.
    std::array<QHash<qint64, size_t>, 8> positions;
    bool was_loaded = false;

    std::optional<size_t> find(PaletteKind kind, qint64 key) const;
    // An item named as the recent items store it.
    std::optional<size_t> find(const RecentItem& item) const;
};
