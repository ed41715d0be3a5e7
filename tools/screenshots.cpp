// Writes a PNG of every page of the main window in both themes into the folder it is given:
//   tovi_screenshots OUTPUT_DIR
// It runs on a throwaway data directory seeded with the shipped reference content.
#include "database/manager.h"
#include "ui/main_window.h"
#include "utils/theme_manager.h"

#include <QApplication>
#include <QDir>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");

    DatabaseManager database;
    db_manager = &database;
    ThemeManager themes;
    theme_manager = &themes;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovi"));
    database.seed_initial_data();

    MainWindow window;
    window.show();
    const char* names[] = {"home",     "cheatsheets", "search", "devtools",   "settings",
                           "queries",  "about",       "glossary", "my_snippets"};
    QDir().mkpath(output);
    for (const char* theme : {"dark", "light"}) {
        app.setStyleSheet(themes.get_style(QString::fromLatin1(theme)));
        for (int index = 0; index < window.content_stack->count(); ++index) {
            window.switch_page(index);
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/%2-%3.png").arg(output, theme, names[index]);
            if (!window.grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
