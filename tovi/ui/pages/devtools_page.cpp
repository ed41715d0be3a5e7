#include "ui/pages/devtools_page.h"

#include "ui/action_guard.h"
#include "ui/pages/code_tab_stops.h"
#include "utils/base64.h"
#include "utils/digest.h"
#include "utils/json.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The box's text exactly as typed, as UTF-8, the form every tool works on. toPlainText() would
// turn no-break spaces into blanks and line separators into line feeds; the raw text keeps them,
// and only the breaks between paragraphs (and the frame marks of pasted tables) become LF.
QByteArray utf8_of(const QTextEdit* box)
{
    QString text = box->document()->toRawText();
    for (QChar& c : text) {
        const char16_t unit = c.unicode();
        if (unit == QChar::ParagraphSeparator || unit == 0xFDD0 || unit == 0xFDD1)
            c = u'\n';
    }
    return text.toUtf8();
}

std::string_view view_of(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString from_ascii(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Keeps a leading byte-order mark as U+FEFF, which QString::fromUtf8 would drop.
QString from_utf8(const std::string& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// A text box that wraps anywhere. The default wrapping looks for word boundaries first and
// takes quadratic time on a long run without any, such as Base64 or a line of brackets. Qt lays
// out and shapes a paragraph whole before it paints any of it, and pasted JSON or Base64 is one
// paragraph of megabytes: without shaping where the script does not need it (Latin letters,
// digits, punctuation), about twice as fast.
QTextEdit* make_text_box()
{
    auto* box = new QTextEdit;
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    // Only the strategy is set, so the box still follows the application's font.
    QFont font;
    font.setStyleStrategy(QFont::PreferNoShaping);
    box->setFont(font);
    keep_code_tab_stops(box, CodeFont::view);
    return box;
}

// Replaces the whole text as a single edit, so one undo brings the previous text back. The new
// text takes the box's default format, not the colour or heading of rich text pasted before.
// A shown box lays out an edited range at once, which on hundreds of thousands of lines stalls
// the window for minutes; with the page size taken away during the edit, restoring it starts
// the layout afresh, a screenful at once and the rest in the background. A hidden box is laid
// out when it is shown.
void replace_text_undoably(QTextEdit* box, const QString& text)
{
    QTextDocument* document = box->document();
    const QSizeF page_size = document->pageSize();
    const bool shown = box->isVisible();
    if (shown)
        document->setPageSize(QSizeF());
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.insertText(text, QTextCharFormat());
    cursor.endEditBlock();
    if (shown)
        document->setPageSize(page_size);
}

// Replaces the text of an output box. QTextEdit::setPlainText also applies the insertion format
// to all of it and brings the cursor into view, which lays out the cursor's paragraph at once:
// on a Base64 line of megabytes, four times the time and more than twice the memory of the
// document's own replacement.
void show_text(QTextEdit* box, const QString& text)
{
    box->document()->setPlainText(text);
}

// Shows what `make_result` returns, or says so when memory runs out on the way; the input and
// the window stay as they were.
template <typename MakeResult, typename Show> void show_or_report(MakeResult make_result, Show show)
{
    QString result;
    try {
        result = make_result();
    } catch (const std::bad_alloc&) {
        result = QStringLiteral("Not enough memory for this text");
    }
    show(result);
}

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
    b64_input = make_text_box();
    b64_input->setPlaceholderText(QStringLiteral("Enter text here..."));
    layout->addWidget(b64_input);

    auto* buttons = new QHBoxLayout;
    auto* encode_button = new QPushButton(QStringLiteral("Encode"));
    connect(encode_button, &QPushButton::clicked, this,
            guarded(this, &DevToolsPage::base64_encode));
    buttons->addWidget(encode_button);
    auto* decode_button = new QPushButton(QStringLiteral("Decode"));
    connect(decode_button, &QPushButton::clicked, this,
            guarded(this, &DevToolsPage::base64_decode));
    buttons->addWidget(decode_button);
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(QStringLiteral("Output:")));
    b64_output = make_text_box();
    b64_output->setReadOnly(true);
    layout->addWidget(b64_output);
    return tab;
}

QWidget* DevToolsPage::create_json_tab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    json_io = make_text_box();
    json_io->setPlaceholderText(QStringLiteral("Paste JSON here..."));
    layout->addWidget(json_io);

    auto* format_button = new QPushButton(QStringLiteral("Format / Prettify"));
    connect(format_button, &QPushButton::clicked, this, guarded(this, &DevToolsPage::format_json));
    layout->addWidget(format_button);
    return tab;
}

QWidget* DevToolsPage::create_hash_tab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    layout->addWidget(new QLabel(QStringLiteral("Input:")));
    hash_input = make_text_box();
    layout->addWidget(hash_input);

    hash_algo = new QComboBox;
    hash_algo->addItems({QStringLiteral("MD5"), QStringLiteral("SHA256")});
    layout->addWidget(hash_algo);

    auto* generate_button = new QPushButton(QStringLiteral("Generate"));
    connect(generate_button, &QPushButton::clicked, this,
            guarded(this, &DevToolsPage::generate_hash));
    layout->addWidget(generate_button);

    hash_output = new QLineEdit;
    hash_output->setReadOnly(true);
    layout->addWidget(hash_output);
    return tab;
}

void DevToolsPage::base64_encode()
{
    show_or_report([this] { return from_ascii(encode_base64(view_of(utf8_of(b64_input)))); },
                   [this](const QString& result) { show_text(b64_output, result); });
}

void DevToolsPage::base64_decode()
{
    show_or_report(
        [this] {
            const std::optional<std::string> text = decode_base64_text(view_of(utf8_of(b64_input)));
            return text ? from_utf8(*text) : QStringLiteral("Invalid Base64");
        },
        [this](const QString& result) { show_text(b64_output, result); });
}

void DevToolsPage::format_json()
{
    show_or_report(
        [this] {
            std::string printed;
            try {
                const JsonValue value = parse_json(view_of(utf8_of(json_io)));
                // Decided before printing: a few kilobytes of deep nesting print as gigabytes.
                if (json_printed_size_bound(value) > json_format_limit)
                    return QStringLiteral(
                               "Too large to format: the formatted JSON could exceed %1 MiB")
                        .arg(json_format_limit >> 20);
                printed = print_json(value);
            } catch (const JsonError&) {
                return QStringLiteral("Invalid JSON");
            }
            return from_ascii(printed);
        },
        [this](const QString& result) { replace_text_undoably(json_io, result); });
}

void DevToolsPage::generate_hash()
{
    show_or_report(
        [this] {
            const QByteArray bytes = utf8_of(hash_input);
            return from_ascii(hash_algo->currentText() == QLatin1String("MD5")
                                  ? md5_hex(view_of(bytes))
                                  : sha256_hex(view_of(bytes)));
        },
        [this](const QString& result) { hash_output->setText(result); });
}
