#include "ui/pages/code_tab_stops.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextEdit>

namespace {

// Lives as a child of its view and follows its font.
class TabStopKeeper final : public QObject {
public:
    TabStopKeeper(QTextEdit* view, CodeFont font) : QObject(view), view(view), code_font(font)
    {
        view->installEventFilter(this);
        update();
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            update();
        return false;
    }

private:
    void update()
    {
        QFont font = view->font();
        // The family Qt's HTML reader gives <pre> and <code>.
        if (code_font == CodeFont::preformatted_html)
            font.setFamilies({QStringLiteral("monospace")});
        view->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    }

    QTextEdit* view;
    CodeFont code_font;
};

} // namespace

void keep_code_tab_stops(QTextEdit* view, CodeFont font)
{
    new TabStopKeeper(view, font);
}
