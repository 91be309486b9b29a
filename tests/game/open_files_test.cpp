// Every file the running game keeps open is closed on exec, so that the
// programs it starts (the desktop's opener, the updater) never inherit one.
#include "base/log.h"
#include "files/pak_archive.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/audio.h"
#include "platform/sdl_platform.h"

#include "support/pak_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// A short PCM WAV at the mixer's format (22050 Hz, 16-bit, stereo).
std::string shortWav()
{
    const uint32_t dataSize = 22050 * 4 / 10;
    std::string wav = "RIFF";
    auto put = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav += char(value >> (8 * i));
    };
    put(36 + dataSize, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(22050, 4);
    put(22050 * 4, 4);
    put(4, 2);
    put(16, 2);
    wav += "data";
    put(dataSize, 4);
    for (uint32_t i = 0; i < dataSize / 2; ++i)
        put(i % 50 < 25 ? 0x2000 : 0xE000, 2);
    return wav;
}

// The files below `folder` open in this process, each with whether it is
// closed on exec.
std::map<std::string, bool> openFilesBelow(const std::string& folder)
{
    std::map<std::string, bool> files;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.rfind(folder + "/", 0) != 0)
            continue;
        int fd = std::atoi(entry.path().filename().c_str());
        int flags = fcntl(fd, F_GETFD);
        files[target.substr(folder.size() + 1)] = flags >= 0 && (flags & FD_CLOEXEC) != 0;
    }
    return files;
}

} // namespace

TEST(OpenFiles, EveryFileTheGameKeepsOpenIsClosedOnExec)
{
    TempDir dir;
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
    const std::string folder = resolved;
    ScopedChdir inDir(folder);
    resetSettingsGlobals();

    ASSERT_TRUE(buildTestPak(dir.file("stage"), dir.file("pak/data.pak"), {{"a.txt", "A"}}));
    dir.write("pak/pak.txt", "pak/data.pak\n");
    dir.write("music/1.mp3", shortWav());
    std::filesystem::create_directories(dir.file("resource"));
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", dir.file("resource/font.ttf"));

    PackSet = new CPakArchive("pak/pak.txt");
    logToFile = true;
    openLogFile();
    Audio = 1;
    OpenGL = 0;
    initPlatform();
    std::unique_ptr<CGraphInterface> surface(createSurface(8, 8, 0));
    surface->setChineseFont("resource/font.ttf", 20);
    EXPECT_EQ(playMusicFile("music/1.mp3"), 0);

    const std::map<std::string, bool> open = openFilesBelow(folder);
    // Fonts are read whole into memory and closed at once, so only the packs,
    // the log and the music stay open.
    const std::map<std::string, bool> expected = {
        {"pak/data.pak", true}, {"output.log", true}, {"music/1.mp3", true}};
    EXPECT_EQ(open, expected);

    stopMusic();
    surface.reset();
    closePlatform();
    closeLogFile();
    logToFile = false;
    delete PackSet;
    PackSet = nullptr;
    resetSettingsGlobals();
}
