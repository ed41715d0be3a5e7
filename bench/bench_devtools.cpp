// The developer tools' JSON formatter, Base64 and digests against the command-line tools that do
// the same job, side by side on the same generated files in one run.
//
// Process rows: every tool, ours included, runs as a whole process that reads the file and
// writes its result to /dev/null, so start-up, reading and writing count for everyone. Time is
// wall-clock from spawn to exit; peak memory is the child's maximum resident set, taken through
// /usr/bin/time because a child spawned straight from this large process would inherit its
// high-water mark. Our rows carry x_<peer> counters: our throughput divided by the peer's.
// Ours is tovi_devtools_tool, which links only the program's core and reads its input the way
// the peers do (see there).
//
// In-process rows: the functions alone on a whole text already in memory, as the page calls
// them, with freed memory kept in the process. fresh_memory_first_touch shows what writing newly
// allocated memory costs on this machine, which every process that builds a large result pays.
//
// Page rows: the page's own buttons on 10 MB, in a child process, with the time of each step;
// page_shown rows show the page (offscreen) and time the click up to the result's first paint
// and to the end of its layout.
#include "process_figures.h"
#include "ui/pages/devtools_page.h"
#include "utils/base64.h"
#include "utils/digest.h"
#include "utils/json.h"
#include "utils/text_codec.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr size_t json_size = 10'000'000;
constexpr size_t bulk_size = 100'000'000;

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return content;
}

void write_file(const std::string& path, std::string_view content)
{
    std::ofstream file(path, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

// Small deterministic generator, so every run works on the same files.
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
    static const char* const names[] = {
        "\u00c9lodie Martin",  "Jos\u00e9 Garc\u00eda", "Anna Schmidt", "\u674e\u96f7", "Olu Ade",
        "Zo\u00eb \u0141ukasz"};
    static const char* const tags[] = {"alpha", "beta", "gamma", "delta", "release", "hotfix"};
    static const char* const notes[] = {R"(Line one\nLine two with \"quotes\" and a tab\there)",
                                        "Coffee \u2615 and \U0001F600", R"(C:\\path\\to\\file)",
                                        "plain text without anything special in it at all"};
    Lcg random;
    std::string out = "[";
    for (int id = 0; out.size() < size; ++id) {
        if (id > 0)
            out += ", ";
        char numbers[128];
        std::snprintf(
            numbers, sizeof numbers,
            "%.2f, \"age\": %u, \"location\": {\"lat\": %.6f, \"lon\": %.6f}, \"score\": %.17g",
            random.below(10'000'000) / 100.0, 18 + random.below(60),
            random.below(180'000'000) / 1e6 - 90, random.below(360'000'000) / 1e6 - 180,
            random.next() * 1e-14);
        out += "{\"id\": " + std::to_string(id) + ", \"guid\": \"" + std::to_string(random.next()) +
               "-" + std::to_string(random.next()) +
               "\", \"active\": " + (random.below(2) ? "true" : "false") +
               ", \"balance\": " + numbers + ", \"name\": \"" + names[random.below(6)] +
               "\", \"tags\": [\"" + tags[random.below(6)] + "\", \"" + tags[random.below(6)] +
               "\"], \"notes\": \"" + notes[random.below(4)] + "\", \"parent\": null}";
    }
    out += "]";
    return out;
}

// Text in lines, mostly ASCII with some two- and three-byte characters, as people type it.
std::string generate_text(size_t size)
{
    static const char* const words[] = {"lorem",       "ipsum",       "caf\u00e9", "na\u00efve",
                                        "\u20ac42",    "dolor",       "sit",       "amet",
                                        "stra\u00dfe", "\u65e5\u672c"};
    Lcg random;
    std::string out;
    out.reserve(size + 16);
    while (out.size() < size) {
        out += words[random.below(10)];
        out += random.below(12) ? ' ' : '\n';
    }
    // End on a whole character.
    while (!is_valid_utf8(std::string_view(out).substr(0, size)))
        ++size;
    out.resize(size);
    return out;
}

// The generated inputs, written by a child process so that this one never holds them.
struct Files {
    QTemporaryDir folder;
    std::string json = folder.filePath("document.json").toStdString();
    std::string text = folder.filePath("text.txt").toStdString();
    std::string base64 = folder.filePath("text.b64").toStdString();

    Files()
    {
        const pid_t pid = fork();
        if (pid == 0) {
            try {
                write_inputs();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                _exit(1);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("cannot generate the input files");
    }

    void write_inputs() const
    {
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

std::unique_ptr<Files> files;
const std::string tool = TOVI_DEVTOOLS_TOOL;

struct ProcessRun {
    double seconds;
    double peak_mib;
    bool ok;
};

// Runs `command` under /usr/bin/time with its output sent to /dev/null and PYTHONUNBUFFERED
// left out of its environment, and waits for it.
ProcessRun run_process(const std::vector<std::string>& command)
{
    const std::string peak_file = files->folder.filePath("peak").toStdString();
    std::vector<std::string> full{"/usr/bin/time", "-f", "%M", "-o", peak_file};
    full.insert(full.end(), command.begin(), command.end());
    std::vector<char*> arguments;
    for (std::string& argument : full)
        arguments.push_back(argument.data());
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
    const int error =
        posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return {0, 0, false};
    int status = 0;
    waitpid(pid, &status, 0);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    double peak_kib = 0;
    std::ifstream(peak_file) >> peak_kib;
    return {elapsed.count(), peak_kib / 1024, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Throughput of every process row run so far, by name, for the ratios.
std::map<std::string, double> throughput;

// Our throughput divided by that of each peer that has run, as x_<peer> counters.
void report_ratios(benchmark::State& state, double rate, const std::vector<std::string>& peers)
{
    for (const std::string& peer : peers) {
        const auto found = throughput.find(peer);
        if (found != throughput.end())
            state.counters["x_" + peer.substr(peer.find('/') + 1)] = rate / found->second;
    }
}

// One tool in one comparison. The peers of a comparison run before our row, which divides by
// their throughput.
void process_benchmark(benchmark::State& state, const std::string& name,
                       const std::vector<std::string>& command, const std::string& input,
                       const std::vector<std::string>& peers)
{
    struct stat status {};
    stat(input.c_str(), &status);
    const auto bytes = static_cast<double>(status.st_size);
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
        peak = std::max(peak, run.peak_mib);
    }
    const double rate = bytes * static_cast<double>(state.iterations()) / total;
    throughput[name] = rate;
    state.counters["MB_per_s"] = rate / 1e6;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_per_input"] = peak * 1024 * 1024 / bytes;
    report_ratios(state, rate, peers);
}

void register_process(const std::string& name, const std::vector<std::string>& command,
                      const std::string& input, const std::vector<std::string>& peers = {})
{
    benchmark::RegisterBenchmark(
        name.c_str(),
        [=](benchmark::State& state) { process_benchmark(state, name, command, input, peers); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

template <typename Work>
void register_in_process(const std::string& name, const std::string& input,
                         const std::vector<std::string>& peers, Work work)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& state) {
                                     const std::string data = read_file(input);
                                     const auto begin = std::chrono::steady_clock::now();
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(work(data));
                                     const std::chrono::duration<double> elapsed =
                                         std::chrono::steady_clock::now() - begin;
                                     const double rate = static_cast<double>(data.size()) *
                                                         static_cast<double>(state.iterations()) /
                                                         elapsed.count();
                                     state.counters["MB_per_s"] = rate / 1e6;
                                     report_ratios(state, rate, peers);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
}

void BM_fresh_memory_first_touch(benchmark::State& state)
{
    for (auto _ : state) {
        void* block =
            mmap(nullptr, bulk_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            state.SkipWithError("cannot map memory");
            return;
        }
        std::memset(block, 1, bulk_size);
        benchmark::DoNotOptimize(block);
        munmap(block, bulk_size);
    }
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(bulk_size) * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

// Page rows: the page's own action on a whole 10 MB input, in a fresh child process that made
// the application and the page (not shown, so that the input is never laid out) and put the input
// into the box. `total` is processor time from the call to the result in the box; peak memory is
// what the child's resident set grew by during the call. The phases repeat the action's steps one
// by one afterwards, on a box of the same size that is not the page's: reading the box, the work,
// the conversion to QString, inserting into the document, and laying the whole document out.
enum class PageJob { format, encode, decode, md5, sha256 };

struct PageFigures {
    double total = 0, peak_mib = 0;
    double read = 0, work = 0, to_qstring = 0, insert = 0, layout = 0;
    double first_paint = 0, laid_out = 0; // shown page only, from the click
};
// Processor time of this (single-threaded) child: on a machine shared with other work, wall-clock
// time would measure the neighbours.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec time{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    }
};

double seconds_since(double begin)
{
    return Clock::now() - begin;
}
std::string page_input(PageJob job, bool shown)
{
    switch (job) {
    case PageJob::format: {
        std::string json = generate_json(json_size);
        // On screen, a 10 MB single line takes Qt minutes to lay out before any button is
        // pressed; there the document comes with one record per line.
        if (shown)
            for (size_t at = json.find("}, {"); at != std::string::npos; at = json.find("}, {", at))
                json[at + 2] = '\n';
        return json;
    }
    case PageJob::decode: {
        const std::string encoded = encode_base64(generate_text(json_size));
        std::string wrapped;
        for (size_t at = 0; at < encoded.size(); at += 76)
            wrapped.append(encoded, at, 76).append("\n");
        return wrapped;
    }
    default:
        return generate_text(json_size);
    }
}

PageFigures measure_page(PageJob job, bool shown)
{
    int argc = 1;
    char name[] = "bench_devtools";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    DevToolsPage page;
    page.resize(1000, 700);
    page.tabs->setCurrentIndex(job == PageJob::format                          ? 1
                               : job == PageJob::md5 || job == PageJob::sha256 ? 2
                                                                               : 0);
    QTextEdit* box = job == PageJob::format                          ? page.json_io
                     : job == PageJob::md5 || job == PageJob::sha256 ? page.hash_input
                                                                     : page.b64_input;
    page.hash_algo->setCurrentIndex(job == PageJob::sha256 ? 1 : 0);
    box->setPlainText(QString::fromStdString(page_input(job, shown)));
    QTextEdit* output = job == PageJob::encode || job == PageJob::decode ? page.b64_output : box;
    PaintWatch watch;
    if (shown) {
        page.show();
        box->document()->documentLayout()->documentSize(); // the input, laid out before the click
        QCoreApplication::processEvents();
        output->viewport()->installEventFilter(&watch);
    }

    PageFigures figures;
    std::ofstream("/proc/self/clear_refs") << "5"; // restarts the peak resident set
    const double before = status_kib("VmRSS:");
    auto begin = Clock::now();
    switch (job) {
    case PageJob::format:
        page.format_json();
        break;
    case PageJob::encode:
        page.base64_encode();
        break;
    case PageJob::decode:
        page.base64_decode();
        break;
    default:
        page.generate_hash();
    }
    figures.total = seconds_since(begin);
    if (shown && job != PageJob::md5 && job != PageJob::sha256) {
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        figures.first_paint = seconds_since(begin);
        output->document()->documentLayout()->documentSize();
        figures.laid_out = seconds_since(begin);
    }
    figures.peak_mib = (status_kib("VmHWM:") - before) / 1024;
    if (shown)
        return figures;

    // The same steps one by one.
    QTextEdit scratch;
    scratch.setWordWrapMode(QTextOption::WrapAnywhere);
    scratch.resize(box->size());
    box->setPlainText(QString::fromStdString(page_input(job, shown)));
    begin = Clock::now();
    const QByteArray bytes = box->document()->toRawText().toUtf8();
    figures.read = seconds_since(begin);
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    begin = Clock::now();
    std::string result;
    switch (job) {
    case PageJob::format:
        result = print_json(parse_json(view));
        break;
    case PageJob::encode:
        result = encode_base64(view);
        break;
    case PageJob::decode:
        result = *decode_base64_text(view);
        break;
    case PageJob::md5:
        result = md5_hex(view);
        break;
    case PageJob::sha256:
        result = sha256_hex(view);
    }
    figures.work = seconds_since(begin);
    begin = Clock::now();
    const QString text = QString::fromUtf8(result.data(), static_cast<qsizetype>(result.size()));
    figures.to_qstring = seconds_since(begin);
    begin = Clock::now();
    QTextCursor cursor(scratch.document());
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    figures.insert = seconds_since(begin);
    begin = Clock::now();
    scratch.document()->documentLayout()->documentSize();
    figures.layout = seconds_since(begin);
    return figures;
}

void page_benchmark(benchmark::State& state, PageJob job, bool shown)
{
    std::vector<PageFigures> runs;
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("cannot make a pipe");
            return;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(channel[0]);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // The program's own allocator settings, not those of the in-process rows.
            mallopt(M_MMAP_MAX, 65536);
            mallopt(M_TRIM_THRESHOLD, 128 * 1024);
            const PageFigures figures = measure_page(job, shown);
            const bool written = write(channel[1], &figures, sizeof figures) == sizeof figures;
            _exit(written ? 0 : 1);
        }
        close(channel[1]);
        PageFigures figures;
        const bool read_all = read(channel[0], &figures, sizeof figures) == sizeof figures;
        close(channel[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!read_all) {
            state.SkipWithError("the page child failed");
            return;
        }
        state.SetIterationTime(figures.total);
        runs.push_back(figures);
    }
    PageFigures worst;
    for (const PageFigures& run : runs)
        worst.peak_mib = std::max(worst.peak_mib, run.peak_mib);
    const PageFigures& last = runs.back();
    state.counters["peak_MiB"] = worst.peak_mib;
    state.counters["peak_per_input"] = worst.peak_mib * 1024 * 1024 / json_size;
    if (shown) {
        state.counters["first_paint_ms"] = last.first_paint * 1000;
        state.counters["laid_out_ms"] = last.laid_out * 1000;
        return;
    }
    state.counters["read_ms"] = last.read * 1000;
    state.counters["work_ms"] = last.work * 1000;
    state.counters["qstring_ms"] = last.to_qstring * 1000;
    state.counters["insert_ms"] = last.insert * 1000;
    state.counters["layout_ms"] = last.layout * 1000;
}

void register_page(const char* name, PageJob job, bool shown = false)
{
    benchmark::RegisterBenchmark(
        name, [job, shown](benchmark::State& state) { page_benchmark(state, job, shown); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

void register_benchmarks()
{
    const std::string& json = files->json;
    const std::string& text = files->text;
    const std::string& base64 = files->base64;

    register_process("json_format/jq", {"/usr/bin/jq", "--indent", "4", ".", json}, json);
    register_process("json_format/python3",
                     {"/usr/bin/python3", "-m", "json.tool", "--indent", "4", json}, json);
    register_process("json_format/tovi", {tool, "--json", json}, json,
                     {"json_format/jq", "json_format/python3"});

    register_process("base64_encode/base64", {"/usr/bin/base64", "-w", "0", text}, text);
    register_process("base64_encode/tovi", {tool, "--base64-encode", text}, text,
                     {"base64_encode/base64"});
    register_process("base64_decode/base64", {"/usr/bin/base64", "-d", base64}, base64);
    register_process("base64_decode/tovi", {tool, "--base64-decode", base64}, base64,
                     {"base64_decode/base64"});

    register_process("md5/md5sum", {"/usr/bin/md5sum", text}, text);
    register_process("md5/openssl", {"/usr/bin/openssl", "dgst", "-md5", text}, text);
    register_process("md5/tovi", {tool, "--md5", text}, text, {"md5/md5sum", "md5/openssl"});
    register_process("sha256/sha256sum", {"/usr/bin/sha256sum", text}, text);
    register_process("sha256/openssl", {"/usr/bin/openssl", "dgst", "-sha256", text}, text);
    register_process("sha256/tovi", {tool, "--sha256", text}, text,
                     {"sha256/sha256sum", "sha256/openssl"});

    benchmark::RegisterBenchmark("fresh_memory_first_touch", BM_fresh_memory_first_touch)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    const std::vector<std::string> json_peers{"json_format/jq", "json_format/python3"};
    register_in_process("json_parse_in_process", json, json_peers,
                        [](const std::string& data) { return parse_json(data); });
    register_in_process("json_parse_print_in_process", json, json_peers,
                        [](const std::string& data) { return print_json(parse_json(data)); });
    register_in_process("base64_encode_in_process", text, {"base64_encode/base64"},
                        [](const std::string& data) { return encode_base64(data); });
    register_in_process("base64_decode_text_in_process", base64, {"base64_decode/base64"},
                        [](const std::string& data) { return decode_base64_text(data); });
    register_in_process("md5_in_process", text, {"md5/md5sum", "md5/openssl"},
                        [](const std::string& data) { return md5_hex(data); });
    register_in_process("sha256_in_process", text, {"sha256/sha256sum", "sha256/openssl"},
                        [](const std::string& data) { return sha256_hex(data); });

    register_page("page/json_format_10MB", PageJob::format);
    register_page("page/base64_encode_10MB", PageJob::encode);
    register_page("page/base64_decode_10MB", PageJob::decode);
    register_page("page/md5_10MB", PageJob::md5);
    register_page("page/sha256_10MB", PageJob::sha256);
    register_page("page_shown/json_format_10MB", PageJob::format, true);
    register_page("page_shown/base64_encode_10MB", PageJob::encode, true);
    register_page("page_shown/base64_decode_10MB", PageJob::decode, true);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    files = std::make_unique<Files>();
    // Freed memory stays in this process, so the in-process rows time the functions rather
    // than the kernel handing out fresh pages (fresh_memory_first_touch shows that cost).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    files.reset();
    return 0;
}
