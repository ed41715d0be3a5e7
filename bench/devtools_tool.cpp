// The developer tools' functions as a command-line tool, for the whole-process comparison
// with jq, python3 -m json.tool, base64, md5sum and sha256sum: reads the file named on the
// command line, does the page's job on it, writes the result to standard output.
//
//   tovi_devtools_tool --json|--base64-encode|--base64-decode|--md5|--sha256 FILE
//
// It reads as the peers do: the JSON and digest jobs map the file and make one call, the Base64
// jobs stream 48 KiB pieces through the same encoder and decoder that the page calls, as
// coreutils streams through its buffer.
#include "utils/base64.h"
#include "utils/digest.h"
#include "utils/json.h"
#include "utils/text_codec.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t piece_size = 48 * 1024; // a multiple of 3 and of 4

// A whole file mapped into memory, read-only.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat status {};
        if (fd < 0 || fstat(fd, &status) != 0)
            throw std::runtime_error("cannot open " + path);
        size = static_cast<size_t>(status.st_size);
        data = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
        close(fd);
        if (data == MAP_FAILED)
            throw std::runtime_error("cannot map " + path);
    }
    ~MappedFile()
    {
        if (data)
            munmap(data, size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view text() const { return {static_cast<const char*>(data), size}; }

private:
    void* data;
    size_t size;
};

bool write_out(std::string_view bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Checks decoded bytes piece by piece; a sequence cut at the end of a piece waits for the next.
class Utf8Check {
public:
    bool feed(std::string_view bytes)
    {
        if (!carry.empty()) {
            const size_t take = std::min(length_of(carry.front()) - carry.size(), bytes.size());
            carry.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (carry.size() < length_of(carry.front()))
                return true;
            if (!is_valid_utf8(carry))
                return false;
            carry.clear();
        }
        size_t cut = bytes.size();
        for (size_t back = 1; back <= std::min<size_t>(3, bytes.size()); ++back) {
            const char c = bytes[bytes.size() - back];
            if ((c & 0xC0) != 0x80) {
                if (length_of(c) > back)
                    cut = bytes.size() - back;
                break;
            }
        }
        carry.assign(bytes.substr(cut));
        return is_valid_utf8(bytes.substr(0, cut));
    }

    bool finish() const { return carry.empty(); }

private:
    static size_t length_of(char lead)
    {
        const auto c = static_cast<unsigned char>(lead);
        return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    }

    std::string carry;
};

// Reads a file in pieces through one buffer, as coreutils does: every piece but the last is
// full, so pieces stay multiples of three and four bytes.
template <typename Consume> bool read_pieces(const std::string& path, Consume consume)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    std::string buffer(piece_size, '\0');
    bool ok = true;
    for (bool more = true; more && ok;) {
        size_t filled = 0;
        ssize_t got = 0;
        while (filled < piece_size &&
               (got = read(fd, buffer.data() + filled, piece_size - filled)) > 0)
            filled += static_cast<size_t>(got);
        more = filled == piece_size;
        ok = got >= 0 && (filled == 0 || consume(std::string_view(buffer.data(), filled)));
    }
    close(fd);
    return ok;
}

// Does one job on the file named and writes the result to standard output. Returns the exit
// status.
int run_tool(std::string_view tool, const std::string& path)
{
    if (tool == "--base64-encode")
        return read_pieces(path,
                           [](std::string_view piece) { return write_out(encode_base64(piece)); })
                   ? 0
                   : 1;
    if (tool == "--base64-decode") {
        Base64Decoder decoder;
        Utf8Check check;
        std::string decoded;
        const bool ok = read_pieces(path, [&](std::string_view piece) {
            decoded.clear();
            decoder.feed(piece, decoded);
            return check.feed(decoded) && write_out(decoded);
        });
        return ok && decoder.complete() && check.finish() ? 0 : 1;
    }
    const MappedFile file(path);
    const std::string_view input = file.text();
    if (tool == "--json")
        return write_out(print_json(parse_json(input))) ? 0 : 1;
    if (tool == "--md5")
        return write_out(md5_hex(input) + "\n") ? 0 : 1;
    if (tool == "--sha256")
        return write_out(sha256_hex(input) + "\n") ? 0 : 1;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    try {
        return run_tool(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
