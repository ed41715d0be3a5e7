/*
 * Fills the style-sheet template with the current theme's colours: get_style() switches the theme
 * if asked, reads the template through TextFile and passes it to fill_style_template(). The
 * template's path is fixed at construction, so a later set_resource_root() has no effect on it.
 */
#include "utils/theme_manager.h"

#include "utils/resource_utils.h"
#include "utils/text_codec.h"

#include <QFileInfo>

#include <stdexcept>

ThemeManager* theme_manager = nullptr;

ThemeManager::ThemeManager(const QString& theme_name)
    : current_theme(theme_name),
      base_qss_path(get_resource_path(QStringLiteral("tovi/resources/style.qss")))
{
}

const Palette& ThemeManager::current_palette() const
{
    for (const Theme& theme : THEMES)
        if (current_theme ==
            QLatin1String(theme.name.data(), static_cast<qsizetype>(theme.name.size())))
            return theme.palette;
    return THEMES[0].palette;
}

QString fill_style_template(QString style, const Palette& palette)
{
    // PALETTE_KEYS and PaletteKey must keep the same order, as k indexes both.
    for (size_t k = 0; k < PALETTE_KEYS.size(); ++k) {
        const QString placeholder = "{{" + QString::fromLatin1(PALETTE_KEYS[k]) + "}}";
        style.replace(placeholder, palette[static_cast<PaletteKey>(k)]);
    }
    return style;
}

QString ThemeManager::get_style(const QString& theme_name)
{
    if (!theme_name.isEmpty())
        current_theme = theme_name;
    if (!QFileInfo::exists(base_qss_path))
        return QString();
    TextFile file(base_qss_path);
    // The view depends on `file`, so it is copied into a QString before `file` goes.
    const std::string_view text = file.text(TextEncoding::System);
    return fill_style_template(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                               current_palette());
}
