// Fuzz target of the record files' index/data pairs, read from disk
// (readIdxGrp) and out of a compressed archive (readIdxGrpFromArchive).
//
// Input: a 16-bit little-endian length and that many bytes of index; the rest
// is the data file.  Every entry a pair holds must be readable for its size
// and followed by a 0 byte, and the sizes must add up to the data file.
#include "fuzz_support.h"

#include "base/zyr_exception.h"
#include "files/compressed_file.h"
#include "files/record_files.h"

#include <cstdlib>

namespace {

void check(const IdxGrpPair& pair, size_t dataSize)
{
    size_t total = 0;
    for (int32_t n = 0; n < pair.count; ++n) {
        const uint8_t* entry = pair.entry(n);
        if (!entry || entry[pair.size(n)] != 0)
            abort();
        total += pair.size(n);
    }
    if (pair.count > 0 && total != dataSize)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::watchReach("a pair read from disk");
    fuzz::InputParts input(data, size);
    const std::string index = input.part();
    const std::string records = input.rest();
    fuzz::writeFile("r.idx", index);
    fuzz::writeFile("r.grp", records);

    IdxGrpPair pair;
    try {
        readIdxGrp("r.grp", "r.idx", pair);
        fuzz::reached();
        check(pair, records.size());
    } catch (const ZYR_Exception&) {
    }

    CFileCompress archive;
    archive.addEntry("r.grp", records.data(), uint32_t(records.size()));
    try {
        // The index from the disk file, then from the archive.
        readIdxGrpFromArchive("r.grp", "r.idx", pair, archive);
        check(pair, records.size());
        archive.addEntry("r.idx", index.data(), uint32_t(index.size()));
        readIdxGrpFromArchive("r.grp", "r.idx", pair, archive);
        check(pair, records.size());
    } catch (const ZYR_Exception&) {
    }
    freeIdxGrp(pair);
    return 0;
}
