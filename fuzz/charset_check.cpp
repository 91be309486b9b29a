// The fuzz build stores the game's literals as GBK bytes, as the game does:
// a few literals of the engine and of this file against their bytes.  Exits
// with 1 and names the first that differs.
#include "files/compressed_file.h"
#include "files/xml_config.h"

#include <cstdio>
#include <cstring>

int main()
{
    const struct {
        const char* what;
        const char* text;
        const char* bytes;
    } cases[] = {
        {"a message", "游戏关键数据缺失", "\xD3\xCE\xCF\xB7\xB9\xD8\xBC\xFC\xCA\xFD\xBE\xDD\xC8\xB1\xCA\xA7"},
        {"the story brackets", "〈「『【】』」〉", "\xA1\xB4\xA1\xB8\xA1\xBA\xA1\xBE\xA1\xBF\xA1\xBB\xA1\xB9\xA1\xB5"},
        {"full-width signs", "＄（）　", "\xA1\xE7\xA3\xA8\xA3\xA9\xA1\xA1"},
        {"the settings root", CXMLConfig::kRootName, "\xE7\xAD\xC4\xDE\xC2\xBC\xC5\xE4\xD6\xC3"},
        {"the container magic", compressedFileMagic, "Brevalund\xD1\xB9\xCB\xF5\xCE\xC4\xB5\xB5"},
    };
    for (const auto& c : cases) {
        if (std::strcmp(c.text, c.bytes) != 0) {
            std::fprintf(stderr, "fuzz_charset_check: %s is not stored as its GBK bytes\n", c.what);
            return 1;
        }
    }
    std::puts("fuzz_charset_check: the literals are GBK");
    return 0;
}
