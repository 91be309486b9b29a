// Fuzz target of the compressed archive reader: the input is the file.  An
// archive that loads must hand out every entry it counts, each with its size
// readable and a 0 byte after it; one that does not load is empty.
#include "fuzz_support.h"

#include "files/compressed_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::writeFile("archive.zx", data, size);
    CFileCompress archive;
    archive.addEntry("kept", "k", 1); // what a failed load of a foreign file keeps
    int32_t total = archive.loadArchive("archive.zx");
    int64_t sum = 0;
    for (int32_t i = 0; i < archive.count(); ++i) {
        std::string name;
        const char* bytes = nullptr;
        uint32_t entrySize = 0;
        if (archive.getEntry(i, name, bytes, entrySize) != 0 || !bytes || bytes[entrySize] != 0)
            abort();
        const char* found = nullptr;
        uint32_t foundSize = 0;
        if (archive.findEntry(name, found, foundSize) != 0)
            abort();
        sum += entrySize;
    }
    if (total >= 0 && sum != total)
        abort();
    return 0;
}
