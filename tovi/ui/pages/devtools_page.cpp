/*
 * Runs the Base64, JSON and hash tools, each tab with its own state in tools[tab], so one tab can
 * work while another is used. A button calls run, which computes a small text at once and passes a
 * larger one to a DocumentReader and then to work, which computes on a worker thread. A large
 * result of either path goes into its box through stream. busy is true while one of these stages
 * is active, set_busy locks the tab's buttons meanwhile, and cancel ends the active stage.
 * take_text fills a tool's input from outside the page.
 */
#include "ui/pages/devtools_page.h"

#include "ui/action_guard.h"
#include "ui/pages/document_reader.h"
#include "ui/pages/streamed_text.h"
#include "ui/pages/tool_progress.h"
#include "views/tool_results.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// Up to this many characters a tool works on the window's thread: a few milliseconds.
constexpr qsizetype worked_at_once = 1 << 18;

// These values index tools and must match the order of addTab in the constructor and the bare tab
// numbers in take_text: Base64 is 0, JSON 1, hash 2.
enum Tab { base64_tab, json_tab, hash_tab };

} // namespace

DevToolsPage::DevToolsPage()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);

    auto* header = new QLabel(QStringLiteral("Developer Tools"));
    header->setObjectName(QStringLiteral("page_header"));
    layout->addWidget(header);

    tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("devtools_tabs"));
    tabs->addTab(create_base64_tab(), QStringLiteral("Base64"));
    tabs->addTab(create_json_tab(), QStringLiteral("JSON Formatter"));
    tabs->addTab(create_hash_tab(), QStringLiteral("Hash Gen"));
    layout->addWidget(tabs);
}

QWidget* DevToolsPage::create_base64_tab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    layout->addWidget(new QLabel(QStringLiteral("Input:")));
    b64_input = new ToolTextBox;
    b64_input->setPlaceholderText(QStringLiteral("Enter text here..."));
    layout->addWidget(b64_input);

    tools[base64_tab].input = b64_input;

    auto* buttons = new QHBoxLayout;
    // Encode has to come before Decode: take_text finds them as the tab's buttons 0 and 1.
    buttons->addWidget(
        add_button(base64_tab, QStringLiteral("Encode"), &DevToolsPage::base64_encode));
    buttons->addWidget(
        add_button(base64_tab, QStringLiteral("Decode"), &DevToolsPage::base64_decode));
    layout->addLayout(buttons);
    layout->addWidget(add_progress(base64_tab, QStringLiteral("b64_progress")));

    layout->addWidget(new QLabel(QStringLiteral("Output:")));
    b64_output = new ToolTextBox;
    b64_output->setReadOnly(true);
    layout->addWidget(b64_output);
    return tab;
}

QWidget* DevToolsPage::create_json_tab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    json_io = new ToolTextBox;
    json_io->setPlaceholderText(QStringLiteral("Paste JSON here..."));
    layout->addWidget(json_io);

    tools[json_tab].input = json_io;
    layout->addWidget(
        add_button(json_tab, QStringLiteral("Format / Prettify"), &DevToolsPage::format_json));
    layout->addWidget(add_progress(json_tab, QStringLiteral("json_progress")));
    return tab;
}

QWidget* DevToolsPage::create_hash_tab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    layout->addWidget(new QLabel(QStringLiteral("Input:")));
    hash_input = new ToolTextBox;
    layout->addWidget(hash_input);

    hash_algo = new QComboBox;
    hash_algo->addItems({QStringLiteral("MD5"), QStringLiteral("SHA256")});
    layout->addWidget(hash_algo);

    tools[hash_tab].input = hash_input;
    layout->addWidget(
        add_button(hash_tab, QStringLiteral("Generate"), &DevToolsPage::generate_hash));
    layout->addWidget(add_progress(hash_tab, QStringLiteral("hash_progress")));

    hash_output = new QLineEdit;
    hash_output->setReadOnly(true);
    layout->addWidget(hash_output);
    return tab;
}

QPushButton* DevToolsPage::add_button(int tab, const QString& text, void (DevToolsPage::*tool)())
{
    auto* button = new QPushButton(text);
    connect(button, &QPushButton::clicked, this, guarded(this, tool));
    tools[tab].buttons.append(button);
    return button;
}

ToolProgress* DevToolsPage::add_progress(int tab, const QString& name)
{
    auto* progress = new ToolProgress(name);
    connect(progress, &ToolProgress::cancelled, this, [this, tab] { cancel(tab); });
    tools[tab].progress = progress;
    return progress;
}

void DevToolsPage::base64_encode()
{
    run(base64_tab, base64_encoded, shown_in(base64_tab, b64_output, false));
}

void DevToolsPage::base64_decode()
{
    run(base64_tab, base64_decoded, shown_in(base64_tab, b64_output, false));
}

void DevToolsPage::format_json()
{
    // The same box holds input and result, so the result goes in as an undoable edit and Undo
    // brings the pasted text back.
    run(json_tab, formatted_json, shown_in(json_tab, json_io, true));
}

void DevToolsPage::generate_hash()
{
    // Read once at the click, so changing the choice during the work does not affect the running
    // job. An entry other than MD5 means SHA256.
    const Digest digest =
        hash_algo->currentText() == QLatin1String("MD5") ? Digest::md5 : Digest::sha256;
    run(
        hash_tab,
        [digest](const QByteArray& utf8, const JobProgress* stop) {
            return digest_of(utf8, digest, stop);
        },
        [this](const QString& result) { hash_output->setText(result); });
}

// Shows a result in `box` as one undoable edit or as its output, a large one in slices.
std::function<void(const QString&)> DevToolsPage::shown_in(int tab, ToolTextBox* box, bool undoable)
{
    return [this, tab, box, undoable](const QString& result) {
        if (StreamedText::needed_for(result))
            stream(tab, box, result, undoable);
        else if (undoable)
            box->replace_text_undoably(result);
        else
            box->show_text(result);
    };
}

DevToolsPage::~DevToolsPage()
{
    // The workers are told to stop but not waited for here. Each holds its own text and a share of
    // stop, so neither depends on the page.
    for (const ToolTab& tool : tools)
        if (tool.computing)
            tool.stop->cancel();
}

bool DevToolsPage::busy(int tab) const
{
    // Each stage sets its pointer when it begins and resets it to null when it ends; one left set
    // would keep run from ever starting again on this tab.
    return tools[tab].reading || tools[tab].computing || tools[tab].streaming;
}

// A small text is worked at once. A larger one is read here, where its document lives, a piece
// each turn, and worked on a worker thread; the box cannot be typed in meanwhile.
void DevToolsPage::run(int tab, Compute compute, std::function<void(const QString&)> show)
{
    ToolTab& tool = tools[tab];
    if (busy(tab))
        return;
    const QTextDocument* document = tool.input->document();
    // 1 << 18 is 262144, and the count includes the document's closing separator: 262143 typed
    // characters are still worked at once, one more goes to the reader.
    if (document->characterCount() <= worked_at_once) {
        show(compute(tool_input(document->toRawText()), nullptr));
        return;
    }
    set_busy(tab, true);
    tool.input->setReadOnly(true);
    auto* reader = new DocumentReader(document, this);
    tool.reading = reader;
    connect(reader, &DocumentReader::read, this, [this, tab, reader, compute, show](QString raw) {
        reader->deleteLater();
        tools[tab].reading = nullptr;
        work(tab, std::move(raw), compute, show);
    });
    connect(reader, &DocumentReader::out_of_memory, this, [this, tab, show] {
        // cancel first brings the tab back to idle and unlocks the input; the message is then
        // shown like a result.
        cancel(tab);
        show(out_of_memory_message());
    });
    reader->start();
}

void DevToolsPage::work(int tab, QString raw, Compute compute,
                        std::function<void(const QString&)> show)
{
    auto* watcher = new QFutureWatcher<QString>(this);
    tools[tab].computing = watcher;
    auto stop = std::make_shared<JobProgress>();
    // The page and the worker share this object, so cancel can reach the job and neither has to
    // outlive the other.
    tools[tab].stop = stop;
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, tab, watcher, show] {
        watcher->deleteLater();
        tools[tab].computing = nullptr;
        tools[tab].input->setReadOnly(false);
        show(watcher->result());
        // show may have started a stream, as for a large formatted JSON text; the tab then stays
        // busy and the stream's finished handler ends it. A hash is short and ends here.
        if (!busy(tab)) {
            set_busy(tab, false);
            emit work_ended(tab);
        }
    });
    // Set after the connection, so the end of a quick job cannot be missed. Running out of memory
    // comes back as an ordinary result text.
    watcher->setFuture(QtConcurrent::run([raw = std::move(raw), compute, stop] {
        try {
            return compute(tool_input(raw, stop.get()), stop.get());
        } catch (const std::bad_alloc&) {
            return out_of_memory_message();
        } catch (const JobCancelled&) {
            return QString(); // nobody waits for it
        }
    }));
}

void DevToolsPage::stream(int tab, ToolTextBox* box, const QString& result, bool undoable)
{
    auto* streamed = new StreamedText(
        box, result, undoable ? StreamedText::Kind::undoable : StreamedText::Kind::output, this);
    tools[tab].streaming = streamed;
    // Also needed after a small input, which run computes without marking the tab busy: its result
    // may still be large enough to stream.
    set_busy(tab, true);
    connect(streamed, &StreamedText::progressed, tools[tab].progress, &ToolProgress::set_percent);
    connect(streamed, &StreamedText::out_of_memory, this, [this, tab, box, undoable] {
        cancel(tab);
        shown_in(tab, box, undoable)(out_of_memory_message());
    });
    connect(streamed, &StreamedText::finished, this, [this, tab, streamed] {
        streamed->deleteLater();
        tools[tab].streaming = nullptr;
        set_busy(tab, false);
        emit work_ended(tab);
    });
    streamed->start();
}

// A disabled button loses the keyboard focus to the next box; the button clicked gets it back.
void DevToolsPage::set_busy(int tab, bool busy)
{
    ToolTab& tool = tools[tab];
    // Read before the buttons are disabled, since disabling moves the focus.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    const bool had_focus = busy && tool.buttons.contains(focused);
    for (QPushButton* button : tool.buttons)
        button->setEnabled(!busy);
    // A second call with busy set, as when a computed result starts to stream, finds the button
    // already without focus and keeps the one noted first.
    if (had_focus) {
        tool.focused = focused;
        tool.focus_moved_to = QApplication::focusWidget();
    }
    if (busy) {
        tool.progress->start();
        return;
    }
    tool.progress->stop();
    // Focus returns only if it still sits where it landed; a user who has since moved to another
    // box keeps that place.
    if (tool.focused && QApplication::focusWidget() == tool.focus_moved_to)
        tool.focused->setFocus();
    tool.focused = nullptr;
}

// Leaves the boxes as they were before the click: a result still being computed is dropped when
// it comes, one being put in is taken out.
void DevToolsPage::cancel(int tab)
{
    ToolTab& tool = tools[tab];
    if (tool.reading) {
        tool.reading->cancel();
        tool.reading->deleteLater();
        tool.reading = nullptr;
    }
    if (tool.computing) {
        // The worker may run on for a while after this; disconnecting keeps its finished signal
        // from showing a result.
        tool.stop->cancel();
        tool.computing->disconnect(this);
        tool.computing->deleteLater();
        tool.computing = nullptr;
    }
    if (tool.streaming) {
        tool.streaming->cancel();
        tool.streaming->deleteLater();
        tool.streaming = nullptr;
    }
    // run locked the input for a large text, and the handler that would have unlocked it no longer
    // runs.
    tool.input->setReadOnly(false);
    set_busy(tab, false);
    emit work_ended(tab);
}

void DevToolsPage::take_text(Tool tool, const QString& text)
{
    int tab = 0;
    // Work in the other tabs is dropped too, and no late result can overwrite the new text.
    for (int busy_tab : {base64_tab, json_tab, hash_tab})
        if (busy(busy_tab))
            cancel(busy_tab);
    int button = 0; // the tab's buttons count in the order they were built
    switch (tool) {
    case Tool::format_json:
        tab = 1;
        json_io->replace_text_undoably(text);
        break;
    case Tool::base64_encode:
    case Tool::base64_decode:
        b64_input->replace_text_undoably(text);
        b64_output->show_text(QString());
        button = tool == Tool::base64_decode ? 1 : 0;
        break;
    case Tool::hash:
        tab = 2;
        hash_input->replace_text_undoably(text);
        hash_output->clear();
        break;
    }
    tabs->setCurrentIndex(tab);
    // The tool is not run: its button just gets the focus. For base64_decode, tab 0 and button 1
    // give Decode. A busy tab was cancelled above, which enabled its buttons again; a disabled one
    // could not take the focus.
    if (QPushButton* target = tabs->widget(tab)->findChildren<QPushButton*>().value(button))
        target->setFocus();
}
