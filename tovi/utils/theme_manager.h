#pragma once

#include <QString>

#include <array>
#include <string_view>

// The twelve palette keys, in the order in which the template is filled.
enum class PaletteKey {
    BG_COLOR,
    SIDEBAR_BG,
    TEXT_COLOR,
    SECONDARY_TEXT,
    BORDER_COLOR,
    INPUT_BG,
    CARD_BG,
    NAV_HOVER,
    NAV_CHECKED,
    HEADING_COLOR,
    WHITE,
    HIGHLIGHT_STYLE,
};

inline constexpr std::array<std::string_view, 12> PALETTE_KEYS{
    "BG_COLOR", "SIDEBAR_BG", "TEXT_COLOR",  "SECONDARY_TEXT", "BORDER_COLOR", "INPUT_BG",
    "CARD_BG",  "NAV_HOVER",  "NAV_CHECKED", "HEADING_COLOR",  "WHITE",        "HIGHLIGHT_STYLE"};

// Eleven CSS colours and the name of the code highlighter's colour scheme, written into style
// sheets and HTML exactly as they stand.
struct Palette {
    std::array<std::string_view, 12> values;

    QString operator[](PaletteKey key) const
    {
        return QString::fromLatin1(values[static_cast<size_t>(key)]);
    }
};

struct Theme {
    std::string_view name;
    Palette palette;
};

inline constexpr std::array<Theme, 2> THEMES{{
    {"dark",
     {{"#1e1e1e", "#1a1a1a", "#e0e0e0", "#b0b0b0", "#2d2d2d", "#1a1a1a", "#252525", "#2d2d2d",
       "#333", "#00a8ff", "#ffffff", "monokai"}}},
    {"light",
     {{"#f5f5f5", "#ffffff", "#333333", "#666666", "#dddddd", "#ffffff", "#ffffff", "#f0f0f0",
       "#e0e0e0", "#00a8ff", "#000000", "friendly"}}},
}};

// Owns the current theme name and fills the style-sheet template with a theme's palette.
class ThemeManager {
public:
    explicit ThemeManager(const QString& theme_name = QStringLiteral("dark"));

    // Makes `theme_name` current when it is given and not empty, then returns the template filled
    // with the current palette; the empty text when there is no template. The template is read
    // from disk on every call. Throws std::runtime_error when the template cannot be read.
    QString get_style(const QString& theme_name = QString());

    // THEMES at the current theme name, or the dark palette for a name not in THEMES.
    const Palette& current_palette() const;

    QString current_theme;
    const QString base_qss_path;
};

// Replaces every "{{KEY}}" of the twelve keys, in key order, by the palette's value.
QString fill_style_template(QString style, const Palette& palette);

// The one process-wide instance, set up by the entry point before anything else.
extern ThemeManager* theme_manager;
