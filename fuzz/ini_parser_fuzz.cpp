// Fuzz target of the INI parser: the input is the file, read, asked for
// keys, written back (a default written for a missing key) and read again.
#include "fuzz_support.h"

#include "script/ini_parser.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::writeFile("settings.ini", data, size);
    {
        CINIParser ini;
        if (ini.load("settings.ini") != 0)
            return 0;
        for (const std::string& key : std::vector<std::string>(ini.keys))
            ini.getString(key, "", "");
        ini.getInt("FullScreen", 0, "全屏");
    }
    CINIParser again;
    again.load("settings.ini");
    again.modified = false;
    return 0;
}
