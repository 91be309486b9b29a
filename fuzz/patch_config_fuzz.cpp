// Fuzz target of the patch descriptions: the input is a plain description
// file, read as the installed history (a damaged one throws) and as a fetched
// description (read as empty), then walked by the cursor and the
// compatibility chain from every version it holds.  The limits of a
// description are checked on its bytes before the XML library builds a tree:
// a description they let through must make a tree within them, and one
// within them is what the target watches.
#include "fuzz_support.h"
#include "files/player_file_gate.h"
#include "xml_tree_counts.h"

#include "base/zyr_exception.h"
#include "patch/patch_config.h"

#include <cstdlib>
#include <string>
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
    // The game walks from one version; a few dozen here keep a run short on
    // a history of thousands.
    if (versions.size() > 64)
        versions.resize(64);
    versions.push_back("V9.99");
    for (const std::string& version : versions) {
        patches.findPatch(version);
        patches.computeCompatibleVersions(version);
    }
}

// The description's tree, held to the limits the check let it through with.
void checkTree(const std::string& bytes)
{
    pugi::xml_document tree;
    if (!tree.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8))
        return;
    if (!fuzz::treeWithin(tree, kPatchDescriptionLimits))
        abort();
    fuzz::reached();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::watchReach("a description within its limits parsed into its tree");
    // The reader answers within its kind's time budget, or the input is slow.
    const fuzz::InputTimeLimit limit(playerFileBudgetMs(PlayerFileKind::InstalledPatches));
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && xmlLimitFault(bytes, kPatchDescriptionLimits).empty())
        checkTree(bytes);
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
