#include "ui/pages/list_detail_splitter.h"

#include "ui/pages/code_tab_stops.h"
#include "ui/pages/elided_row_delegate.h"

#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>

QSplitter* list_detail_splitter(QListWidget* list, QTextBrowser* detail)
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setHandleWidth(1);
    list->setObjectName(QStringLiteral("tutorial_list"));
    list->setFrameShape(QFrame::NoFrame);
    // Every row is one line of text. Without this the list measures the text of every row on
    // each refill, which alone takes over 100 ms for 10,000 rows.
    list->setUniformItemSizes(true);
    list->setItemDelegate(new ElidedRowDelegate(list));
    splitter->addWidget(list);
    detail->setObjectName(QStringLiteral("tutorial_detail"));
    detail->setFrameShape(QFrame::NoFrame);
    keep_code_tab_stops(detail, CodeFont::preformatted_html);
    splitter->addWidget(detail);
    return splitter;
}
