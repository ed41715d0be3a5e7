#pragma once

#include <string>
#include <string_view>

// MD5 (RFC 1321) of `bytes` as 32 lower-case hexadecimal digits.
std::string md5_hex(std::string_view bytes);

// SHA-256 (FIPS 180-4) of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
