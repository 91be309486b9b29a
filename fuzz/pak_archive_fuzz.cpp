// Fuzz target of the game's pack set: a list file, names to look up and a
// pack image, read through CPakArchive and through the file services that use
// the pack set.
//
// Input (the same as the pack reader library's target, so the two share their
// seeds): a 16-bit little-endian length and that many bytes of list file; a
// 16-bit length and that many bytes of names, one a line; the rest is the pack
// image, written as "a.pak" (a list line "a.pak" opens it).
#include "fuzz_support.h"

#include "base/zyr_exception.h"
#include "files/file_services.h"
#include "files/pak_archive.h"

#include <cstdlib>
#include <vector>

namespace {

// Every byte a read reports must be readable.
void touch(const char* bytes, size_t size)
{
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += uint8_t(bytes[i]);
    volatile unsigned keep = sum;
    (void)keep;
}

void lookUp(CPakArchive& packs, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const char* data = nullptr;
        uint32_t size = 0;
        bool held = packs.contains(name.c_str());
        int32_t read = packs.readFile(name.c_str(), data, size);
        if (read == 0) {
            if (!held || !data)
                abort();
            touch(data, size);
        }
        // The file services read the same entries (names that exist on disk,
        // such as the pack itself, come from there).
        char* whole = nullptr;
        int32_t length = 0;
        if (readWholeFile(name.c_str(), whole, &length) == 0)
            touch(whole, size_t(length) + 1);
        delete[] whole;
        getFileSize(name.c_str());
        fileExists(name.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::InputParts input(data, size);
    std::string list = input.part();
    std::vector<std::string> names = fuzz::lines(input.part());
    fuzz::writeFile("list.txt", list);
    fuzz::writeFile("a.pak", input.here(), input.remaining());

    CPakArchive packs;
    try {
        packs.open("list.txt");
    } catch (const ZYR_Exception&) {
        // Packs opened before the failing one stay open and are read below.
    }
    PackSet = &packs;
    clearFileExistsCache();
    lookUp(packs, names);
    PackSet = nullptr;
    clearFileExistsCache();
    return 0;
}
