// Fuzz target of the viewer's settings file dorv.ini: the file from the
// input, the keys the viewer reads, then a write of each kind, read back.
// Nothing may crash, and a value written must read back as written.
#include "ini_file.h"

#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz::workFolder() + "/dorv.ini";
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
