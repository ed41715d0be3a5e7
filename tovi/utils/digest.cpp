#include "utils/digest.h"

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

// libcrypto's digests use the CPU's SHA and vector instructions where it has them.
// Fed a piece at a time, so a stop is seen between two pieces of a few hundred microseconds.
constexpr size_t piece_bytes = size_t{1} << 20;

std::string digest_hex(std::string_view bytes, const EVP_MD* algorithm, const JobProgress* stop)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    const auto failed = [] { throw std::runtime_error("the digest could not be computed"); };
    if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1)
        failed();
    for (size_t from = 0; from < bytes.size(); from += piece_bytes) {
        if (stop)
            stop->check();
        const std::string_view piece = bytes.substr(from, piece_bytes);
        if (EVP_DigestUpdate(context.get(), piece.data(), piece.size()) != 1)
            failed();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        failed();
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string hex(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = hex_digits[digest[i] >> 4];
        hex[2 * i + 1] = hex_digits[digest[i] & 0xF];
    }
    return hex;
}

} // namespace

std::string md5_hex(std::string_view bytes, const JobProgress* stop)
{
    return digest_hex(bytes, EVP_md5(), stop);
}

std::string sha256_hex(std::string_view bytes, const JobProgress* stop)
{
    return digest_hex(bytes, EVP_sha256(), stop);
}
