/*
 * Checks the dark and light palettes and how ThemeManager fills the {{KEY}} placeholders of its
 * style template from them. Tests that need a template of their own put it into a Sandbox first;
 * the last test makes no Sandbox and reads the template the program ships. get_style both returns
 * the filled text and switches current_theme, and the switch stands even when the template is
 * missing or can't be read, so several tests look at the text and the theme together.
 */
#include "support/test_support.h"
#include "utils/theme_manager.h"

#include <QDir>
#include <QtTest>

class TestThemeManager : public QObject {
    Q_OBJECT

private slots:
    void palettes_are_exact();
    void substitution_rules_data();
    void substitution_rules();
    void theme_name_rules();
    void missing_template_still_changes_theme();
    void unreadable_template_fails_after_changing_theme();
    void shipped_template_fills_every_placeholder();
};

void TestThemeManager::palettes_are_exact()
{
    // The order matters as well as the names: the glossary tests pick a palette by its index here.
    QCOMPARE(THEMES[0].name, "dark");
    QCOMPARE(THEMES[1].name, "light");
    const Palette& dark = THEMES[0].palette;
    const Palette& light = THEMES[1].palette;
    QCOMPARE(dark[PaletteKey::NAV_CHECKED], "#333");
    QCOMPARE(dark[PaletteKey::BG_COLOR], "#1e1e1e");
    QCOMPARE(dark[PaletteKey::HIGHLIGHT_STYLE], "monokai");
    // WHITE is black in the light theme, so a key's name does not tell its colour.
    QCOMPARE(light[PaletteKey::WHITE], "#000000");
    QCOMPARE(light[PaletteKey::TEXT_COLOR], "#333333");
    QCOMPARE(light[PaletteKey::HIGHLIGHT_STYLE], "friendly");
    QCOMPARE(light[PaletteKey::HEADING_COLOR], dark[PaletteKey::HEADING_COLOR]);
}

void TestThemeManager::substitution_rules_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("expected");

    // Three closing braces meet here: the first two end the placeholder and the third closes the
    // style rule.
    QTest::newRow("short colour kept") << "dark"
                                       << "a{b:{{NAV_CHECKED}}}"
                                       << "a{b:#333}";
    QTest::newRow("light white is black") << "light"
                                          << "{{WHITE}}"
                                          << "#000000";
    QTest::newRow("heading same in light") << "light"
                                           << "{{HEADING_COLOR}}"
                                           << "#00a8ff";
    QTest::newRow("every occurrence") << "dark"
                                      << "{{BG_COLOR}} {{BG_COLOR}}{{BG_COLOR}}"
                                      << "#1e1e1e #1e1e1e#1e1e1e";
    QTest::newRow("highlight style filled too") << "light"
                                                << "/* {{HIGHLIGHT_STYLE}} */"
                                                << "/* friendly */";
    // A near miss stays in the text as written: keys match exactly, case and spaces included, and
    // an unknown key is neither removed nor an error.
    QTest::newRow("lower-case key kept") << "dark"
                                         << "{{bg_color}}"
                                         << "{{bg_color}}";
    QTest::newRow("spaces inside kept") << "dark"
                                        << "{{ BG_COLOR }}"
                                        << "{{ BG_COLOR }}";
    QTest::newRow("single braces kept") << "dark"
                                        << "{BG_COLOR}"
                                        << "{BG_COLOR}";
    QTest::newRow("unknown key kept") << "dark"
                                      << "{{ACCENT}}"
                                      << "{{ACCENT}}";
    QTest::newRow("no placeholders") << "light"
                                     << "QLabel { color: red; }"
                                     << "QLabel { color: red; }";
    // Only the inner {{INPUT_BG}} is replaced, which leaves one brace on either side.
    QTest::newRow("triple braces") << "dark"
                                   << "{{{INPUT_BG}}}"
                                   << "{#1a1a1a}";
}

void TestThemeManager::substitution_rules()
{
    QFETCH(QString, theme);
    QFETCH(QString, style);
    QFETCH(QString, expected);
    Sandbox sandbox;
    sandbox.write_resource("tovi/resources/style.qss", style.toUtf8());
    ThemeManager manager;
    QCOMPARE(manager.get_style(theme), expected);
}

void TestThemeManager::theme_name_rules()
{
    Sandbox sandbox;
    sandbox.write_resource("tovi/resources/style.qss", "{{BG_COLOR}}");
    ThemeManager manager;
    QCOMPARE(manager.current_theme, "dark");
    QCOMPARE(manager.base_qss_path, sandbox.resources() + "/tovi/resources/style.qss");

    QCOMPARE(manager.get_style("light"), "#f5f5f5");
    QCOMPARE(manager.get_style(), "#f5f5f5"); // no name: the current theme stays
    // An empty name counts as no name. Taken as an unknown theme, it would give the dark #1e1e1e
    // instead.
    QCOMPARE(manager.get_style(""), "#f5f5f5");
    QCOMPARE(manager.current_theme, "light");

    QCOMPARE(manager.get_style("solarized"), "#1e1e1e"); // unknown names fill from dark
    // The unknown name is kept as given although the colours come from dark, so current_theme need
    // not be the name of a palette.
    QCOMPARE(manager.current_theme, "solarized");
    QCOMPARE(manager.current_palette()[PaletteKey::TEXT_COLOR], "#e0e0e0");

    // The template is read again on every call.
    sandbox.write_resource("tovi/resources/style.qss", "{{CARD_BG}}");
    QCOMPARE(manager.get_style("light"), "#ffffff");
}

void TestThemeManager::missing_template_still_changes_theme()
{
    Sandbox sandbox;
    ThemeManager manager;
    // A missing template gives an empty style and no exception, unlike one that is there but can't
    // be read.
    QCOMPARE(manager.get_style("light"), QString());
    QCOMPARE(manager.current_theme, "light");
    QCOMPARE(manager.current_palette()[PaletteKey::TEXT_COLOR], "#333333");
}

void TestThemeManager::unreadable_template_fails_after_changing_theme()
{
    Sandbox sandbox;
    // A folder in the template's place exists but can't be read as a file, which sets this case
    // apart from a missing template.
    QVERIFY(QDir().mkpath(sandbox.resources() + "/tovi/resources/style.qss"));
    ThemeManager manager;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, manager.get_style("light"));
    QCOMPARE(manager.current_theme, "light");

    // The folder has to go before a file can take the same path.
    QDir(sandbox.resources() + "/tovi/resources/style.qss").removeRecursively();
    // The bytes FF and FE never occur in UTF-8, so the text can't be decoded. The space after them
    // also ends the escape: without it, the letters b, a and d would be read as further hex
    // digits.
    sandbox.write_resource("tovi/resources/style.qss", "\xFF\xFE bad bytes");
    // Asking for the other theme makes the switch visible, since the failed call above left the
    // theme at light.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, manager.get_style("dark"));
    QCOMPARE(manager.current_theme, "dark");
}

void TestThemeManager::shipped_template_fills_every_placeholder()
{
    ThemeManager manager;
    for (const char* theme : {"dark", "light"}) {
        const QString style = manager.get_style(theme);
        // A template that wasn't found would give an empty string, which holds no braces and would
        // pass the next check.
        QVERIFY(style.size() > 1000);
        QVERIFY2(!style.contains("{{"), theme);
        // A style sheet reaches a widget through its object name, so a selector lost from the
        // template would leave that widget unstyled without any error.
        for (const char* name :
             {"sidebar", "nav_title", "sidebar_search", "nav_btn", "page_header", "page_subheader",
              "page_title", "settings_header", "tool_card", "card_title", "card_desc",
              "page_search_input", "tutorial_list", "tutorial_detail", "devtools_tabs",
              "btn_delete", "btn_save", "primary_btn"})
            QVERIFY2(style.contains(QStringLiteral("#%1").arg(name)), name);
        for (QChar c : style)
            QVERIFY2(c.unicode() < 128, "the template is pure ASCII");
    }
    QVERIFY(manager.get_style("dark").contains("#nav_btn:checked"));
}

QTEST_GUILESS_MAIN(TestThemeManager)
#include "tst_theme_manager.moc"
