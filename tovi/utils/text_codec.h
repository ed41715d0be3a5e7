#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <string>

enum class TextEncoding {
    Utf8,   // named explicitly by the caller
    System, // the platform's default text encoding (UTF-8 everywhere but Windows)
};

// True when `bytes` is well-formed UTF-8: no stray continuation bytes, no truncated or overlong
// sequences, no encoded surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The text as the database stores it and gives it back: each lone surrogate, which UTF-8 cannot
// hold, becomes U+FFFD (QString::toUtf8() alone would write a question mark). Any other text
// comes back unchanged.
QString storable_text(QString text);

// The same for generalized UTF-8, in which the JSON reader keeps an escaped lone surrogate as
// its three-byte form: each such form becomes the three bytes of U+FFFD.
void replace_encoded_surrogates(std::string& utf8);

// Decodes `bytes` strictly and returns the text as UTF-8. A byte-order mark is kept as U+FEFF.
// Throws std::runtime_error when the bytes are not valid in `encoding`.
std::string decode_to_utf8(QByteArrayView bytes, TextEncoding encoding);

// A whole text file as UTF-8, mapped rather than copied when it already is UTF-8, so reading a
// large seed file costs no second copy.
class TextFile {
public:
    // Opens the file; throws std::runtime_error naming the file when it cannot be opened.
    explicit TextFile(const QString& path);

    // Reads and decodes the whole file. Throws std::runtime_error naming the file when it
    // cannot be read or decoded. The view lives as long as this object.
    std::string_view text(TextEncoding encoding);

private:
    QFile file;
    std::string decoded;
};
