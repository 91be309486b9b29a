/*
 * Builds the data folder and the global state that the new-game screens read, and takes them down
 * again. SetUp() runs the base fixture first, then writes a configuration file, opens it as
 * GameConfig and fills the folder with plain pictures whose colours a pixel check can tell apart.
 * The helpers then change gameData, GameConfig or the folder for one test, so they belong between
 * SetUp() and the opening of a screen. TearDown() frees the configuration and resets the globals,
 * which would otherwise carry over into the next test.
 */
#include "screens/screens_fixture.h"

#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "support/settings_documents.h"
#include "support/world_globals.h"
#include "world/saves/cycle_profile.h"
#include "world/records/game_data.h"

#include <cstring>
#include <filesystem>

void ScreensTest::SetUp()
{
    WidgetTest::SetUp();
    setCycleProfileDefaults();
    // The game configuration as a plain document (its keys are what matters here).
    folder().write(kGameConfigFile, configFile(""));
    GameConfig = new CXMLConfig(kGameConfigFile, false, true);
    ui().clock().armWatchdog(600000);
    // The status pages' name font.
    folder().write("resource/name_font.TTF", readFileBytes("resource/MSYH.TTF"));

    auto picture = [this](const std::string& path, int w, int h, const uint8_t* rgb) {
        TestPicture p{path.c_str(), w, h, rgb[0], rgb[1], rgb[2]};
        writePicture(p);
    };
    const uint8_t grey[3] = {90, 90, 90}, lit[3] = {160, 160, 160}, back[3] = {50, 50, 50};
    picture("mirel/pic/newgame/newgame_bg.png", 640, 480, ScreenColours::kBackground);
    picture("mirel/pic/newgame/button_1.png", 73, 30, grey);
    picture("mirel/pic/newgame/button_2.png", 73, 30, lit);
    picture("mirel/pic/newgame/team_member_bg.png", 640, 480, ScreenColours::kBackground);
    picture("mirel/pic/newgame/card_0.png", 147, 203, ScreenColours::kEmptyCard);
    for (int n = 1; n <= 6; ++n) {
        // A frame: only its outline is drawn, the inside stays clear.
        writeMaskedPicture("mirel/pic/newgame/card_" + std::to_string(n) + ".png", 147, 203, {0, 0, 147, 4},
                           ScreenColours::kFrame[0], ScreenColours::kFrame[1], ScreenColours::kFrame[2]);
        picture("mirel/pic/newgame/btn_round" + std::to_string(n) + "_1.png", 36, 36, grey);
        picture("mirel/pic/newgame/btn_round" + std::to_string(n) + "_2.png", 36, 36, lit);
    }
    picture("mirel/pic/newgame/rolecard_bg.png", 109, 140, back);
    // Numbers 2 to 4 only: no btn_star_1.png or btn_difficult1 picture is written here.
    for (int d = 2; d <= 4; ++d) {
        picture("mirel/pic/newgame/btn_star_" + std::to_string(d) + ".png", 20, 20, lit);
        picture("mirel/pic/newgame/btn_difficult" + std::to_string(d) + "_1.png", 36, 36, grey);
        picture("mirel/pic/newgame/btn_difficult" + std::to_string(d) + "_2.png", 36, 36, lit);
    }
    for (int k = 1; k <= 2; ++k) {
        picture("mirel/pic/newgame/btn_copy_" + std::to_string(k) + ".png", 40, 24, k == 1 ? grey : lit);
        picture("mirel/pic/newgame/btn_state_" + std::to_string(k) + ".png", 40, 24, k == 1 ? grey : lit);
    }
}

void ScreensTest::TearDown()
{
    delete GameConfig;
    GameConfig = nullptr;
    resetWorldGlobals();
    WidgetTest::TearDown();
}

// Sends the profile through its file, so a test starts from what reading yields. Entries beyond
// the tables are ignored and those not given keep their defaults: best {3, 2} sets indexes 0 and 1
// only. A failed ASSERT ends this helper, not the calling test.
void ScreensTest::writeProfile(int32_t unlocked, const std::vector<uint32_t>& best,
                               const std::vector<std::set<int16_t>>& met)
{
    setCycleProfileDefaults();
    gameData.unlockedPlaythroughs = unlocked;
    for (size_t i = 0; i < best.size() && i < gameData.CycleBestDifficulty.size(); ++i)
        gameData.CycleBestDifficulty[i] = best[i];
    for (size_t d = 0; d < met.size() && d < gameData.DifficultyMetRoles.size(); ++d)
        gameData.DifficultyMetRoles[d] = met[d];
    ASSERT_EQ(writeCycleProfile(), 0);
    // Wipes the memory between write and read; otherwise the values still there would hide
    // anything the file failed to carry.
    setCycleProfileDefaults();
    ASSERT_EQ(readCycleProfile(), 0);
    ASSERT_EQ(gameData.unlockedPlaythroughs, unlocked);
}

void ScreensTest::setCompanions(const std::vector<int16_t>& roles)
{
    gameData.companionCount = 0;
    for (int16_t role : roles) {
        gameData.CompanionList[gameData.companionCount++] = role;
        // Role 0 and roles outside the table are listed but get no portrait. Role 5 gets Figure
        // 105 and the picture resource/Button/Qpng/105.png.
        if (role > 0 && role < kRoles) {
            gameData.RoleTable[role][RoleField::Figure] = int16_t(100 + role);
            const std::string path = "resource/Button/Qpng/" + std::to_string(100 + role) + ".png";
            TestPicture p{path.c_str(), 120, 160, ScreenColours::kPortrait[0], ScreenColours::kPortrait[1],
                          ScreenColours::kPortrait[2]};
            writePicture(p);
        }
    }
    // Ends a shorter list with 0, ahead of anything an earlier call left; a full list has no room
    // for it.
    if (size_t(gameData.companionCount) < std::size(gameData.CompanionList))
        gameData.CompanionList[gameData.companionCount] = 0;
}

void ScreensTest::setRoundLists(const std::vector<std::string>& lists)
{
    for (size_t i = 0; i < lists.size(); ++i)
        GameConfig->setString("RoleRound" + std::to_string(i + 1), lists[i], "");
}

void ScreensTest::setArt(int art, const std::string& name, int passiveTalk)
{
    setArtName(art, name);
    gameData.SkillTable[art][SkillField::PassiveText] = int16_t(passiveTalk);
}

void ScreensTest::removePicture(const std::string& path)
{
    std::filesystem::remove(folder().file(path));
    // Lookups remember whether a file exists; without this, a picture found before could still
    // count as present.
    clearFileExistsCache();
}
