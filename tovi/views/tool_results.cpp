#include "views/tool_results.h"

#include "utils/base64.h"
#include "utils/digest.h"
#include "utils/json.h"

#include <QStringDecoder>

#include <new>

namespace {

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

template <typename MakeResult> QString or_out_of_memory(MakeResult make_result)
{
    try {
        return make_result();
    } catch (const std::bad_alloc&) {
        return out_of_memory_message();
    }
}

} // namespace

QString out_of_memory_message()
{
    return QStringLiteral("Not enough memory for this text");
}

QString formatted_json(const QByteArray& utf8)
{
    return or_out_of_memory([&utf8] {
        std::string printed;
        try {
            const JsonValue value = parse_json(view_of(utf8));
            // Decided before printing: a few kilobytes of deep nesting print as gigabytes.
            if (json_printed_size_bound(value) > json_format_limit)
                return QStringLiteral("Too large to format: the formatted JSON could exceed %1 MiB")
                    .arg(json_format_limit >> 20);
            printed = print_json(value);
        } catch (const JsonError&) {
            return QStringLiteral("Invalid JSON");
        }
        return from_ascii(printed);
    });
}

QString base64_encoded(const QByteArray& utf8)
{
    return or_out_of_memory([&utf8] { return from_ascii(encode_base64(view_of(utf8))); });
}

QString base64_decoded(const QByteArray& utf8)
{
    return or_out_of_memory([&utf8] {
        const std::optional<std::string> text = decode_base64_text(view_of(utf8));
        return text ? from_utf8(*text) : QStringLiteral("Invalid Base64");
    });
}

QString digest_of(const QByteArray& utf8, Digest digest)
{
    return or_out_of_memory([&utf8, digest] {
        return from_ascii(digest == Digest::md5 ? md5_hex(view_of(utf8))
                                                : sha256_hex(view_of(utf8)));
    });
}

QByteArray tool_input(QString raw)
{
    for (QChar& c : raw) {
        const char16_t unit = c.unicode();
        if (unit == QChar::ParagraphSeparator || unit == 0xFDD0 || unit == 0xFDD1)
            c = u'\n';
    }
    return raw.toUtf8();
}
