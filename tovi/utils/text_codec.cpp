/*
 * Validates and decodes text, and replaces lone surrogates in text that is to be stored.
 * TextFile::text() maps the file and returns the mapping itself when UTF-8 is expected and
 * is_valid_utf8() agrees. Otherwise decode_to_utf8() fills the member `decoded` and the view
 * points there. Decoding errors arise without a file name, so text() catches them and throws them
 * again with it.
 */
#include "utils/text_codec.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>
#include <stdexcept>

bool is_valid_utf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // Skip runs of ASCII eight bytes at a time; most text is ASCII.
        while (i + 8 <= n) {
            std::uint64_t chunk;
            std::memcpy(&chunk, s + i, 8);
            // The mask picks the top bit of each of the eight bytes, so byte order does not
            // matter. When one is set, the steps below go on byte by byte up to it.
            if (chunk & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90; // overlong
            else if (c == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            // A continuation byte in lead position, C0 and C1, which could only begin overlong
            // forms, and F5 upwards, which would pass U+10FFFF.
            return false;
        }
        // The length is tested first, so a sequence cut off at the end is never read beyond it.
        if (i + length > n || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

QString storable_text(QString text)
{
    // One unit replaces one unit, so the size holds throughout. Reading through at() does not
    // detach the string; only the first replacement may copy it.
    const qsizetype size = text.size();
    for (qsizetype k = 0; k < size; ++k) {
        const QChar c = text.at(k);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && k + 1 < size && text.at(k + 1).isLowSurrogate())
            ++k; // a pair: one character beyond U+FFFF
        else
            text[k] = QChar::ReplacementCharacter;
    }
    return text;
}

// Needs UTF-8 that is well formed apart from the surrogates. ED A0 BD becomes EF BF BD, while ED
// 9F BF, which is U+D7FF, stays. Both forms have three bytes, so nothing shifts.
void replace_encoded_surrogates(std::string& utf8)
{
    // ED A0..BF xx encodes U+D800..U+DFFF. A pair never stands here in this form, as the reader
    // joins it into one four-byte character; 0xED is never a continuation byte.
    for (size_t k = utf8.find('\xED'); k != std::string::npos && k + 2 < utf8.size();
         k = utf8.find('\xED', k + 1))
        if (static_cast<unsigned char>(utf8[k + 1]) >= 0xA0)
            utf8.replace(k, 3, "\xEF\xBF\xBD");
}

namespace {

bool system_encoding_is_utf8()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true; // Qt's System encoding is UTF-8 on every Unix
#endif
}

QString decode_strictly(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // Without this test, bad input would pass unnoticed as replacement characters.
    if (decoder.hasError())
        throw std::runtime_error("text is not valid in the expected encoding");
    return text;
}

} // namespace

std::string decode_to_utf8(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8 || system_encoding_is_utf8()) {
        const std::string_view view(bytes.data(), static_cast<size_t>(bytes.size()));
        if (!is_valid_utf8(view))
            throw std::runtime_error("text is not valid UTF-8");
        return std::string(view);
    }
    return decode_strictly(bytes, QStringConverter::System).toStdString();
}

namespace {

[[noreturn]] void fail(const char* what, const QString& path, const QString& why)
{
    throw std::runtime_error(
        QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(what), path, why).toStdString());
}

} // namespace

TextFile::TextFile(const QString& path) : file(path)
{
    if (!file.open(QIODevice::ReadOnly))
        fail("open", path, file.errorString());
}

std::string_view TextFile::text(TextEncoding encoding)
{
    const qint64 size = file.size();
    if (const uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        const std::string_view bytes(reinterpret_cast<const char*>(mapped),
                                     static_cast<size_t>(size));
        if ((encoding == TextEncoding::Utf8 || system_encoding_is_utf8()) && is_valid_utf8(bytes))
            return bytes;
        // Reached for another encoding and also for invalid UTF-8, where decode_to_utf8() repeats
        // the check in order to throw. Filling `decoded` again invalidates a view into it from an
        // earlier call.
        try {
            decoded = decode_to_utf8(QByteArrayView(bytes.data(), size), encoding);
        } catch (const std::runtime_error& error) {
            fail("decode", file.fileName(), QString::fromUtf8(error.what()));
        }
        return decoded;
    }
    // Not mappable (empty, a pipe, a special file): read it the ordinary way.
    const QByteArray bytes = file.readAll();
    // readAll() returns what it has on failure, so only error() tells a broken read from the end
    // of the file.
    if (file.error() != QFileDevice::NoError)
        fail("read", file.fileName(), file.errorString());
    try {
        decoded = decode_to_utf8(bytes, encoding);
    } catch (const std::runtime_error& error) {
        fail("decode", file.fileName(), QString::fromUtf8(error.what()));
    }
    return decoded;
}
