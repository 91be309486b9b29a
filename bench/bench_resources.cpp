// The start-up load of the resource files from a data folder of the size a
// finished game ships: 1,000 roles, 968 items, 1,000 arts, 200 scenes (their
// counts reach the load through "resource/Ranger.idx"), 10,000 pictures over
// the four picture sets, 5,000 talk texts, 2,000 event scripts, 300 battles and
// 100 battle-field maps.  The folder is written once with the engine's own
// writers into a temporary folder.
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "base/text_encoding.h"
#include "world/records/game_data.h"
#include "files/record_files.h"
#include "files/save_format.h"
#include "world/records/resource_loader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Copies the vector's memory unchanged, so the offsets are stored in the byte order of the machine
// that runs the benchmark. An empty vector gives an empty string.
std::string int32Bytes(const std::vector<int32_t>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    writeFileFromBuffer(path.c_str(), bytes.data(), uint32_t(bytes.size()));
}

// Index (end offsets) and data of a pair.
std::pair<std::string, std::string> pairBytes(const std::vector<std::string>& entries)
{
    // Each offset is the total size after its entry was appended, so an entry starts where the one
    // before it ended and entry 0 starts at 0. Entries of 3 and 5 bytes give the offsets 3 and 8.
    std::string data;
    std::vector<int32_t> ends;
    for (const std::string& entry : entries) {
        data += entry;
        ends.push_back(int32_t(data.size()));
    }
    return {int32Bytes(ends), data};
}

void writePair(const std::string& data, const std::string& index, const std::vector<std::string>& entries)
{
    // pairBytes returns the index first, while this function takes the data path first; swapping
    // either order would write the offsets into the data file.
    const auto [indexBytes, dataBytes] = pairBytes(entries);
    writeFile(index, indexBytes);
    writeFile(data, dataBytes);
}

// A run-length picture of w x h: a header and rows of two runs each.
std::string picture(int n)
{
    // Widths run from 24 to 71 and heights from 16 to 95, so each fits the single header byte set
    // below and the other six stay zero. Picture 4000 is 40 x 16.
    const int width = 24 + n % 48;
    const int height = 16 + n % 80;
    std::string bytes(8, '\0');
    bytes[0] = char(width);
    bytes[2] = char(height);
    for (int row = 0; row < height; ++row) {
        // Rounded down, so an odd width leaves one column over, which the second run's skip
        // covers. Width 25 gives runs of 12 and a skip of 1: 12 + 1 + 12 = 25. The row's byte
        // count is then 2 * 12 + 4 = 28; the widest picture needs 74, which still fits one byte.
        const int half = width / 2;
        bytes += char(2 * half + 4); // the row's bytes: two runs of skip, count, indexes
        for (int run = 0; run < 2; ++run) {
            // The first run starts at the left edge; the second skips 0 columns for an even width
            // and 1 for an odd one.
            bytes += char(run == 0 ? 0 : width - 2 * half);
            bytes += char(half);
            for (int x = 0; x < half; ++x)
                bytes += char((n + row + x) & 0xFF);
        }
    }
    return bytes;
}

// Builds a text as it is stored: phrases joined, converted to traditional Big5, terminated and
// then inverted byte by byte. The converters must be open before the call, which makeFolder and
// the decoding benchmark see to.
std::string talkText(int n)
{
    static const char* const phrases[] = {"江湖险恶，", "少侠请留步。", "此去华山路途遥远，", "多谢相助！",
                                          "Hello 朋友，"};
    std::string gbk;
    // Gives 2 to 8 phrases. Text 9 gets four, starting at phrase 4 and wrapping round to 0, 1 and
    // 2.
    for (int i = 0; i < 2 + n % 7; ++i)
        gbk += phrases[(n + i) % 5];
    std::vector<char> big5(gbk.size() * 2 + 1);
    gbkToTraditionalBig5(gbk.c_str(), big5.data(), big5.size());
    // Stops at the converter's terminator and so drops the unused tail of the buffer. The
    // terminator is then added back by hand, because it has to be inverted and stored with the
    // text.
    std::string stored(big5.data());
    stored += '\0';
    for (char& byte : stored)
        byte = char(~byte);
    return stored;
}

// The folder lives for the whole run and is removed at exit.
struct BenchFolder {
    std::string root;
    ~BenchFolder()
    {
        // With an error code a failed removal does not throw, and an exception leaving this
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

std::string makeFolder()
{
    std::string root = (fs::temp_directory_path() / "mirel-bench-XXXXXX").string();
    // mkdtemp replaces the X's inside root itself, so paths built from root must come after this
    // call.
    if (!mkdtemp(root.data()))
        abort();
    const std::string r = root + "/resource/";
    fs::create_directories(r);
    openChineseConverters();

    std::vector<std::string> talk, events;
    for (int n = 0; n < 5000; ++n)
        talk.push_back(talkText(n));
    // Scripts are 80 to 878 bytes long, an even number each time, and script n is filled with the
    // low byte of n.
    for (int n = 0; n < 2000; ++n)
        events.push_back(std::string(size_t(40 + n % 400) * 2, char(n)));
    const auto [talkIndex, talkData] = pairBytes(talk);
    const auto [eventIndex, eventData] = pairBytes(events);
    CFileCompress talkArchive;
    // Sizes are passed explicitly because the data may hold zero bytes: script 0 is 80 of them.
    talkArchive.addEntry("resource/talk.grp", talkData.data(), uint32_t(talkData.size()));
    talkArchive.addEntry("resource/talk.idx", talkIndex.data(), uint32_t(talkIndex.size()));
    talkArchive.addEntry("resource/Kdef.grp", eventData.data(), uint32_t(eventData.size()));
    talkArchive.addEntry("resource/Kdef.idx", eventIndex.data(), uint32_t(eventIndex.size()));
    talkArchive.saveArchive((r + "td.zx").c_str(), true, true);

    // 10,000 pictures: 4,000 world-map, 4,000 scene, 1,500 battle, 500 effect.
    const std::pair<const char*, const char*> sets[] = {
        {"mmap.grp", "mmap.idx"}, {"smp", "sdx"}, {"wmp", "wdx"}, {"Eft.grp", "Eft.idx"}};
    // Matched with sets by position, so both arrays must keep the same order and length.
    const int counts[] = {4000, 4000, 1500, 500};
    // Runs on across the sets, so the scene pictures begin at number 4000 and do not restart the
    // world map's sequence.
    int number = 0;
    for (int set = 0; set < 4; ++set) {
        std::vector<std::string> pictures;
        for (int n = 0; n < counts[set]; ++n)
            pictures.push_back(picture(number++));
        writePair(r + sets[set].first, r + sets[set].second, pictures);
    }
    writePair(r + "warfld.grp", r + "warfld.idx",
              std::vector<std::string>(100, std::string(2 * 64 * 64 * 2, '\x02')));

    // 256 entries of three bytes, with values kept within 0 to 63.
    std::string palette(768, '\0');
    for (int i = 0; i < 768; ++i)
        palette[size_t(i)] = char(i % 64);
    writeFile(r + "Mmap.col", palette);
    // Two bytes per map cell; the cast comes first so that the product is computed as size_t.
    const std::string layer(size_t(kWorldMapSize) * kWorldMapSize * 2, '\x04');
    for (const char* name : {"Earth.002", "Surface.002", "Building.002", "Buildx.002", "Buildy.002"})
        writeFile(r + name, layer);
    writeFile(r + "War.sta", std::string(300 * sizeof(BattleRecord), '\x01'));

    // 300 values make the 600 bytes of list/leave.bin: 1 to 120, then 180 zeros.
    std::vector<int16_t> companions(300);
    for (int i = 0; i < 120; ++i)
        companions[size_t(i)] = int16_t(i + 1);
    const auto bytes = [](const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); };
    const std::pair<const char*, std::string> lists[] = {
        {"list/leave.bin", bytes(companions.data(), 600)},
        {"list/effect.bin", std::string(600, '\x01')},
        {"list/levelup.bin", std::string(416, '\x02')},
        {"list/match.bin", std::string(500 * 6, '\x03')},
        {"list/Match2.bin", std::string(500 * 6, '\x04')},
        {"list/suit.bin", std::string(120 * sizeof(SuitRecord), '\x00')},
        {"list/Comprehend.bin", std::string(500 * 8, '\x05')},
        {"list/match3.bin", std::string(300 * 34, '\x06')},
    };
    CFileCompress listArchive;
    for (const auto& [name, content] : lists)
        listArchive.addEntry(name, content.data(), uint32_t(content.size()));
    listArchive.saveArchive((r + "lists.z").c_str(), true, true);
    writeFile(r + "neweft.idx", std::string(608, '\x07'));
    writeFile(r + "neweft.bin", std::string(30016, '\x08'));

    // The counts are passed in the order roles, items, scenes, arts, shops. They must agree with
    // what the load is meant to allocate, since it takes its table sizes from this file.
    const std::vector<uint8_t> index = encodeRecordSections(1000, 968, 200, 1000, 200);
    writeFile(r + "Ranger.idx", std::string(index.begin(), index.end()));
    // Returns the parent of "resource", because the benchmark makes it the current folder and the
    // file names start with "resource/".
    return root;
}

void BM_LoadResourceFiles(benchmark::State& state)
{
    // Built on the first call only. The library may call this function several times to settle the
    // iteration count, and the folder is then reused, outside the timed loop.
    static const BenchFolder folder{makeFolder()};
    const std::string& root = folder.root;
    const std::string previous = fs::current_path().string();
    if (chdir(root.c_str()) != 0)
        abort();
    int64_t bytes = 0;
    // Adds up the sizes on disk, so the reported throughput counts the archives as stored and not
    // their unpacked content.
    for (const fs::directory_entry& entry : fs::directory_iterator(root + "/resource"))
        bytes += int64_t(entry.file_size());
    for (auto _ : state) {
        clearFileExistsCache();
        loadResourceFiles();
        benchmark::DoNotOptimize(gameData.ScenePictures.entries);
        // Releasing is left out of the time, but it has to happen in each pass so that the next
        // load starts from released data.
        state.PauseTiming();
        releaseGameData();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    // Other benchmarks run in the same process and must find the current folder as it was.
    if (chdir(previous.c_str()) != 0)
        abort();
}
BENCHMARK(BM_LoadResourceFiles)->Unit(benchmark::kMillisecond);

// The share of the talk texts: 5,000 texts inverted and converted to GBK, one
// call per text (range 0) or in batches as the load does (range 1).
void BM_DecodeTalkTexts(benchmark::State& state)
{
    openChineseConverters();
    std::vector<std::string> stored;
    for (int n = 0; n < 5000; ++n)
        stored.push_back(talkText(n));
    const auto [index, data] = pairBytes(stored);
    IdxGrpPair texts;
    for (auto _ : state) {
        // Each pass splits the stored bytes anew, so that inverted text is decoded and not the
        // result of the previous pass. The timer is paused so that the split does not count.
        state.PauseTiming();
        splitIdxGrp(reinterpret_cast<const uint8_t*>(index.data()), uint32_t(index.size()),
                    reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), texts, "talk.idx",
                    "talk.grp");
        state.ResumeTiming();
        if (state.range(0) == 0) {
            for (int32_t n = 0; n < texts.count; ++n)
                decodeTalkText(texts.entries[n], texts.sizes[n]);
        } else {
            decodeTalkTexts(texts);
        }
        benchmark::DoNotOptimize(texts.entries);
    }
    freeIdxGrp(texts);
    state.SetItemsProcessed(int64_t(state.iterations()) * 5000);
}
BENCHMARK(BM_DecodeTalkTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
