// Fuzz target of the patch descriptions: the input is a plain description
// file, read as the installed history (a damaged one throws) and as a fetched
// description (read as empty), then walked by the cursor and the
// compatibility chain from every version it holds.
#include "fuzz_support.h"

#include "base/zyr_exception.h"
#include "patch/patch_config.h"

#include <vector>

namespace {

void walk(CPatchConfig& patches)
{
    std::vector<std::string> versions;
    for (PatchInfo patch = patches.firstPatch(); !patch.isEmpty(); patch = patches.nextPatch()) {
        versions.push_back(patch.version);
        if (versions.size() > patches.patchList().size())
            abort(); // the cursor must stop at the end
    }
    versions.push_back("V9.99");
    for (const std::string& version : versions) {
        patches.findPatch(version);
        patches.computeCompatibleVersions(version);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::writeFile("patch.xml", data, size);
    try {
        CPatchConfig installed("patch.xml", false, false, CPatchConfig::Source::Installed);
        walk(installed);
    } catch (const ZYR_Exception&) {
    }
    fuzz::writeFile("patch.xml", data, size);
    {
        CPatchConfig fetched("patch.xml", false, false, CPatchConfig::Source::Fetched);
        walk(fetched);
    }
    return 0;
}
