#include "support/pak_builder.h"

#include "files/pak_archive.h"
#include "files/file_services.h"

#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

bool buildTestPak(const std::string& stagingFolder, const std::string& pakPath, const PakContents& files)
{
    fs::path pak = fs::absolute(pakPath);
    fs::create_directories(stagingFolder);
    fs::create_directories(pak.parent_path());
    std::string list;
    for (const auto& [path, bytes] : files) {
        fs::path target = fs::path(stagingFolder) / path;
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        list += path + "\n";
    }
    std::ofstream(fs::path(stagingFolder) / "pack.lst", std::ios::binary) << list;
    ScopedChdir inStage(stagingFolder);
    clearFileExistsCache(); // the writer tests the listed paths with fileExists
    // The staged files are the test's, whatever their names (a pack may hold
    // a name of the player's files).
    HarnessReads harness;
    return CPakArchive::buildPakFile("pack.lst", pak.string().c_str());
}
