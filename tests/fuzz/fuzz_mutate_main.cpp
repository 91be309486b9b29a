// The short fuzz run of the test command: a fuzz target (linked into this
// program) fed for a fixed time with its seed corpus and with random
// mutations of it, under the sanitizers of the test build.  No coverage
// guides it (scripts/fuzz does the long, guided runs with libFuzzer); it
// catches what a damaged copy of the game's own files brings out.
//
//   fuzz_mutate_<target> SECONDS FINDINGS SEEDS...
//
// Every file of the SEEDS folders runs once, then mutations of them (bits
// and bytes changed, pieces cut, copied, inserted, two seeds joined) until
// SECONDS have passed.  The mutations follow a fixed random seed
// (MIREL_FUZZ_SEED overrides it), so a run can be repeated.  An input that
// trips a sanitizer, or runs longer than MIREL_FUZZ_TIMEOUT seconds (default
// 20) of the process's processor time or 15 times that on the wall (an input
// that waits for something), is written to FINDINGS/<target>-<kind> and the
// program fails.  Processor time, which a busy machine does not stretch as it
// stretches the time on the wall.
//
// A target that watches where its inputs go (fuzz::watchReach) has each seed
// held to it: a seed named "refused..." must be turned away before the code
// the target exists to test, every other seed must reach it; the program
// names each seed that does not and fails before any mutation runs.
#include "fuzz_support.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Present when the program is built with a sanitizer.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// The longest input a mutation makes.
constexpr size_t kMaxInput = 1 << 20;

std::string findingsStem;
// The input being run, for the death callback and the timer.
const std::string* currentInput = nullptr;

// Writes the input being run as a finding; async-signal-safe (the timer).
void writeFinding(const char* kind)
{
    if (!currentInput)
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s-%s", findingsStem.c_str(), kind);
    FILE* file = fopen(path, "wb");
    if (file) {
        fwrite(currentInput->data(), 1, currentInput->size(), file);
        fclose(file);
    }
    fprintf(stderr, "fuzz_mutate: the input is kept as %s\n", path);
}

void onDeath()
{
    writeFinding("crash");
}

// A target's own check that fails calls abort(), which the sanitizers do not
// see: the input is kept all the same, then the abort goes on.
void onAbort(int)
{
    writeFinding("crash");
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
}

void onAlarm(int)
{
    static const char message[] = "fuzz_mutate: an input ran past its time limit\n";
    if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
    }
    writeFinding("timeout");
    _exit(3);
}

// Seconds on the monotonic clock (<chrono> does not compile with the game's
// GBK execution character set).
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Mutator {
public:
    Mutator(const std::vector<std::string>& seeds, uint32_t seed) : seeds_(seeds), random_(seed) {}

    // A seed changed by one to four random edits.
    std::string next()
    {
        std::string input = seeds_[below(seeds_.size())];
        const size_t edits = 1 + below(4);
        for (size_t i = 0; i < edits; ++i)
            edit(input);
        if (input.size() > kMaxInput)
            input.resize(kMaxInput);
        return input;
    }

private:
    size_t below(size_t n) { return n == 0 ? 0 : size_t(random_() % n); }

    // A byte that readers look at: small counts, edges of signed and
    // unsigned ranges, or any.
    char interestingByte()
    {
        static const uint8_t bytes[] = {0, 1, 2, 7, 0x0A, 0x20, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
        return below(2) ? char(bytes[below(sizeof bytes)]) : char(random_());
    }

    void edit(std::string& input)
    {
        const size_t size = input.size();
        switch (below(9)) {
        case 0: // flip a bit
            if (size)
                input[below(size)] ^= char(1u << below(8));
            break;
        case 1: // set a byte
            if (size)
                input[below(size)] = interestingByte();
            break;
        case 2: { // set a 32-bit little-endian number (sizes, counts, offsets)
            if (size < 4)
                break;
            static const uint32_t numbers[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
            uint32_t value = below(2) ? numbers[below(std::size(numbers))] : uint32_t(random_());
            const size_t at = below(size - 3);
            for (int i = 0; i < 4; ++i)
                input[at + i] = char(value >> (8 * i));
            break;
        }
        case 3: // insert bytes
            input.insert(below(size + 1), std::string(1 + below(8), interestingByte()));
            break;
        case 4: // erase a piece
            if (size)
                input.erase(below(size), 1 + below(std::min<size_t>(size, 64)));
            break;
        case 5: // cut the end
            input.resize(below(size + 1));
            break;
        case 6: { // copy a piece elsewhere
            if (!size)
                break;
            const size_t from = below(size);
            const std::string piece = input.substr(from, 1 + below(std::min<size_t>(size - from, 256)));
            input.insert(below(size + 1), piece);
            break;
        }
        case 7: { // repeat a piece many times (deep nesting, long runs)
            if (!size)
                break;
            const size_t from = below(size);
            const std::string piece = input.substr(from, 1 + below(std::min<size_t>(size - from, 8)));
            std::string repeated;
            for (size_t i = 0, times = 1 + below(2000); i < times; ++i)
                repeated += piece;
            input.insert(from, repeated);
            break;
        }
        default: { // join with the end of another seed
            const std::string& other = seeds_[below(seeds_.size())];
            input = input.substr(0, below(size + 1)) + other.substr(below(other.size() + 1));
            break;
        }
        }
    }

    const std::vector<std::string>& seeds_;
    std::mt19937 random_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s SECONDS FINDINGS SEEDS...\n", argv[0]);
        return 2;
    }
    const double seconds = atof(argv[1]);
    const std::string name = fs::path(argv[0]).filename().string();
    fs::create_directories(argv[2]);
    findingsStem = (fs::path(argv[2]) / name).string();

    std::vector<std::string> seeds;
    std::vector<fs::path> seedFiles;
    for (int i = 3; i < argc; ++i) {
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i]))
            for (const fs::directory_entry& entry : fs::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            seeds.push_back(readFile(file));
            seedFiles.push_back(file);
        }
    }
    if (seeds.empty()) {
        fprintf(stderr, "%s: no seed in the folders given\n", name.c_str());
        return 2;
    }

    uint32_t seed = 0;
    for (char c : name)
        seed = seed * 31 + uint8_t(c);
    if (const char* chosen = getenv("MIREL_FUZZ_SEED"))
        seed = uint32_t(strtoul(chosen, nullptr, 10));
    const char* limit = getenv("MIREL_FUZZ_TIMEOUT");
    const unsigned timeout = limit ? unsigned(atoi(limit)) : 20;

    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(onDeath);
    signal(SIGPROF, onAlarm);
    signal(SIGALRM, onAlarm);
    signal(SIGABRT, onAbort);
    auto runOne = [&](const std::string& input) {
        currentInput = &input;
        itimerval limit = {};
        limit.it_value.tv_sec = timeout;
        setitimer(ITIMER_PROF, &limit, nullptr);
        alarm(timeout * 15);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        alarm(0);
        limit.it_value.tv_sec = 0;
        setitimer(ITIMER_PROF, &limit, nullptr);
        currentInput = nullptr;
    };

    const double start = now();
    bool strayed = false;
    for (size_t k = 0; k < seeds.size(); ++k) {
        fuzz::takeReached();
        runOne(seeds[k]);
        const bool got = fuzz::takeReached();
        const std::string& watched = fuzz::watchedCode();
        if (watched.empty())
            continue;
        const bool refusal = seedFiles[k].filename().string().rfind("refused", 0) == 0;
        if (got == refusal) {
            fprintf(stderr, "%s: the seed %s %s %s\n", name.c_str(), seedFiles[k].c_str(),
                    refusal ? "is not refused: it reaches" : "does not reach", watched.c_str());
            strayed = true;
        }
    }
    if (strayed)
        return 1;
    Mutator mutator(seeds, seed);
    uint64_t runs = seeds.size();
    while (now() - start < seconds) {
        const std::string input = mutator.next();
        runOne(input);
        ++runs;
    }
    const double spent = now() - start;
    fprintf(stderr, "%s: %zu seeds, %llu runs in %.1f s (%.0f/s), random seed %u\n", name.c_str(), seeds.size(),
            (unsigned long long)runs, spent, double(runs) / spent, seed);
    return 0;
}
