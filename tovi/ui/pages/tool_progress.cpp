#include "ui/pages/tool_progress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// Work that ends sooner shows no progress at all, rather than a bar that flashes.
constexpr int shown_after_ms = 300;

} // namespace

ToolProgress::ToolProgress(const QString& name) : bar(new QProgressBar), delay(new QTimer(this))
{
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bar->setRange(0, 100);
    bar->setFormat(QStringLiteral("%p%"));
    layout->addWidget(bar, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &ToolProgress::cancelled);
    layout->addWidget(cancel);
    delay->setSingleShot(true);
    delay->setInterval(shown_after_ms);
    connect(delay, &QTimer::timeout, this, &QWidget::show);
    hide();
}

// Goes on from where it is when the work moves on to another stage.
void ToolProgress::start()
{
    if (delay->isActive() || !isHidden())
        return;
    bar->setValue(0);
    delay->start();
}

void ToolProgress::set_percent(int percent)
{
    bar->setValue(percent);
}

void ToolProgress::stop()
{
    delay->stop();
    hide();
}
