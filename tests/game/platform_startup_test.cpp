// The platform's steps of the program's start and end, seen from outside: the
// game is run as a child process in a small data folder.
#include "files/xml_config.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A data folder with an empty pack list and a settings file.
void writeDataFolder(const TempDir& dir, int firstTimeRun, int openGl)
{
    writeStartableDataFolder(dir.path(), {{"FirstTimeRun", firstTimeRun}, {"OpenGL", openGl}});
}

// Runs the game until its start-up is complete, then closes it.
GameRun runGame(const TempDir& dir)
{
    return runGameUntil(dir.path());
}

int savedSetting(const TempDir& dir, const char* key)
{
    CXMLConfig config(dir.file("config.xml"), false, true);
    return config.getInt(key, -1, "");
}

} // namespace

TEST(PlatformStartup, FirstRunNoticeShowsOnceWithOpenGl)
{
    TempDir dir;
    writeDataFolder(dir, 1, 1);
    GameRun first = runGame(dir);
    EXPECT_NE(first.output.find(utf8(u8"欢迎 welcome: 感谢您玩玉简绛霓录。")), std::string::npos) << first.output;
    EXPECT_EQ(savedSetting(dir, "FirstTimeRun"), 0);

    GameRun second = runGame(dir);
    EXPECT_EQ(second.output.find(utf8(u8"欢迎 welcome")), std::string::npos) << second.output;
}

TEST(PlatformStartup, NoFirstRunNoticeWithoutOpenGl)
{
    TempDir dir;
    writeDataFolder(dir, 1, 0);
    GameRun run = runGame(dir);
    EXPECT_EQ(run.output.find(utf8(u8"欢迎 welcome")), std::string::npos) << run.output;
    EXPECT_EQ(savedSetting(dir, "FirstTimeRun"), 1);
}

TEST(PlatformStartup, PlatformStartsAndClosesInOrder)
{
    TempDir dir;
    writeDataFolder(dir, 0, 0);
    GameRun run = runGame(dir);
    size_t started = run.output.find("Game started at ");
    size_t ready = run.output.find("Platform init complete.\n");
    size_t released = run.output.find("All file resources released.\n");
    size_t closed = run.output.find("Platform closed.\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(started, std::string::npos) << run.output;
    EXPECT_LT(started, ready);
    EXPECT_LT(ready, released);
    EXPECT_LT(released, closed);
}

TEST(PlatformStartup, AStartFailureIsShownInTheErrorBox)
{
    TempDir dir;
    dir.write("pak/pak.txt", "pak/missing.pak\n");
    GameRun run = runGame(dir);
    EXPECT_NE(run.output.find("Error: Exception caught.\nError number: 4."), std::string::npos) << run.output;
}

TEST(PlatformStartup, ANameFromADamagedPackListIsShownWholeInTheErrorBox)
{
    TempDir dir;
    dir.write("pak/pak.txt", "pak/\xFF\xFEmissing.pak\n");
    GameRun run = runGame(dir);
    EXPECT_NE(run.output.find("Message:\nOpen pak/\\xFF\\xFEmissing.pak error!\n"), std::string::npos) << run.output;
}

// A save or a replay save the game was killed in leaves its temporary file
// beside the slot or the replay; the next start removes such files of the
// save and replay folders, and nothing else.
TEST(PlatformStartup, TheTemporaryFilesOfInterruptedSavesAreRemoved)
{
    TempDir dir;
    writeDataFolder(dir, 0, 0);
    const std::pair<const char*, const char*> stale[] = {
        {"save/mirel_save1.zx.tmp-Ab3dEf", "save"},
        {"save/profile.tmp-123456", "save"},
        {"save/save1.png.tmp-zzzzzz", "save"},
        {"replay/auto20260101_101010.zyrrep.tmp-Qw3rTy", "replay save"},
        {"replay/auto20260101_101010.png.tmp-000000", "replay save"},
    };
    const char* kept[] = {"save/mirel_save1.zx",      "save/notes.tmp-1",          "save/profile.tmp-ABCDEFG",
                          "save/profile.tmp-AB_DEF",  "mirel_save2.zx.tmp-Ab3dEf", "replay/rep1.zyrrep",
                          "replay/sub/a.zyrrep.tmp-Ab3dEf"};
    for (const auto& [name, what] : stale)
        dir.write(name, std::string(4096, 'x'));
    for (const char* name : kept)
        dir.write(name, "kept");
    dir.makeDir("save/folder.tmp-abcdef");
    GameRun run = runGame(dir);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    for (const auto& [name, what] : stale) {
        EXPECT_FALSE(dir.exists(name)) << name;
        EXPECT_NE(run.output.find(std::string("The temporary file ") + name + " of an interrupted " + what +
                                  " is removed.\n"),
                  std::string::npos)
            << run.output;
    }
    for (const char* name : kept)
        EXPECT_EQ(dir.read(name), "kept") << name;
    EXPECT_TRUE(dir.exists("save/folder.tmp-abcdef"));
}

// A machine without a sound device: the game says so once, plays on silent,
// and leaves the sound setting for the next run.
TEST(PlatformStartup, WithoutASoundDeviceTheGameStartsSilentAndKeepsTheAudioSetting)
{
    TempDir dir;
    writeStartableDataFolder(dir.path(), {{"Audio", 1}});
    const char* old = getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    GameRun run = runGame(dir);
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception caught"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The mixer cannot be opened (No available audio device); this run is silent.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(savedSetting(dir, "Audio"), 1);
}
