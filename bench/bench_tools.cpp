// The pack tool of the console tools (tool a) on a folder of 2,000 files of
// about 100 MB, against copying the same files one by one in the same run.
#include "base/log.h"
#include "devtools/developer_tools.h"
#include "files/file_services.h"

#include "bench_timing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr size_t kFileSize = 50 * 1024; // 2,000 x 50 KiB: about 100 MB

// The generated folder, made once in the temporary folder and removed at exit.
class ModFolder {
public:
    ModFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "mirel-bench-tools-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        root_ = pattern;
        std::mt19937 random(20121125);
        std::string bytes(kFileSize, '\0');
        for (int i = 0; i < kFiles; ++i) {
            for (char& byte : bytes)
                byte = char(random() >> 24);
            const fs::path path = fs::path(root_) / "mirel/data" / ("d" + std::to_string(i % 40)) /
                                  ("f" + std::to_string(i) + ".bin");
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            paths_.push_back(path);
        }
        std::ofstream(fs::path(root_) / "mirel/mirel_pak_list.txt") << "mirel/data\n";
    }
    ~ModFolder()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    const std::string& root() const { return root_; }
    const std::vector<fs::path>& files() const { return paths_; }

private:
    std::string root_;
    std::vector<fs::path> paths_;
};

ModFolder& modFolder()
{
    static ModFolder folder;
    return folder;
}

// Copies every file into a second folder, one by one.
void copyFiles(const ModFolder& folder)
{
    const fs::path from = fs::path(folder.root()) / "mirel/data";
    const fs::path to = fs::path(folder.root()) / "copy";
    for (const fs::path& file : folder.files()) {
        const fs::path target = to / fs::relative(file, from);
        fs::create_directories(target.parent_path());
        fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    }
}

void BM_ToolPackAgainstCopy(benchmark::State& state)
{
    ModFolder& folder = modFolder();
    const fs::path previous = fs::current_path();
    fs::current_path(folder.root());
    logToFile = true; // no log file is open: the tool's lines go nowhere
    clearFileExistsCache();
    const double copy = fastestNanoseconds(3, [&] { copyFiles(folder); }, 1);
    double fastest = 1e18;
    for (auto _ : state) {
        const double start = nowNanoseconds();
        if (!buildModPack())
            state.SkipWithError("the pack was not written");
        fastest = std::min(fastest, nowNanoseconds() - start);
    }
    logToFile = false;
    fs::current_path(previous);
    state.counters["pack_best_ms"] = fastest / 1e6;
    state.counters["copy_best_ms"] = copy / 1e6;
    state.counters["x_copy"] = fastest / copy;
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}
BENCHMARK(BM_ToolPackAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
