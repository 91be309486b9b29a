// Fuzz target of what the developer console tools read besides the game's
// files: the typed input (words, numbers, UTF-8 text turned into GBK), the
// script texts that the constant renaming goes through, and the two XML
// sources that the patch documents tool converts.
//
// Input: a 16-bit little-endian length and that many bytes of typed input,
// one byte of choices, a part that is the patch history source
// "mirel/gamepatch.xml"; the rest is a script text and, when the choice asks
// for it, also the settings source "mirel/gamec.xml".  The first two words
// typed are the old and the new constant name.
#include "fuzz_support.h"

#include "files/player_file_gate.h"
#include "base/zyr_exception.h"
#include "devtools/constant_rename.h"
#include "devtools/tool_input.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "patch/patch_documents.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Reads the typed input as the menus and prompts do: words, numbers and
// single characters, in the order the choice bits give.  Returns the first
// two words that convert to GBK.
std::pair<std::string, std::string> readTyped(const std::string& typed, uint8_t choices)
{
    std::pair<std::string, std::string> names;
    FILE* stream = fmemopen(const_cast<char*>(typed.data()), typed.size(), "rb");
    if (typed.empty() || !stream)
        return names;
    ToolInput input(stream);
    int found = 0;
    // Each read takes at least one byte, so this ends with the input.
    for (int step = 0; !input.ended() && step <= int(typed.size()); ++step) {
        std::string word, gbk;
        int number = 0;
        switch ((choices >> (step % 4 * 2)) & 3) {
        case 0:
            if (input.word(word) && consoleTextToGbk(word, gbk)) {
                // GBK is never longer than the UTF-8 it came from.
                if (gbk.size() > word.size())
                    abort();
                if (found == 0)
                    names.first = gbk;
                else if (found == 1)
                    names.second = gbk;
                ++found;
            }
            break;
        case 1:
            input.number(number);
            break;
        case 2:
            input.nextNonSpace();
            break;
        default:
            input.next();
            break;
        }
    }
    fclose(stream);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::watchReach("the patch documents converted");
    fuzz::InputParts input(data, size);
    const std::string typed = input.part();
    const uint8_t choices = input.byte();
    const std::string history = input.part();
    const std::string script = input.rest();

    const auto [oldName, newName] = readTyped(typed, choices);
    int places = 0;
    const std::string renamed = renameConstantInText(script, oldName, newName, places);
    // Only references "@name" are touched, and each at most once.
    size_t marks = 0;
    for (char c : script)
        marks += c == '@';
    if (size_t(places) > marks || (places == 0 && renamed != script))
        abort();
    if (oldName == newName && renamed != script)
        abort();

    mkdir("mirel", 0755);
    fuzz::writeFile("mirel/gamepatch.xml", history);
    if (choices & 1)
        fuzz::writeFile("mirel/gamec.xml", script);
    else
        fuzz::writeFile("mirel/gamec.xml", "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录配置>\n</绛霓录配置>\n");
    bool built = false;
    try {
        built = buildPatchDocuments();
    } catch (const ZYR_Exception&) {
    }
    if (built)
        fuzz::reached();
    // What was converted holds the source's bytes.
    if (built && !history.empty()) {
        char* converted = nullptr;
        PlayerFileRead pass(PlayerFileKind::InstalledPatches); // what the tool wrote, read back
        const int32_t length = readCompressedDocument("gamepatch.zml", converted);
        if (length < 0 || std::string(converted, size_t(length)) != history)
            abort();
        deleteBuffer(converted);
    }
    remove("gamepatch.zml");
    remove("gamec.zml");
    return 0;
}
