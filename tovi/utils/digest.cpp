#include "utils/digest.h"

#include <QCryptographicHash>

namespace {

std::string digest_hex(std::string_view bytes, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    algorithm)
        .toHex()
        .toStdString();
}

} // namespace

std::string md5_hex(std::string_view bytes)
{
    return digest_hex(bytes, QCryptographicHash::Md5);
}

std::string sha256_hex(std::string_view bytes)
{
    return digest_hex(bytes, QCryptographicHash::Sha256);
}
