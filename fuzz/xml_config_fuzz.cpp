// Fuzz target of the XML settings store: the input is "config.xml", read as
// a writable store (a damaged file is set aside) and as the read-only store of
// a compressed document, then asked for keys and saved.  The store's limits
// are checked on the bytes before the XML library builds its tree: a document
// they let through must make a tree within them (the check counts never less
// than the library builds), and one within them is what the target watches.
//
// Input: one byte of choices (bit 0: read the rest as the compressed store),
// then the file.
#include "fuzz_support.h"
#include "xml_tree_counts.h"

#include "files/player_file_gate.h"
#include "files/compressed_file.h"
#include "files/xml_config.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Keys of the game and a few that a damaged file may hold in other forms.
const char* const kKeys[] = {"OpenGL", "FirstTimeRun", "Audio", "RefreshRate", "Color1", "a", ""};

void askKeys(CXMLConfig& store)
{
    for (const char* key : kKeys) {
        store.hasKey(key);
        store.getInt(key, 7, "comment");
        store.getString(key, "default", "");
    }
    store.setString("OpenGL", "1", "设置");
}

// The document the store reads, as bytes: the file, or the compressed
// document's content.  False when the container itself is refused.
bool documentBytes(bool compressed, std::string& bytes)
{
    if (!compressed)
        return fuzz::readFile("config.xml", bytes);
    char* buffer = nullptr;
    PlayerFileRead pass(PlayerFileKind::UserSettings); // what the game wrote, read back
    const int32_t length = readCompressedDocument("config.xml", buffer, kSettingsStoreLimits.bytes);
    if (length >= 0)
        bytes.assign(buffer, size_t(length));
    deleteBuffer(buffer);
    return length >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::watchReach("a store within its limits parsed into its tree");
    // The reader answers within its kind's time budget, or the input is slow.
    const fuzz::InputTimeLimit limit(playerFileBudgetMs(PlayerFileKind::UserSettings));
    fuzz::InputParts input(data, size);
    const bool compressed = input.byte() & 1;
    remove("config.xml.bad");
    fuzz::writeFile("config.xml", input.here(), input.remaining());

    // What the store will read, held to what the check lets through.
    std::string bytes;
    if (documentBytes(compressed, bytes) && !bytes.empty() && xmlLimitFault(bytes, kSettingsStoreLimits).empty()) {
        pugi::xml_document tree;
        if (tree.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8)) {
            if (!fuzz::treeWithin(tree, kSettingsStoreLimits))
                abort();
            fuzz::reached();
        }
    }

    CXMLConfig store("config.xml", compressed, compressed);
    askKeys(store);
    store.trySave();
    // What was saved reads back.
    if (!compressed) {
        CXMLConfig again("config.xml", false, true);
        askKeys(again);
    }
    return 0;
}
