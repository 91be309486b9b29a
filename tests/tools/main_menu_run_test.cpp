// The main menus on a copy of the built demo, through the map runner and the
// real input path: Escape on the world map opens the picture menu over the
// darkened map, its functions open and close, and the lead walks on after
// it; in the town, facing 陆辞远, the oar chosen from the bag in the menu is
// used on him and his item event runs; the text menu when the settings ask
// for it.
#include "demo_folder_copy.h"
#include "shot_pixels.h"

#include "files/xml_config.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace {

const std::string kMenuRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";
const std::vector<std::string> kMenuHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// From the village's start: 贺伯 gives the oar, then the walk into the town
// and up to 陆辞远, facing him.
const std::vector<std::string> kToLuCiyuan = {
    "hold:up:y=22",   "hold:right:150",     "wait:300",           "tap:return", "wait:500", "taps:return:focus=113",
    "hold:down:place=0", "hold:up:y=228",   "hold:right:place=1", "wait:500",   "taps:return:focus=113",
    "hold:up:y=16",   "hold:right:x=17",    "hold:right:150",     "wait:300",   "print:facing"};

class MainMenuRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        copyDemoFolder(folder.path());
        setting("FirstTimeRun", 0);
        setting("AutoUpdate", 0);
        setting("Audio", 0);
    }
    void setting(const char* key, int value)
    {
        CXMLConfig config(folder.file("config.xml"), false);
        config.setInt(key, value, "");
        config.save();
    }
    ProgramResult run(const std::vector<std::string>& steps, const std::string& shots = "")
    {
        std::vector<std::string> argv = {kMenuRunner, folder.path()};
        if (!shots.empty()) {
            argv.push_back("--shots");
            argv.push_back(shots);
        }
        argv.push_back("--keys");
        argv.insert(argv.end(), steps.begin(), steps.end());
        return runProgram(argv, folder.path(), kMenuHeadless, 300);
    }
    static std::string lineOf(const std::string& output, const std::string& label)
    {
        const size_t at = output.find("\n" + label + ":");
        return at == std::string::npos ? "" : output.substr(at + 1, output.find('\n', at + 1) - at - 1);
    }
    // The "X Y" of the lead's cell in a checkpoint line.
    static std::string cellOf(const std::string& line, const char* word)
    {
        const size_t at = line.find(std::string(" ") + word + " ");
        if (at == std::string::npos)
            return "";
        const size_t from = at + std::strlen(word) + 2;
        const size_t second = line.find(' ', line.find(' ', from) + 1);
        return line.substr(from, second - from);
    }

    TempDir folder;
};

TEST_F(MainMenuRunTest, EscapeOnTheWorldMapOpensThePictureMenuAndTheLeadWalksOnAfterIt)
{
    TempDir shots;
    const ProgramResult result =
        run({"hold:down:place=0", "print:world", "shot:map", "tap:escape", "wait:focus=114", "wait:400", "screen:menu",
             "shot:menu", "tap:x", "wait:800", "screen:bag", "tap:escape", "wait:800", "screen:closed", "tap:0",
             "wait:800", "screen:lead", "tap:escape", "wait:800", "tap:escape", "wait:focus=113", "print:back",
             "hold:up:500", "print:walked"},
            shots.path());
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(lineOf(result.output, "menu"), "menu: qmenu group -1 slot -1 function 0 member -1");
    EXPECT_EQ(lineOf(result.output, "bag"), "bag: qmenu group 3 slot 6 function 25 member -1");
    EXPECT_EQ(lineOf(result.output, "closed"), "closed: qmenu group 3 slot 6 function 0 member -1");
    EXPECT_EQ(lineOf(result.output, "lead"), "lead: qmenu group 0 slot 0 function 0 member 0");
    const std::string world = lineOf(result.output, "world"), back = lineOf(result.output, "back");
    EXPECT_EQ(cellOf(world, "world"), cellOf(back, "world"));
    EXPECT_NE(back.find("focus 113"), std::string::npos) << back;
    EXPECT_NE(cellOf(lineOf(result.output, "walked"), "world"), cellOf(back, "world")) << result.output;

    // The menu shows the map darkened under its plate: a corner of grass
    // away from every button is darker than on the map.
    const Shot map = loadShot(shots.file("map.png"));
    const Shot menu = loadShot(shots.file("menu.png"));
    ASSERT_FALSE(map.empty());
    ASSERT_FALSE(menu.empty());
    const auto brightness = [](const Shot& shot, int x, int y) {
        const ShotPixel& p = shot.at(x, y);
        return p.r + p.g + p.b;
    };
    EXPECT_LT(brightness(menu, 440, 470), brightness(map, 440, 470) / 2);
}

TEST_F(MainMenuRunTest, TheOarChosenInTheMenuIsUsedOnLuCiyuanAndHisItemEventRuns)
{
    std::vector<std::string> steps = kToLuCiyuan;
    for (const char* step : {"tap:escape", "wait:focus=114", "wait:400", "tap:z", "wait:800", "tap:right", "wait:300",
                             "tap:return", "wait:1500", "print:used", "taps:return:focus=113", "print:end"})
        steps.push_back(step);
    const ProgramResult result = run(steps);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(lineOf(result.output, "facing").find("scene 71 "), std::string::npos) << result.output;
    const size_t used = result.output.find("\nUsed item 8\n");
    ASSERT_NE(used, std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Event 708 found in coordinate (18, 16).", used), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Used item", used + 5), std::string::npos) << result.output;
}

TEST_F(MainMenuRunTest, ASaveFromTheMenuPicturesTheMapAndALoadGivesTheLoadedMapTheFocus)
{
    TempDir shots;
    const ProgramResult result =
        run({"hold:down:place=0", "wait:500", "print:world", "shot:map", "tap:escape", "wait:focus=114", "wait:400",
             "tap:q", "wait:800", "screen:save", "tap:return", "wait:focus=113", "print:saved", "hold:up:600",
             "print:moved", "tap:escape", "wait:focus=114", "wait:400", "tap:w", "wait:800", "screen:load",
             "tap:return", "wait:focus=113", "wait:300", "print:reloaded"},
            shots.path());
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(lineOf(result.output, "save"), "save: qmenu group 3 slot 0 function 19 member -1");
    EXPECT_EQ(lineOf(result.output, "load"), "load: qmenu group 3 slot 1 function 20 member -1");
    ASSERT_TRUE(folder.exists("save/mirel_save1.zx")) << result.output;
    const std::string world = lineOf(result.output, "world");
    EXPECT_NE(cellOf(lineOf(result.output, "moved"), "world"), cellOf(world, "world"));
    const std::string loaded = lineOf(result.output, "reloaded");
    EXPECT_EQ(cellOf(loaded, "world"), cellOf(world, "world")) << result.output;
    EXPECT_NE(loaded.find("map world"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("focus 113"), std::string::npos) << loaded;

    // The save's picture is the map's, not the menu's: where the menu has its
    // buttons and darkening the picture matches the map.
    const Shot map = loadShot(shots.file("map.png"));
    const Shot saved = loadShot(folder.file("save/save1.png"));
    ASSERT_FALSE(map.empty());
    ASSERT_FALSE(saved.empty());
    for (const auto& [x, y] : {std::pair{620, 300}, std::pair{560, 260}, std::pair{440, 470}, std::pair{300, 230}}) {
        const ShotPixel &a = map.at(x, y), &b = saved.at(x, y);
        EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 30) << x << "," << y;
    }
}

TEST_F(MainMenuRunTest, TheTextMenuSettingOpensTheClassicMenu)
{
    setting("MenuStyle", 0);
    const ProgramResult result = run({"tap:escape", "wait:focus=106", "wait:300", "screen:classic", "tap:escape",
                                      "wait:focus=113", "print:back"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(lineOf(result.output, "classic"), "classic: classic menu current 0 focus 106");
    EXPECT_NE(lineOf(result.output, "back").find("focus 113"), std::string::npos) << result.output;
}

} // namespace
