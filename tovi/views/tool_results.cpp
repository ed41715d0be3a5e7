#include "views/tool_results.h"

#include "utils/base64.h"
#include "utils/digest.h"
#include "utils/json.h"
#include "utils/text_codec.h"
#include "utils/text_slices.h"

#include <QStringDecoder>

#include <new>

namespace {

// Long texts are converted a piece at a time, each a millisecond or so of work, with a look at
// the stop between two.
constexpr size_t piece_size = size_t{1} << 20;

void check(const JobProgress* stop)
{
    if (stop)
        stop->check();
}

std::string_view view_of(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void append_ascii(QString& text, std::string_view ascii)
{
    text.append(QLatin1StringView(ascii.data(), static_cast<qsizetype>(ascii.size())));
}

QString from_ascii(std::string_view text, const JobProgress* stop)
{
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (size_t from = 0; from < text.size(); from += piece_size) {
        check(stop);
        append_ascii(result, text.substr(from, piece_size));
    }
    return result;
}

// Keeps a leading byte-order mark as U+FEFF, which QString::fromUtf8 would drop. `text` is
// well-formed UTF-8, which never takes more UTF-16 units than bytes.
QString from_utf8(std::string_view text, const JobProgress* stop)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* end = result.data();
    for (size_t from = 0; from < text.size(); from += piece_size) {
        check(stop);
        const std::string_view piece = text.substr(from, piece_size);
        end = decoder.appendToBuffer(
            end, QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    }
    result.truncate(end - result.constData());
    return result;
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

QString formatted_json(const QByteArray& utf8, const JobProgress* stop)
{
    return or_out_of_memory([&utf8, stop] {
        std::string printed;
        try {
            const JsonValue value = parse_json(view_of(utf8), stop);
            // Decided before printing: a few kilobytes of deep nesting print as gigabytes.
            if (json_printed_size_bound(value) > json_format_limit)
                return QStringLiteral("Too large to format: the formatted JSON could exceed %1 MiB")
                    .arg(json_format_limit >> 20);
            printed = print_json(value, stop);
        } catch (const JsonError&) {
            return QStringLiteral("Invalid JSON");
        }
        return from_ascii(printed, stop);
    });
}

QString base64_encoded(const QByteArray& utf8, const JobProgress* stop)
{
    return or_out_of_memory([&utf8, stop] {
        const std::string_view bytes = view_of(utf8);
        // Pieces of a multiple of three bytes encode to pieces of the whole encoding.
        constexpr size_t piece_bytes = 3 * piece_size;
        QString result;
        result.reserve(static_cast<qsizetype>((bytes.size() + 2) / 3 * 4));
        for (size_t from = 0; from < bytes.size(); from += piece_bytes) {
            check(stop);
            append_ascii(result, encode_base64(bytes.substr(from, piece_bytes)));
        }
        return result;
    });
}

QString base64_decoded(const QByteArray& utf8, const JobProgress* stop)
{
    return or_out_of_memory([&utf8, stop] {
        const std::string_view text = view_of(utf8);
        Base64Decoder decoder;
        std::string bytes;
        bytes.reserve(text.size() / 4 * 3 + 2);
        for (size_t from = 0; from < text.size(); from += piece_size) {
            check(stop);
            decoder.feed(text.substr(from, piece_size), bytes);
        }
        if (!decoder.complete() || !is_valid_utf8(bytes))
            return QStringLiteral("Invalid Base64");
        return from_utf8(bytes, stop);
    });
}

QString digest_of(const QByteArray& utf8, Digest digest, const JobProgress* stop)
{
    return or_out_of_memory([&utf8, digest, stop] {
        return from_ascii(digest == Digest::md5 ? md5_hex(view_of(utf8), stop)
                                                : sha256_hex(view_of(utf8), stop),
                          stop);
    });
}

QByteArray tool_input(QStringView raw, const JobProgress* stop)
{
    QByteArray utf8;
    utf8.reserve(raw.size());
    // A slice at a time; slices never cut a surrogate pair, so they encode as the whole would.
    for (qsizetype from = 0; from < raw.size();) {
        check(stop);
        const qsizetype to = slice_end(raw, from, static_cast<qsizetype>(piece_size));
        QString slice = raw.sliced(from, to - from).toString();
        for (QChar& c : slice)
            if (breaks_line(c.unicode()))
                c = u'\n';
        utf8 += slice.toUtf8();
        from = to;
    }
    return utf8;
}
