#include "ui/pages/devtools_page.h"

#include "ui/action_guard.h"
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
#include <QTextDocument>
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
    b64_input = new ToolTextBox;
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
    hash_input = new ToolTextBox;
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
                   [this](const QString& result) { b64_output->show_text(result); });
}

void DevToolsPage::base64_decode()
{
    show_or_report(
        [this] {
            const std::optional<std::string> text = decode_base64_text(view_of(utf8_of(b64_input)));
            return text ? from_utf8(*text) : QStringLiteral("Invalid Base64");
        },
        [this](const QString& result) { b64_output->show_text(result); });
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
        [this](const QString& result) { json_io->replace_text_undoably(result); });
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

void DevToolsPage::take_text(Tool tool, const QString& text)
{
    int tab = 0;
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
    if (QPushButton* target = tabs->widget(tab)->findChildren<QPushButton*>().value(button))
        target->setFocus();
}
