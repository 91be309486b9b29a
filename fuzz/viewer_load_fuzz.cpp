// Fuzz target of the viewer's loader: a section index, a save's record block
// and the six list files, all from the input, through LoadGameData and
// LoadSave of the current layout with the game's library replaced by one that
// hands out the input's parts.  Nothing may crash or touch memory outside its
// buffers; a load either commits whole tables or changes nothing.
//
// Input: seven parts, each a 16-bit little-endian length and that many bytes
// (fewer when the input ends): "Ranger.idx", then the six lists in the order
// leave.bin, suit.bin, match.bin, match2.bin, match3.bin, Comprehend.bin; the
// rest is the record block.  A list part of length 0xFFFF is a missing list.
#include "game_lib.h"
#include "game_loading.h"
#include "game_tables.h"
#include "text_services.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A 16-bit length and that many bytes (or what is left) off the front; nothing
// for the length 0xFFFF.
std::optional<std::string> takePart(const uint8_t*& data, size_t& size)
{
    if (size < 2) {
        data += size;
        size = 0;
        return std::string();
    }
    size_t length = size_t(data[0]) | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    if (length == 0xFFFF)
        return std::nullopt;
    if (length > size)
        length = size;
    std::string part(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return part;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

struct InputLibrary : GameLib {
    std::map<std::string, std::string> lists;
    std::string block;
    std::string handedOut;

    bool load() override { return true; }
    bool hasListExport() const override { return true; }
    bool hasRecordExport() const override { return true; }
    const uint8_t* LoadListFromZ(const char* name, uint32_t* size) override
    {
        auto found = lists.find(name);
        if (found == lists.end())
            return nullptr;
        handedOut = found->second;
        *size = uint32_t(handedOut.size());
        return reinterpret_cast<const uint8_t*>(handedOut.data());
    }
    const uint8_t* LoadRfromZX(int32_t, uint32_t* size) override
    {
        handedOut = block;
        *size = uint32_t(handedOut.size());
        return reinterpret_cast<const uint8_t*>(handedOut.data());
    }
};

// Messages are dropped: the fuzzer looks for crashes, not texts.
struct QuietSink : MessageSink {
    void showMessage(const WideText&, const WideText&) override {}
};

// Reads every record the tables hold, so that a wrong size shows as a bad read.
unsigned touchTables()
{
    const GameTables& t = gameTables;
    unsigned sum = 0;
    auto touch = [&sum](const auto& table) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(table.data());
        for (size_t i = 0; i < table.size() * sizeof(table[0]); ++i)
            sum += bytes[i];
    };
    touch(t.RoleTable);
    touch(t.ItemTable);
    touch(t.ArtTable);
    touch(t.ShopTable);
    touch(t.TeamList);
    touch(t.LeaveList);
    touch(t.SuitList);
    touch(t.WeaponMatchList);
    touch(t.ArtMatchList);
    touch(t.FormationList);
    touch(t.ComprehendList);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietSink quiet;
    MessageSink* previous = setMessageSink(&quiet);
    const std::string folder = fuzz::workFolder() + "/game";
    fs::create_directories(folder + "/resource");

    const std::optional<std::string> index = takePart(data, size);
    InputLibrary library;
    for (const char* name : {"leave.bin", "suit.bin", "match.bin", "match2.bin", "match3.bin", "Comprehend.bin"}) {
        const std::optional<std::string> list = takePart(data, size);
        if (list)
            library.lists[name] = *list;
    }
    library.block.assign(reinterpret_cast<const char*>(data), size);
    if (!writeFile(folder + "/resource/mirel_save0.zx", "marker") ||
        !writeFile(folder + "/resource/Ranger.idx", index.value_or("")))
        abort();

    gameTables.reset();
    setGameLibFactory([&library](const std::string&) { return std::make_unique<InputLibrary>(library); });
    DetectGameVersion(folder);
    if (LoadGameData() == GameDataResult::Loaded) {
        LoadSave(0);
        LoadSave(12); // outside the slots
    }
    volatile unsigned keep = touchTables();
    (void)keep;
    setGameLibFactory({});
    gameTables.reset();
    setMessageSink(previous);
    return 0;
}
