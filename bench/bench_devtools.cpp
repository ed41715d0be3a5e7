// The developer tools' JSON formatter, Base64 and digests against the command-line tools that do
// the same job, run side by side on the same generated files. Each tool, ours included, runs as
// a whole process that reads the file and writes its result to /dev/null, so start-up, reading
// and writing count for everyone; the time is wall-clock from spawn to exit and the peak memory
// is the child's maximum resident set. Our rows carry x_<peer> counters: our throughput divided
// by the peer's. The *_in_process rows time the functions alone on data already in memory.
#include "utils/base64.h"
#include "utils/digest.h"
#include "utils/json.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr size_t json_size = 10'000'000;
constexpr size_t bulk_size = 100'000'000;

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::ostringstream content;
    content << file.rdbuf();
    return std::move(content).str();
}

void write_file(const std::string& path, std::string_view content)
{
    std::ofstream file(path, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

// Small deterministic generator, so every run formats the same document.
class Lcg {
public:
    std::uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    std::uint64_t state = 42;
};

// Records of the kind an API returns, written as json.dumps writes them: names, ids, numbers,
// nested objects and arrays, escapes and non-ASCII text.
std::string generate_json(size_t size)
{
    static const char* const names[] = {"\u00c9lodie Martin", "Jos\u00e9 Garc\u00eda", "Anna Schmidt",
                                        "\u674e\u96f7", "Olu Ade", "Zo\u00eb \u0141ukasz"};
    static const char* const tags[] = {"alpha", "beta", "gamma", "delta", "release", "hotfix"};
    static const char* const notes[] = {
        R"(Line one\nLine two with \"quotes\" and a tab\there)", "Coffee \u2615 and \U0001F600",
        R"(C:\\path\\to\\file)", "plain text without anything special in it at all"};
    Lcg random;
    std::string out = "[";
    for (int id = 0; out.size() < size; ++id) {
        if (id > 0)
            out += ", ";
        char number[64];
        std::snprintf(number, sizeof number, "%.2f", random.below(10'000'000) / 100.0);
        out += "{\"id\": " + std::to_string(id) + ", \"guid\": \"" + std::to_string(random.next()) +
               "-" + std::to_string(random.next()) + "\", \"active\": " +
               (random.below(2) ? "true" : "false") + ", \"balance\": " + number +
               ", \"age\": " + std::to_string(18 + random.below(60)) + ", \"name\": \"" +
               names[random.below(6)] + "\", \"tags\": [\"" + tags[random.below(6)] + "\", \"" +
               tags[random.below(6)] + "\"], \"location\": {\"lat\": " +
               std::to_string(random.below(180'000) / 1000.0 - 90) + ", \"lon\": " +
               std::to_string(random.below(360'000) / 1000.0 - 180) + "}, \"score\": " +
               std::to_string(random.below(1000) * 1e-7) + ", \"notes\": \"" + notes[random.below(4)] +
               "\", \"parent\": null}";
    }
    out += "]";
    return out;
}

// Text in lines, mostly ASCII with some two- and three-byte characters, as people type it.
std::string generate_text(size_t size)
{
    static const char* const words[] = {"lorem", "ipsum", "caf\u00e9", "na\u00efve", "\u20ac42",
                                        "dolor", "sit", "amet", "stra\u00dfe", "\u65e5\u672c"};
    Lcg random;
    std::string out;
    out.reserve(size + 16);
    while (out.size() < size) {
        out += words[random.below(10)];
        out += random.below(12) ? ' ' : '\n';
    }
    out.resize(size);
    return out;
}

// The generated inputs, written once per run.
struct Files {
    QTemporaryDir folder;
    std::string json, text, base64;

    Files()
    {
        const std::string root = folder.path().toStdString();
        json = root + "/document.json";
        text = root + "/text.txt";
        base64 = root + "/text.b64";
        write_file(json, generate_json(json_size));
        const std::string bytes = generate_text(bulk_size);
        write_file(text, bytes);
        // Wrapped at 76 columns, the shape `base64` writes and reads.
        const std::string encoded = encode_base64(bytes);
        std::string wrapped;
        wrapped.reserve(encoded.size() + encoded.size() / 76 + 1);
        for (size_t at = 0; at < encoded.size(); at += 76) {
            wrapped.append(encoded, at, 76);
            wrapped += '\n';
        }
        write_file(base64, wrapped);
    }
};

Files* files = nullptr;
std::string self_path;

struct ProcessRun {
    double seconds;
    double peak_mb;
    bool ok;
};

// Runs `command` with its output sent to /dev/null and PYTHONUNBUFFERED left out of its
// environment, and waits for it.
ProcessRun run_process(const std::vector<std::string>& command)
{
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "PYTHONUNBUFFERED=", 17) != 0)
            environment.push_back(*variable);
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid;
    const int error = posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(),
                                  environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return {0, 0, false};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    return {elapsed.count(), usage.ru_maxrss / 1024.0,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Throughput of every process benchmark run so far, by name, for the ratios.
std::map<std::string, double> throughput;

// One tool in one comparison. The peers of a comparison run before our row, which divides by
// their throughput.
void process_benchmark(benchmark::State& state, const std::string& name,
                       const std::vector<std::string>& command, const std::string* input,
                       const std::vector<std::string>& peers)
{
    const auto bytes = static_cast<int64_t>(std::ifstream(*input, std::ios::binary | std::ios::ate).tellg());
    double total = 0;
    double peak = 0;
    for (auto _ : state) {
        const ProcessRun run = run_process(command);
        if (!run.ok) {
            state.SkipWithError(("could not run " + command[0]).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        total += run.seconds;
        peak = std::max(peak, run.peak_mb);
    }
    const double ours = bytes * static_cast<double>(state.iterations()) / total;
    throughput[name] = ours;
    state.counters["MB_per_s"] = ours / 1e6;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_per_input"] = peak * 1024 * 1024 / static_cast<double>(bytes);
    for (const std::string& peer : peers) {
        const auto found = throughput.find(peer);
        if (found != throughput.end())
            state.counters["x_" + peer.substr(peer.find('/') + 1)] = ours / found->second;
    }
}

void register_process(const std::string& name, std::vector<std::string> command,
                      const std::string* input, std::vector<std::string> peers = {})
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& state) {
                                     process_benchmark(state, name, command, input, peers);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

// In-process benchmarks: the function alone, input already in memory.
template <typename Work>
void register_in_process(const std::string& name, const std::string* input, Work work)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& state) {
                                     const std::string data = read_file(*input);
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(work(data));
                                     state.counters["MB_per_s"] = benchmark::Counter(
                                         static_cast<double>(data.size()) * static_cast<double>(state.iterations()) / 1e6,
                                         benchmark::Counter::kIsRate);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
}

void register_benchmarks()
{
    const std::string* json = &files->json;
    const std::string* text = &files->text;
    const std::string* base64 = &files->base64;
    const std::string self = self_path;

    register_process("json_format/jq", {"/usr/bin/jq", "--indent", "4", ".", *json}, json);
    register_process("json_format/python3",
                     {"/usr/bin/python3", "-m", "json.tool", "--indent", "4", *json}, json);
    register_process("json_format/tovi", {self, "--json", *json}, json,
                     {"json_format/jq", "json_format/python3"});

    register_process("base64_encode/base64", {"/usr/bin/base64", "-w", "0", *text}, text);
    register_process("base64_encode/tovi", {self, "--base64-encode", *text}, text,
                     {"base64_encode/base64"});
    register_process("base64_decode/base64", {"/usr/bin/base64", "-d", *base64}, base64);
    register_process("base64_decode/tovi", {self, "--base64-decode", *base64}, base64,
                     {"base64_decode/base64"});

    register_process("md5/md5sum", {"/usr/bin/md5sum", *text}, text);
    register_process("md5/openssl", {"/usr/bin/openssl", "dgst", "-md5", *text}, text);
    register_process("md5/tovi", {self, "--md5", *text}, text, {"md5/md5sum", "md5/openssl"});
    register_process("sha256/sha256sum", {"/usr/bin/sha256sum", *text}, text);
    register_process("sha256/openssl", {"/usr/bin/openssl", "dgst", "-sha256", *text}, text);
    register_process("sha256/tovi", {self, "--sha256", *text}, text,
                     {"sha256/sha256sum", "sha256/openssl"});

    register_in_process("json_parse_in_process", json,
                        [](const std::string& data) { return parse_json(data); });
    register_in_process("json_parse_print_in_process", json,
                        [](const std::string& data) { return print_json(parse_json(data)); });
    register_in_process("base64_encode_in_process", text,
                        [](const std::string& data) { return encode_base64(data); });
    register_in_process("base64_decode_text_in_process", base64,
                        [](const std::string& data) { return decode_base64_text(data); });
    register_in_process("md5_in_process", text, [](const std::string& data) { return md5_hex(data); });
    register_in_process("sha256_in_process", text,
                        [](const std::string& data) { return sha256_hex(data); });
}

// This program as one of the tools: reads the file, does the job the page does, writes the
// result to standard output.
int run_tool(std::string_view tool, const std::string& path)
{
    const std::string input = read_file(path);
    std::string output;
    if (tool == "--json") {
        output = print_json(parse_json(input));
    } else if (tool == "--base64-encode") {
        output = encode_base64(input);
    } else if (tool == "--base64-decode") {
        std::optional<std::string> decoded = decode_base64_text(input);
        if (!decoded)
            return 1;
        output = std::move(*decoded);
    } else if (tool == "--md5") {
        output = md5_hex(input) + "\n";
    } else if (tool == "--sha256") {
        output = sha256_hex(input) + "\n";
    } else {
        return 2;
    }
    return std::fwrite(output.data(), 1, output.size(), stdout) == output.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strncmp(argv[1], "--", 2) == 0)
        return run_tool(argv[1], argv[2]);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return 1;
    self_path.assign(path, static_cast<size_t>(length));
    Files generated;
    files = &generated;
    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
