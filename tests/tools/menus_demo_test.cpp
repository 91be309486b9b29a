// The bag panel's event rows on a copy of the built demo, through the map
// runner: the shop and the pawnshop change bag and silver; the smith, in a
// save slot written with the game's own writer where the lead's 最大生命 is
// above 5000, reaches the panel after the question answered yes, and the
// panel lists only the bag's weapon marked for forging.  And the widget
// runner opens the menus on the demo.
#include "demo_folder_copy.h"

#include "base/text_encoding.h"
#include "files/xml_config.h"
#include "script/script_callouts.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/world_globals.h"
#include "world/bindings/script_bindings.h"
#include "world/records/game_data.h"
#include "world/records/resource_loader.h"
#include "world/rules/bag.h"
#include "world/saves/save_game.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kMapRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";
const std::string kWidgetRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/widget_run/widget_run";
const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

class MenusDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        copyDemoFolder(folder.path());
        CXMLConfig config(folder.file("config.xml"), false);
        for (const char* key : {"FirstTimeRun", "AutoUpdate", "Audio"})
            config.setInt(key, 0, "");
        config.save();
    }
    // Save slot `slot` of the folder, written by the game's own writer: the
    // demo's new game as `change` leaves it.
    void writeSlot(int slot, const std::function<void()>& change)
    {
        resetWorldGlobals();
        const std::string savedRoot = scriptRoot;
        {
            ScopedChdir in(folder.path());
            ASSERT_TRUE(openChineseConverters());
            loadResourceFiles();
            scriptRoot = "mirel/velt/";
            resetScriptState();
            scriptCallouts.setUp = initScriptBindings;
            ASSERT_EQ(loadGame(0, 1, 1), 0);
            change();
            EXPECT_EQ(writeSaveSlot(slot), 0);
            resetScriptState();
        }
        scriptRoot = savedRoot;
        resetWorldGlobals();
    }
    ProgramResult runEvent(int slot, int event, const std::vector<std::string>& keys)
    {
        std::vector<std::string> argv = {kMapRunner, folder.path(), "--slot", std::to_string(slot), "--event",
                                         std::to_string(event), "--keys"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        return runProgram(argv, folder.path(), kHeadless, 120);
    }
    static std::string lineOf(const std::string& output, const std::string& label)
    {
        const size_t at = output.find("\n" + label + ":");
        return at == std::string::npos ? "" : output.substr(at + 1, output.find('\n', at + 1) - at - 1);
    }

    TempDir folder;
};

} // namespace

TEST_F(MenusDemoTest, TheShopSellsForSilverAndThePawnshopBuysForSilver)
{
    // The new game holds 20 silver, two 干粮 and the battle's medicines and
    // darts; the shop's first goods are 金创药 at 20: greeting, the store's
    // talk, the entry, one, the notice.
    const ProgramResult shop = runEvent(0, 705, {"return", "return", "return", "return", "return", "escape"});
    ASSERT_EQ(shop.exitStatus, 0) << shop.output;
    EXPECT_EQ(lineOf(shop.output, "panel"), "panel: 1 2 3 4 9") << shop.output;
    EXPECT_EQ(lineOf(shop.output, "bag"), "bag: 2*2 1*4 11*1 9*5") << shop.output;

    // The pawnshop takes no silver (price 0): the first entry is 干粮 at 5.
    const ProgramResult pawn = runEvent(0, 706, {"return", "return", "return", "return", "escape"});
    ASSERT_EQ(pawn.exitStatus, 0) << pawn.output;
    EXPECT_EQ(lineOf(pawn.output, "panel"), "panel: 2 1 11 9") << pawn.output;
    EXPECT_EQ(lineOf(pawn.output, "bag"), "bag: 174*25 2*1 1*3 11*1 9*5") << pawn.output;
}

TEST_F(MenusDemoTest, TheSmithOffersOnlyTheBagsWeaponMarkedForForging)
{
    writeSlot(2, [] {
        gameData.RoleTable[0][RoleField::MaxLife] = 6000;
        gainOrLoseItem(28, 1); // 镔铁刀, marked
        gainOrLoseItem(3, 1);  // 竹剑, not marked
        ASSERT_EQ(gameData.RoleTable[0][RoleField::Weapon], 27); // 精钢剑, marked, worn
    });
    // The smith's talk, the question (Left to 是, Return), the panel: Escape.
    const ProgramResult run = runEvent(2, 707, {"return", "left", "return", "escape"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(lineOf(run.output, "panel"), "panel: 28") << run.output;
    EXPECT_EQ(lineOf(run.output, "bag"), "bag: 174*20 2*2 1*3 11*1 9*5 28*1 3*1") << run.output;

    // In the new game the lead is not strong enough: no question, no panel.
    const ProgramResult weak = runEvent(0, 707, {"return", "return", "return"});
    EXPECT_EQ(lineOf(weak.output, "panel"), "") << weak.output;
}

TEST_F(MenusDemoTest, TheWidgetRunnerOpensTheMenusOnTheDemo)
{
    const std::vector<std::vector<std::string>> runs = {
        {"items", "-1", "--keys", "right,escape"},
        {"sell", "-1", "--keys", "return,return,return,escape"},
        {"equip", "--keys", "return,escape,escape"},
        {"equipskill", "--keys", "escape"},
        {"order", "--keys", "return"},
        {"skillpage", "0", "0", "--keys", "down,right,2,304,escape"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> argv = {kWidgetRunner, folder.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramResult run = runProgram(argv, folder.path(), kHeadless, 120);
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("\nresult: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("exception"), std::string::npos) << run.output;
    }
}
