#include "utils/digest.h"

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

// libcrypto's digests use the CPU's SHA and vector instructions where it has them.
std::string digest_hex(std::string_view bytes, const EVP_MD* algorithm)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("the digest could not be computed");
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string hex(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = hex_digits[digest[i] >> 4];
        hex[2 * i + 1] = hex_digits[digest[i] & 0xF];
    }
    return hex;
}

} // namespace

std::string md5_hex(std::string_view bytes)
{
    return digest_hex(bytes, EVP_md5());
}

std::string sha256_hex(std::string_view bytes)
{
    return digest_hex(bytes, EVP_sha256());
}
