// The settings as the running game has them: loaded at start-up with the
// installed patch history, changed by the setters that act on the game, saved
// and released at shutdown.
#include "game/game_settings.h"

#include "base/zyr_exception.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "game/startup.h"
#include "patch/patch_config.h"
#include "ui/widgets/message_services.h"

#include "support/file_size_limit.h"
#include "support/game_process.h"
#include "support/log_guard.h"
#include "support/settings_documents.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Each test runs in a fresh folder with the globals at their start values,
// and leaves no store behind.
class GameSettingsTest : public testing::Test {
protected:
    GameSettingsTest() { resetSettingsGlobals(); }
    ~GameSettingsTest() override
    {
        releaseConfigs();
        resetSettingsGlobals();
    }

    // The settings step of the start-up: the settings, then the installed
    // patch history.
    void startSettings()
    {
        loadSettings();
        loadInstalledPatches();
    }

    void startWith(const std::string& body)
    {
        dir.write("config.xml", configFile(body));
        startSettings();
    }

    // The value of a key in "config.xml" as it is on disk.
    std::string fileValue(const std::string& key) { return configValue(dir.read("config.xml"), key); }

    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST_F(GameSettingsTest, LifeBarSetterStoresAndSavesAtOnce)
{
    startSettings();
    setShowLifeBar(-1);
    EXPECT_EQ(ShowLifeBar, 0);
    EXPECT_EQ(fileValue("ShowLifeBar"), "0");
    EXPECT_STREQ(statusMessageText(), "战斗时显示人物血条：关闭"); // the player is told
    setShowLifeBar(-1);
    EXPECT_EQ(ShowLifeBar, 1);
    EXPECT_EQ(fileValue("ShowLifeBar"), "1");
    EXPECT_STREQ(statusMessageText(), "战斗时显示人物血条：开启");
    EXPECT_FALSE(UserConfig->isModified());
}

TEST_F(GameSettingsTest, FullScreenUsesTheSoftwareSurfaceAndTogglesBack)
{
    startWith(keyLine("OpenGL", "1") + keyLine("FullScreen", "1") + keyLine("WindowWidth", "1024") +
              keyLine("WindowHeight", "768"));
    EXPECT_EQ(OpenGL, 0); // full screen forces the software surface in memory
    EXPECT_EQ(fileValue("OpenGL"), "1");

    setFullScreen(-1);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(OpenGL, 1); // taken again from the file
    EXPECT_EQ(fileValue("FullScreen"), "0");
    setFullScreen(-1);
    EXPECT_EQ(FullScreen, 1);
    EXPECT_EQ(OpenGL, 0);
    EXPECT_EQ(fileValue("FullScreen"), "1");
    setFullScreen(1); // no change
    EXPECT_EQ(FullScreen, 1);
    setFullScreen(0);
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(OpenGL, 1);
    EXPECT_EQ(WindowWidth, 1024);
    EXPECT_EQ(WindowHeight, 768);
}

TEST_F(GameSettingsTest, ReleaseSavesUserSettingsAndDeletesEveryStore)
{
    startSettings();
    UserConfig->setInt("NotRemindVersion", 1, ""); // a direct write, not saved yet
    UpdatePatches = openUpdatePatches();
    releaseConfigs();
    EXPECT_EQ(UserConfig, nullptr);
    EXPECT_EQ(GameConfig, nullptr);
    EXPECT_EQ(InstalledPatches, nullptr);
    EXPECT_EQ(UpdatePatches, nullptr);
    EXPECT_EQ(fileValue("NotRemindVersion"), "1");
    // The fetched description started from nothing and is not written.
    EXPECT_FALSE(dir.exists("updatepatch.zml"));
    EXPECT_NO_THROW(releaseConfigs()); // twice is harmless
}

TEST_F(GameSettingsTest, UnwritableConfigIsLoggedAtShutdownAndKept)
{
    dir.write("config.xml", configFile(keyLine("WalkSpeed", "9")));
    {
        ScopedFileSizeLimit diskFull;
        ExpectLogged unwritable("Cannot write config.xml: File too large");
        ExpectLogged notCreated("File config.xml create error!");
        ExpectLogged historyNotCreated("文件 gamepatch.zml 创建出错。");
        ExpectLogged historyNotSaved("Patch description gamepatch.zml was not saved.");
        EXPECT_NO_THROW(startSettings());
        EXPECT_EQ(WalkSpeed, 8);
        EXPECT_NO_THROW(releaseConfigs());
    }
    EXPECT_EQ(dir.read("config.xml"), configFile(keyLine("WalkSpeed", "9")));
}

TEST_F(GameSettingsTest, MissingPatchHistoryIsWrittenAsAnEmptyDocumentAtShutdown)
{
    startSettings();
    releaseConfigs();
    EXPECT_EQ(readDocument(kInstalledPatchFile), "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录补丁 />\n");
}

TEST_F(GameSettingsTest, GameStartUpLoadsAndShutdownSavesTheSettings)
{
    writeStartableDataFolder(dir.path());
    dir.write("config.xml", configFile(keyLine("WalkSpeed", "9") + keyLine("OpenGL", "0") + keyLine("AutoUpdate", "0") +
                                       keyLine("FirstTimeRun", "0") + keyLine("Audio", "0")));
    GameRun run = runGameUntil(dir.path());
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(fileValue("WalkSpeed"), "8");
    EXPECT_EQ(fileValue("PNGPicCacheSize"), "100");
    EXPECT_EQ(readDocument(kInstalledPatchFile), "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录补丁 />\n");
}

TEST_F(GameSettingsTest, DamagedPatchHistoryStopsTheStartAndTheShutdownStillSavesTheSettings)
{
    // The errors themselves: tests/patch/installed_patches_test.cpp.
    writeDocument(kInstalledPatchFile, "<绛霓录补丁><补丁>");
    const std::string history = dir.read(kInstalledPatchFile);
    EXPECT_THROW(startSettings(), ZYR_Exception);
    EXPECT_EQ(InstalledPatches, nullptr);
    releaseConfigs(); // the shutdown that follows still saves the settings
    EXPECT_TRUE(dir.exists("config.xml"));
    EXPECT_EQ(dir.read(kInstalledPatchFile), history);
}

TEST_F(GameSettingsTest, UnderAFileSizeLimitTheGameLogsTheFailedWriteAndGoesOn)
{
    // As under "ulimit -f": the settings write fails instead of killing the game.
    writeStartableDataFolder(dir.path());
    const std::string before = dir.read("config.xml");
    ASSERT_LT(before.size(), 400u);
    GameRun run = runGameUntil(dir.path(), "game init complete", kChildTimeLimitSeconds, 300, 15, 400);
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("File config.xml create error!"), std::string::npos) << run.output;
    EXPECT_EQ(dir.read("config.xml"), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}
