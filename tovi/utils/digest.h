#pragma once

#include "utils/job_progress.h"

#include <string>
#include <string_view>

// MD5 (RFC 1321) of `bytes` as 32 lower-case hexadecimal digits. Throws JobCancelled within a
// millisecond or so once `stop` is cancelled.
std::string md5_hex(std::string_view bytes, const JobProgress* stop = nullptr);

// SHA-256 (FIPS 180-4) of `bytes` as 64 lower-case hexadecimal digits; `stop` as for md5_hex.
std::string sha256_hex(std::string_view bytes, const JobProgress* stop = nullptr);
