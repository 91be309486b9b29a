// Fuzz target of the viewer's settings file dorv.ini: the file from the
// input, the keys the viewer reads, then a write of each kind, read back.
// Nothing may crash, and a value written must read back as written.
#include "ini_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string& iniPath()
{
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "viewer-ini-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        static std::string removeAtExit;
        removeAtExit = pattern;
        atexit([] {
            std::error_code ignored;
            fs::remove_all(removeAtExit, ignored);
        });
        return pattern + "/dorv.ini";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = iniPath();
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        abort();
    if (size && fwrite(data, 1, size, file) != size)
        abort();
    fclose(file);

    IniFile ini(path);
    volatile int32_t keep = ini.ReadInteger("Setup", "Language", 1) + ini.ReadInteger("Setup", "StealAttack", 4000) +
                            int32_t(ini.ReadString("Game", "Path", "").size());
    (void)keep;
    if (!ini.WriteInteger("Setup", "Language", 2) || !ini.WriteString("Game", "Path", "/games/mirel"))
        abort();
    IniFile again(path);
    if (again.ReadInteger("Setup", "Language", 1) != 2 || again.ReadString("Game", "Path", "") != "/games/mirel")
        abort();
    return 0;
}
