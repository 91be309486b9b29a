// Fuzz target of the XML settings store: the input is "config.xml", read as
// a writable store (a damaged file is set aside) and as the read-only store of
// a compressed document, then asked for keys and saved.
//
// Input: one byte of choices (bit 0: read the rest as the compressed store),
// then the file.
#include "fuzz_support.h"

#include "files/xml_config.h"

#include <cstdio>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::InputParts input(data, size);
    const bool compressed = input.byte() & 1;
    remove("config.xml.bad");
    fuzz::writeFile("config.xml", input.here(), input.remaining());
    CXMLConfig store("config.xml", compressed, compressed);
    askKeys(store);
    // Saving indents every level by a tab: a file nested thousands of levels
    // deep saves to a square of its size, so only smaller files are saved here.
    if (input.remaining() > 16384)
        store.setReadOnly(true);
    store.trySave();
    // What was saved reads back.
    if (!compressed) {
        CXMLConfig again("config.xml", false, true);
        askKeys(again);
    }
    return 0;
}
