// The battle screen played the player's way through the map runner on a copy
// of the built demo: the sparring bout (battle 2) led by keys and the mouse
// through the command menu, the move choice, the art menu and its target
// choice with the hit-rate preview, the item menu and the bag, to the win;
// under an X server of the test's own, the real window of both back ends is
// captured at the command menu, the art menu, the aimed blow and the end,
// and around a strike: no standing figure under it, the striker facing its
// target after it.  The half-real-time bar shows every fighter's head.
#include "demo_folder_copy.h"
#include "shot_pixels.h"
#include "files/resource_writer.h"
#include "files/xml_config.h"
#include "graphics/rle8_picture.h"
#include "support/private_x_server.h"
#include "support/temp_dir.h"
#include "support/test_gaps.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kBattleMapRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";

class MapRunBattleTest : public DemoFolderSuite {
protected:
    // A fresh copy of the demo on the back end asked for, without updater or
    // first-run notice; the bout is won once a role has acted in round 2.
    static void copyBout(const TempDir& to, int openGL)
    {
        copyDemo(to, openGL);
        to.write("mirel/velt/角色行动后的处理.velt", "如果 $S当前回合数 >= 2 那么 $S战斗状态 <-- 1\n");
    }
    static ProgramResult run(const TempDir& folder, const std::vector<std::string>& extra,
                             const std::vector<std::string>& environment)
    {
        std::vector<std::string> argv = {kBattleMapRunner, folder.path()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return runProgram(argv, folder.path(), environment);
    }
    // The role line of battle index i under a "battle:LABEL" print.
    static std::string roleLine(const std::string& output, const std::string& label, int i)
    {
        const size_t at = output.find("\n" + label + ": battle ");
        if (at == std::string::npos)
            return "";
        const std::string start = "\nrole " + std::to_string(i) + ": ";
        const size_t line = output.find(start, at);
        return line == std::string::npos ? "" : output.substr(line + 1, output.find('\n', line + 1) - line - 1);
    }
    // HP of the role line ("hp H/M").
    static int hpOf(const std::string& line)
    {
        const size_t at = line.find(" hp ");
        return at == std::string::npos ? -1 : std::stoi(line.substr(at + 4));
    }
    // Pixels in the box whose colour is near the given one.
    static int near(const Shot& shot, const PixelBox& box, const ShotPixel& colour, int distance)
    {
        int count = 0;
        for (int y = std::max(box.top, 0); y <= box.bottom && y < shot.height; ++y)
            for (int x = std::max(box.left, 0); x <= box.right && x < shot.width; ++x)
                count += colourDistance(shot.at(x, y), colour) <= distance;
        return count;
    }
    static size_t distinct(const Shot& shot)
    {
        std::set<int> colours;
        for (const ShotPixel& p : shot.pixels)
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        return colours.size();
    }
};

// 陆辞远, the quickest, comes to (32, 30) and strikes first.  The lead
// (30, 30) walks one cell east by a click; in the art menu Ctrl+2 puts the
// highlighted 青禾拳 on shortcut 2 (its digit shows beside it), the
// highlight goes down to 踏浪步 and 2 takes 青禾拳 all the same; a click on
// 陆辞远 strikes him.  钱掌柜 eats the first thing of the bag by S, A and
// Enter; the bout is won in round 2.  The view is centred on the actor: the
// cell east of it is at (338, 249): (31, 30) while the lead chooses where to
// go, 陆辞远 once the lead stands beside him.
TEST_F(MapRunBattleTest, TheSparringBoutIsWonByKeysAndMouseOnBothBackEnds)
{
    const PrivateXServer server;
    if (server.display().empty()) {
        cannotRunHere("Xvfb does not start");
        return;
    }
    for (int openGL : {0, 1}) {
        SCOPED_TRACE(openGL);
        TempDir folder, shots;
        copyBout(folder, openGL);
        const ProgramResult bout =
            run(folder,
                {"--battle", "2", "--player", "--ai", "--seed", "1", "--shots", shots.path(), "--xwd", "--keys",
                 "wait:500", "tap:escape", "wait:actor=0", "wait:focus=106", "wait:300", "shot:menu", "tap:q",
                 "wait:ui=3", "click:338:249", "wait:focus=106", "battle:moved", "tap:w", "wait:500", "ctrl+2",
                 "tap:down", "wait:300", "shot:arts", "tap:2", "wait:ui=4", "move:338:249", "wait:300", "shot:aim", "click:338:249", "wait:actor=1",
                 "battle:struck", "wait:focus=106", "tap:s", "wait:500", "tap:a", "wait:focus=114", "tap:return",
                 "wait:result=1", "shot:end", "battle:end"},
                {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display()});
        ASSERT_EQ(bout.exitStatus, 0) << bout.output;
        EXPECT_EQ(bout.output.find("stuck"), std::string::npos) << bout.output;
        EXPECT_EQ(bout.output.find("capture failed"), std::string::npos) << bout.output;

        EXPECT_NE(roleLine(bout.output, "moved", 0).find(" cell 31 30 "), std::string::npos) << bout.output;
        EXPECT_LT(hpOf(roleLine(bout.output, "struck", 3)), 520) << "青禾拳 hit 陆辞远";
        EXPECT_NE(bout.output.find("\ncommand 00000000010001000000"), std::string::npos) << "the lead's 青禾拳 (1)";
        EXPECT_NE(bout.output.find("\ncommand 010000000700"), std::string::npos) << "钱掌柜 eats";
        EXPECT_NE(bout.output.find("result 1 rounds 2"), std::string::npos) << bout.output;
        EXPECT_NE(bout.output.find("\nend: round 2 actor 3 result 1\n"), std::string::npos) << bout.output;

        const Shot menu = loadShot(shots.file("menu.png")), arts = loadShot(shots.file("arts.png"));
        const Shot aim = loadShot(shots.file("aim.png")), end = loadShot(shots.file("end.png"));
        for (const Shot* shot : {&menu, &arts, &aim, &end}) {
            ASSERT_GE(shot->width, 640);
            EXPECT_GT(distinct(*shot), 100u) << "not blank";
        }
        // The menus' lit captions where they stand: the command menu at
        // (10, 20), the art menu's four arts below the top.
        EXPECT_GT(litParts(menu, {12, 22, 88, 340}, 200).size(), 12u);
        EXPECT_GT(litParts(arts, {82, 22, 308, 142}, 200).size(), 12u);
        // Shortcut 2's digit left of 青禾拳, in green, in the menu's key
        // column: inside the box (from x 80), left of the art's button.
        int digit = 0;
        for (int y = 26; y < 50; ++y)
            for (int x = 83; x < 100; ++x)
                digit += arts.at(x, y).g > 150 && arts.at(x, y).r < 120 && arts.at(x, y).b < 120;
        EXPECT_GT(digit, 12);
        // "命中N%" in yellow over 陆辞远's life bars, above his figure.
        EXPECT_GT(near(aim, {338 - 40, 249 - 100, 338 + 40, 249 - 40}, {255, 255, 0}, 60), 30);
        // The win's message across the field: dark text on a pale bar.
        int pale = 0, ink = 0;
        for (int y = 128; y < 152; ++y)
            for (int x = 180; x < 510; ++x) {
                pale += end.at(x, y).brightest() > 200;
                ink += end.at(x, y).brightest() < 90;
            }
        EXPECT_GT(pale, 3000);
        EXPECT_GT(ink, 150);
    }
}

// The lead's strike seen from the real window of both back ends.  His strike
// frames are replaced by a small square far above his right shoulder, so that
// what shows at his cell while they play is what the field keeps there.  At
// his command menu he stands at the view's centre (320, 240) facing left;
// he strikes the empty cell east of him (338, 249) with the first art.
// While the square shows, no standing figure is left at his cell; once
// 钱掌柜's turn has moved the view to (31, 31), he stands at (320, 222) and
// faces right: the mirror of his figure before, not the same figure.
TEST_F(MapRunBattleTest, AStrikeShowsNoStandingFigureUnderItAndLeavesTheActorFacingItsTarget)
{
    const PrivateXServer server;
    if (server.display().empty()) {
        cannotRunHere("Xvfb does not start");
        return;
    }
    // Pixels that are not grass: the grass of the field is green throughout.
    const auto notGrass = [](const Shot& shot, int x, int y) {
        const ShotPixel& p = shot.at(x, y);
        return !(p.g > p.r + 8 && p.g > p.b + 8);
    };
    const auto count = [&](const Shot& shot, const PixelBox& box) {
        int n = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                n += notGrass(shot, x, y);
        return n;
    };
    // The lead's head and shoulders around a cell's point, above the cells
    // of his neighbours' heads (in their rows the other figures stand).
    const auto upperBody = [](int x, int y) { return PixelBox{x - 8, y - 38, x + 8, y - 24}; };
    // Pixels of the box around (ax, ay) in `a` unlike those of the box
    // around (bx, by) in `b`, mirrored about its middle column when asked.
    const auto unlike = [&](const Shot& a, int ax, int ay, const Shot& b, int bx, int by, bool mirrored) {
        int best = 1 << 30;
        for (int shift = -1; shift <= 1; ++shift) {
            int n = 0;
            for (int dy = -38; dy <= -24; ++dy)
                for (int dx = -8; dx <= 8; ++dx)
                    n += notGrass(a, ax + dx, ay + dy) != notGrass(b, bx + (mirrored ? -dx + shift : dx), by + dy);
            best = std::min(best, n);
        }
        return best;
    };
    for (int openGL : {0, 1}) {
        SCOPED_TRACE(openGL);
        TempDir folder, shots;
        copyBout(folder, openGL);
        {
            CXMLConfig config(folder.file("config.xml"), false);
            config.setInt("ShowLifeBar", 0, "");
            config.save();
        }
        // As many frames as the lead's figure (0) has, each the square 6 x 6
        // drawn 80 right of and 60 above his cell's point.
        std::ifstream index(folder.file("fight/fdx000"), std::ios::binary | std::ios::ate);
        const size_t frames = size_t(index.tellg()) / 4;
        ASSERT_GT(frames, 0u);
        const std::vector<uint8_t> indices(36, 240), mask(36, 1); // white
        const resourcewriter::IdxGrpBytes square =
            resourcewriter::makeIdxGrp(std::vector<std::string>(frames, encodeRLE8Pic(6, 6, -80, 60, indices.data(), mask.data())));
        folder.write("fight/fdx000", square.index);
        folder.write("fight/fmp000", square.data);

        const ProgramResult bout =
            run(folder,
                {"--battle", "2", "--player", "--ai", "--seed", "1", "--shots", shots.path(), "--xwd-window", "--keys",
                 "wait:500", "tap:escape", "wait:actor=0", "wait:focus=106", "wait:300", "shot:before",
                 "battle:before", "tap:w", "wait:500", "tap:return", "wait:ui=4", "click:338:249", "wait:strike=0",
                 "shot:strike", "battle:strike", "wait:actor=1", "wait:300", "shot:after", "battle:after"},
                {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display()});
        // For a look, the pictures stay in the build tree.
        const std::string look = std::string(MIREL_BINARY_DIR) + "/map_run_shots/strike/" + (openGL ? "gl" : "sw");
        std::filesystem::create_directories(look);
        for (const char* name : {"before", "strike", "after"})
            std::filesystem::copy_file(shots.file(std::string(name) + ".png"), look + "/" + name + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(bout.exitStatus, 0) << bout.output;
        EXPECT_EQ(bout.output.find("stuck"), std::string::npos) << bout.output;
        EXPECT_EQ(bout.output.find("capture failed"), std::string::npos) << bout.output;
        EXPECT_NE(roleLine(bout.output, "before", 0).find(" cell 30 30 facing 2 "), std::string::npos)
            << bout.output;
        EXPECT_NE(roleLine(bout.output, "strike", 0).find(" cell 30 30 facing 1 "), std::string::npos)
            << bout.output;
        EXPECT_NE(bout.output.find("after: battle 2 map 0 roles 4 view 31 31"), std::string::npos) << bout.output;

        const Shot before = loadShot(shots.file("before.png")), strike = loadShot(shots.file("strike.png"));
        const Shot after = loadShot(shots.file("after.png"));
        for (const Shot* shot : {&before, &strike, &after})
            ASSERT_GE(shot->width, 640);
        EXPECT_GT(count(strike, {396, 176, 412, 200}), 30) << "the square of a strike frame shows";
        EXPECT_GT(count(before, upperBody(320, 240)), 60) << "the lead stands at the centre";
        EXPECT_LT(count(strike, upperBody(320, 240)), 6) << "no standing figure under the strike";
        EXPECT_GT(count(after, upperBody(320, 222)), 60) << "the lead stands there again";
        const int same = unlike(after, 320, 222, before, 320, 240, false);
        const int mirrored = unlike(after, 320, 222, before, 320, 240, true);
        EXPECT_GT(same, 20) << "not the figure facing left";
        EXPECT_LT(mirrored, same) << "its mirror: facing right";
    }
}

// On the half-real-time bar each fighter's head sits in its round frame:
// skin and hair of the portrait's corner, not the frame's empty inside.
TEST_F(MapRunBattleTest, TheHalfRealTimeBarShowsTheFightersHeads)
{
    TempDir folder, shots;
    copyBout(folder, 0);
    const ProgramResult bout = run(folder,
                                   {"--battle", "2", "--mode", "2", "--player", "--ai", "--seed", "1", "--shots",
                                    shots.path(), "--keys", "wait:500", "tap:escape", "wait:focus=106", "shot:bar"},
                                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(bout.exitStatus, 0) << bout.output;
    EXPECT_EQ(bout.output.find("Warning"), std::string::npos) << bout.output;
    const Shot bar = loadShot(shots.file("bar.png"));
    ASSERT_FALSE(bar.empty());
    const ShotPixel skin{236, 196, 160};
    // The party's three heads above the track, 陆辞远's below it.
    EXPECT_GT(near(bar, {30, 358, 545, 388}, skin, 40), 3 * 40);
    EXPECT_GT(near(bar, {30, 443, 545, 473}, skin, 40), 40);
}

} // namespace
