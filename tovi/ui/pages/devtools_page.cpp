#include "ui/pages/devtools_page.h"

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
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The box's plain text as UTF-8, the form every tool works on.
QByteArray utf8_of(const QTextEdit* box)
{
    return box->toPlainText().toUtf8();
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
// takes quadratic time on a long run without any, such as Base64 or a line of brackets.
QTextEdit* make_text_box()
{
    auto* box = new QTextEdit;
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    return box;
}

// Replaces the whole text as a single edit, so one undo brings the previous text back.
void replace_text_undoably(QTextEdit* box, const QString& text)
{
    QTextCursor cursor(box->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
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
    connect(encode_button, &QPushButton::clicked, this, &DevToolsPage::base64_encode);
    buttons->addWidget(encode_button);
    auto* decode_button = new QPushButton(QStringLiteral("Decode"));
    connect(decode_button, &QPushButton::clicked, this, &DevToolsPage::base64_decode);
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
    connect(format_button, &QPushButton::clicked, this, &DevToolsPage::format_json);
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
    connect(generate_button, &QPushButton::clicked, this, &DevToolsPage::generate_hash);
    layout->addWidget(generate_button);

    hash_output = new QLineEdit;
    hash_output->setReadOnly(true);
    layout->addWidget(hash_output);
    return tab;
}

void DevToolsPage::base64_encode()
{
    b64_output->setPlainText(from_ascii(encode_base64(view_of(utf8_of(b64_input)))));
}

void DevToolsPage::base64_decode()
{
    const std::optional<std::string> text = decode_base64_text(view_of(utf8_of(b64_input)));
    b64_output->setPlainText(text ? from_utf8(*text) : QStringLiteral("Invalid Base64"));
}

void DevToolsPage::format_json()
{
    QString result;
    try {
        result = from_ascii(print_json(parse_json(view_of(utf8_of(json_io)))));
    } catch (const JsonError&) {
        result = QStringLiteral("Invalid JSON");
    }
    replace_text_undoably(json_io, result);
}

void DevToolsPage::generate_hash()
{
    const QByteArray bytes = utf8_of(hash_input);
    const std::string digest = hash_algo->currentText() == QLatin1String("MD5")
                                   ? md5_hex(view_of(bytes))
                                   : sha256_hex(view_of(bytes));
    hash_output->setText(from_ascii(digest));
}
