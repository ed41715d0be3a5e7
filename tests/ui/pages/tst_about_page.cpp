#include "ui/pages/about_page.h"

#include <QLabel>
#include <QLayout>
#include <QtTest>

namespace {

// The page's labels in layout order, rows of the information card joined by " | ".
QStringList texts(const QLayout* layout)
{
    QStringList lines;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->layout()) {
            lines << texts(item->layout()).join(" | ");
        } else if (const auto* label = qobject_cast<const QLabel*>(item->widget())) {
            lines << label->text();
        } else if (item->widget() && item->widget()->layout()) {
            lines << texts(item->widget()->layout());
        }
    }
    return lines;
}

} // namespace

class TestAboutPage : public QObject {
    Q_OBJECT

private slots:
    void shows_its_texts_in_order();
};

void TestAboutPage::shows_its_texts_in_order()
{
    AboutPage page;
    // The developer row names the project, not a person; the help names the folder where the
    // package installs its documentation, since there is no web site.
    QCOMPARE(texts(page.layout()),
             QStringList({"About Tovi", "Tovi - Developer Toolkit",
                          "A lightweight, offline-first developer toolkit for quick access to "
                          "cheatsheets, snippets, and common developer utilities.",
                          "Version: | 0.0.1", "Developer: | Tovi contributors (Tovi Workshop)",
                          "Help & Support",
                          "For bug reports or feature requests, please visit "
                          "/usr/share/doc/tovi.\n\n"
                          "Tovi is designed to be fully functional offline.\n\n"
                          "Thanks for keeping Tovi close at hand while you build. Happy Coding!"}));
}

QTEST_MAIN(TestAboutPage)
#include "tst_about_page.moc"
