// The battle runners on a copy of the built demo: battle_run sets up the
// demo's battles headless and prints their roles and grids, and an attack
// area; map_run builds a battle in the place entered, where the choice of
// fighters waits for the keys.
#include "battle_run_fixture.h"
#include "demo_folder_copy.h"
#include "shot_pixels.h"
#include "battle/commands/attack_info.h"
#include "battle/replays/replay_info.h"
#include "files/record_layouts.h"
#include "files/xml_config.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kMapRun = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";

struct RoleLine {
    int index = -1, number = -1, team = -1, x = -1, y = -1, facing = -1, ai = -1, npc = -1;
    std::string hp, before;
};

// The role lines "role I: number R NAME team T cell X Y facing F ai A npc P
// alive L hp H/M mp ... (H/M ... before) picture ID".
std::vector<RoleLine> rolesOf(const std::string& output)
{
    std::vector<RoleLine> roles;
    for (const std::string& text : linesOf(output)) {
        if (text.rfind("role ", 0) != 0)
            continue;
        std::istringstream line(text);
        RoleLine r;
        std::string word, name, mp;
        char colon;
        line >> word >> r.index >> colon >> word >> r.number >> name >> word >> r.team >> word >> r.x >> r.y >> word >>
            r.facing >> word >> r.ai >> word >> r.npc >> word >> word >> word >> r.hp >> word >> mp >> r.before;
        roles.push_back(r);
    }
    return roles;
}

// The 64 grid rows after "grid:".
std::vector<std::string> gridOf(const std::string& output)
{
    const std::vector<std::string> lines = linesOf(output);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "grid:" && i + 64 < lines.size())
            return std::vector<std::string>(lines.begin() + long(i) + 1, lines.begin() + long(i) + 65);
    return {};
}

class BattleRunTest : public BattleRunSuite {};

// Battle 1: the bandits on the mountain road (the chief and his two men, each
// of his own record), the lead chosen to fight, in his padded jacket on the
// west bank, 阮青萝 and the woodcutter 岳山 beside him, north and south of his
// cell, led by the computer; the stream crossed at the ford only.
TEST_F(BattleRunTest, TheBanditsWaitOnTheMountainRoad)
{
    const ProgramResult result = run(kBattleRun, {"--data", demo->path(), "--setup", "1", "--seed", "5"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("setup: battle 1 map 1 roles 6 view 24 30\n"), std::string::npos) << result.output;
    const std::vector<RoleLine> roles = rolesOf(result.output);
    ASSERT_EQ(roles.size(), 6u) << result.output;
    EXPECT_EQ(roles[0].number, 0);
    EXPECT_EQ(std::make_pair(roles[0].x, roles[0].y), std::make_pair(24, 30));
    EXPECT_EQ(roles[0].team, 0);
    EXPECT_EQ(roles[0].facing, 2);
    EXPECT_EQ(roles[0].hp, "150/150");
    EXPECT_EQ(roles[0].before, "(120/120");
    const struct {
        int number, x, y;
    } allies[] = {{56, 24, 29}, {63, 24, 31}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(roles[i + 1].number, allies[i].number) << i;
        EXPECT_EQ(std::make_pair(roles[i + 1].x, roles[i + 1].y), std::make_pair(allies[i].x, allies[i].y)) << i;
        EXPECT_EQ(roles[i + 1].team, 0) << i;
        EXPECT_EQ(roles[i + 1].npc, 1) << i;
    }
    std::set<std::pair<int, int>> cells;
    std::set<int> numbers;
    for (size_t i = 3; i < roles.size(); ++i) {
        EXPECT_EQ(roles[i].team, 1);
        EXPECT_EQ(roles[i].npc, 1);
        EXPECT_EQ(roles[i].ai, 1);
        cells.insert({roles[i].x, roles[i].y});
        numbers.insert(roles[i].number);
    }
    EXPECT_EQ(cells, (std::set<std::pair<int, int>>{{38, 30}, {39, 28}, {37, 32}}));
    EXPECT_EQ(numbers, (std::set<int>{5, 6, 7}));

    const std::vector<std::string> grid = gridOf(result.output);
    ASSERT_EQ(grid.size(), 64u) << result.output;
    EXPECT_EQ(grid[30][24], '0');
    // The stream blocks every row but the ford's.
    for (int y = 0; y < 64; ++y) {
        const bool water = grid[size_t(y)].find('~') != std::string::npos;
        EXPECT_EQ(water, y < 29 || y > 32) << y << ": " << grid[size_t(y)];
    }
    // The pass between the rocks is four cells wide.
    for (int y = 25; y <= 36; ++y)
        EXPECT_EQ(grid[size_t(y)][48] == '#', y < 29 || y > 32) << y;
}

// Each bandit has a role record of his own: a blow on one of the chief's
// men at the battle's start (its start hook, which then ends the battle)
// leaves the chief and the other man as they were.
TEST_F(BattleRunTest, ABlowOnOneBanditLeavesTheOthersTheirHP)
{
    TempDir copy;
    std::filesystem::copy(demo->path(), copy.path(), std::filesystem::copy_options::recursive);
    const std::string hook = "mirel/velt/battle/battle0001_run_before_battle.velt";
    copy.write(hook, copy.read(hook) + "\n对每一个 &S所有活着角色 之中的 $i {\n    #r <-- ?S战场角色资料($i)\n"
                                      "    如果 $r.角色ID = @角色山贼甲 那么 {\n        #伤 <-- ?S角色受伤资料($i)\n"
                                      "        $伤.生命变化 <-- -100\n    }\n}\n?S显示伤害(0)\n$S战斗状态 <-- 1\n");
    const ProgramResult result = run(kBattleRun, {"--data", copy.path(), "--battle", "1"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::map<int, std::string> hp;
    for (const std::string& line : linesOf(result.output)) {
        std::istringstream words(line);
        std::string role, number, word;
        int index = 0, n = -1;
        char colon = 0;
        if (!(words >> role >> index >> colon >> number >> n) || role != "role" || number != "number")
            continue;
        while (words >> word && word != "hp") {
        }
        words >> hp[n];
    }
    EXPECT_EQ(hp[6], "250/350") << result.output;
    EXPECT_EQ(hp[7], "350/350") << result.output;
    EXPECT_EQ(hp[5], "700/700") << result.output;
}

// Battle 2: the sparring bout at 澜州城, two player slots on one cell, 阮青萝
// led by the computer on the player's side.
TEST_F(BattleRunTest, TheSparringBoutSharesACellAndHasAnAlly)
{
    const ProgramResult result = run(kBattleRun, {"--data", demo->path(), "--setup", "2"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const std::vector<RoleLine> roles = rolesOf(result.output);
    ASSERT_EQ(roles.size(), 4u) << result.output;
    const struct {
        int number, x, y, team, npc;
    } expected[] = {{0, 30, 30, 0, 0}, {3, 31, 31, 0, 0}, {56, 29, 33, 0, 1}, {4, 36, 30, 1, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(roles[i].number, expected[i].number) << i;
        EXPECT_EQ(std::make_pair(roles[i].x, roles[i].y), std::make_pair(expected[i].x, expected[i].y)) << i;
        EXPECT_EQ(roles[i].team, expected[i].team) << i;
        EXPECT_EQ(roles[i].npc, expected[i].npc) << i;
    }
    EXPECT_NE(result.output.find("setup: battle 2 map 0 roles 4 view 30 30\n"), std::string::npos);
}

TEST_F(BattleRunTest, FightersOfNobodyAndBattlesOutsideTheTable)
{
    const ProgramResult nobody = run(kBattleRun, {"--data", demo->path(), "--setup", "1", "--fighters", "0"});
    ASSERT_EQ(nobody.exitStatus, 0) << nobody.output;
    EXPECT_EQ(rolesOf(nobody.output).size(), 5u) << nobody.output;
    const ProgramResult outside = run(kBattleRun, {"--data", demo->path(), "--setup", "804"});
    EXPECT_EQ(outside.exitStatus, 1);
    EXPECT_NE(outside.output.find("exception: 18 Battle 804 is outside the battle table (804 battles)."),
              std::string::npos)
        << outside.output;
}

// Battle 1's player slot 0 naming a role the table does not have (30000):
// the party is chosen in the fighters menu, which waits for input nobody
// gives the runner; it says so and ends, set up or fought.
TEST_F(BattleRunTest, AWaitForInputNobodyGivesIsReportedStuck)
{
    TempDir copy;
    std::filesystem::copy(demo->path(), copy.path(), std::filesystem::copy_options::recursive);
    std::string table = copy.read("resource/War.sta");
    const size_t slot = sizeof(BattleRecord) + 2 * size_t(BattleField::PlayerFirst);
    ASSERT_GT(table.size(), slot + 1);
    table[slot] = char(30000 & 0xFF);
    table[slot + 1] = char(30000 >> 8);
    copy.write("resource/War.sta", table);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--setup", "1"}, std::vector<std::string>{"--battle", "1", "--ai"}}) {
        SCOPED_TRACE(arguments.front());
        std::vector<std::string> argv = {"--data", copy.path()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const ProgramResult result = run(kBattleRun, argv);
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_NE(result.output.find("\nstuck: the game waits for input (focus 106)\n"), std::string::npos)
            << result.output;
    }
}

TEST_F(BattleRunTest, AnAreaIsPrintedAsAMask)
{
    const ProgramResult result = run(kBattleRun, {"--area", "12", "3", "-1", "0", "10", "10"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const std::vector<std::string> lines = linesOf(result.output);
    ASSERT_EQ(lines.size(), 65u) << result.output;
    EXPECT_EQ(lines[0], "area: 25 cells");
    EXPECT_EQ(lines[1 + 7].substr(7, 7), "####..#");
    EXPECT_EQ(lines[1 + 10].substr(7, 7), "#######");
}

// The choice of fighters as a player sees it: the map runner builds the
// battle in the village, the menu waits for its keys, and the battle's roles
// are printed once it closed.
TEST_F(BattleRunTest, TheFighterMenuOfBattleOneTakesItsKeys)
{
    TempDir shots;
    const ProgramResult result =
        run(kMapRun, {demo->path(), "--battle", "1", "--shots", shots.path(), "--keys", "wait:focus=106", "shot:menu",
                      "battle:before", "tap:return", "wait:100", "tap:down", "wait:100", "tap:return",
                      "wait:focus=113", "battle:after"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("before: battle 1 map 1 roles 0 view 0 0\n"), std::string::npos) << result.output;
    // The field first has the focus in the first actor's turn (阮青萝 at
    // (24, 29)), whose start centres the view on her.
    EXPECT_NE(result.output.find("after: round 1 actor 1 result 0\nafter: battle 1 map 1 roles 6 view 24 29\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find(utf8(u8"role 0: number 0 叶归舟 team 0 cell 24 30")), std::string::npos);
    EXPECT_NE(result.output.find("\ndone\n"), std::string::npos);

    // The title above the menu and the menu's box are drawn.
    SDL_Surface* menu = IMG_Load(shots.file("menu.png").c_str());
    ASSERT_NE(menu, nullptr);
    int lit = 0;
    SDL_LockSurface(menu);
    for (int y = 15; y < 150; ++y)
        for (int x = 240; x < 400; ++x) {
            const uint8_t* p =
                static_cast<const uint8_t*>(menu->pixels) + y * menu->pitch + x * menu->format->BytesPerPixel;
            uint32_t value = 0;
            std::memcpy(&value, p, menu->format->BytesPerPixel);
            uint8_t r, g, b;
            SDL_GetRGB(value, menu->format, &r, &g, &b);
            lit += r + g + b > 150;
        }
    SDL_UnlockSurface(menu);
    SDL_FreeSurface(menu);
    EXPECT_GT(lit, 500);
}

// The demo's battles played to their end: nobody strikes yet, so the round
// limit of each mode ends them lost.  In the turn-based mode a second bandit
// joins battle 1 in round 3; its round hooks do not run in half-real-time.
TEST_F(BattleRunTest, TheDemosBattlesRunToTheirRoundLimitInBothModes)
{
    struct Case {
        const char* battle;
        const char* mode;
        const char* end;
        int roles;
    };
    const Case cases[] = {
        {"1", "1", "battle: result 2 rounds 151 ", 7},
        {"1", "2", "battle: result 2 rounds 301 ", 6},
        {"2", "1", "battle: result 2 rounds 151 ", 4},
        {"2", "2", "battle: result 2 rounds 301 ", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("battle ") + c.battle + " mode " + c.mode);
        const ProgramResult result =
            run(kBattleRun, {"--data", demo->path(), "--battle", c.battle, "--mode", c.mode, "--seed", "3"});
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_NE(result.output.find(c.end), std::string::npos) << result.output.substr(result.output.size() - 800);
        EXPECT_NE(result.output.find("\nresult 2 rounds "), std::string::npos);
        EXPECT_NE(result.output.find("\nbattle starts\n"), std::string::npos);
        EXPECT_EQ(result.output.find("exception"), std::string::npos);
        // Each role's HP and MP at the end.
        int roles = 0;
        for (const std::string& line : linesOf(result.output))
            roles += line.rfind("role ", 0) == 0 && line.find(" hp ") != std::string::npos;
        EXPECT_EQ(roles, c.roles);
        // The ledger: every walk and tick not waited for.
        const size_t nominal = result.output.find(" nominal ");
        ASSERT_NE(nominal, std::string::npos);
        EXPECT_GT(std::stol(result.output.substr(nominal + 9)), 10000);
    }
}

// The bandit fight with every role led by the computer: it ends before its
// round limit, the same way twice with one seed, the computer never without
// a command.  The bandits are a match for a lead who has come up the road
// (the playthrough wins by keys); the new game's lead and the allies lose
// to them whatever the seed.
TEST_F(BattleRunTest, TheComputerFightsTheBanditFightToItsEnd)
{
    std::set<int> results;
    for (const char* seed : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        std::string ends[2];
        for (std::string& end : ends) {
            const ProgramResult fight =
                run(kBattleRun, {"--data", demo->path(), "--battle", "1", "--ai", "--seed", seed});
            ASSERT_EQ(fight.exitStatus, 0) << fight.output;
            EXPECT_EQ(fight.output.find(utf8(u8"AI没有选择")), std::string::npos);
            EXPECT_EQ(fight.output.find("Internal error"), std::string::npos);
            const size_t at = fight.output.find("\nresult ");
            ASSERT_NE(at, std::string::npos) << fight.output;
            end = fight.output.substr(at + 1, fight.output.find('\n', at + 1) - at - 1);
            // Blows were struck.
            int attacks = 0;
            for (const std::string& line : linesOf(fight.output))
                attacks += line.rfind("command ", 0) == 0 && line.substr(8 + 8, 4) == "0100";
            EXPECT_GT(attacks, 5);
        }
        EXPECT_EQ(ends[0], ends[1]);
        int result = 0, rounds = 0;
        ASSERT_EQ(std::sscanf(ends[0].c_str(), "result %d rounds %d", &result, &rounds), 2) << ends[0];
        EXPECT_LT(rounds, 30) << ends[0];
        results.insert(result);
    }
    EXPECT_EQ(results, std::set<int>{2}) << "the new game's party beat the bandits";
}

TEST_F(BattleRunTest, ACommandsFileGivesTheFirstActions)
{
    TempDir files;
    files.write("wait.txt", "# the first to act waits, the next walks and rests\n11\n0 move 24 31\n");
    const ProgramResult waited = run(kBattleRun, {"--data", demo->path(), "--battle", "2", "--commands",
                                                  files.file("wait.txt")});
    ASSERT_EQ(waited.exitStatus, 0) << waited.output;
    const std::vector<std::string> lines = linesOf(waited.output);
    std::vector<std::string> commands;
    for (const std::string& line : lines)
        if (line.rfind("command ", 0) == 0)
            commands.push_back(line.substr(8));
    ASSERT_GT(commands.size(), 2u);
    // Byte 4: the command; bytes 12-15 the move-to cell.
    EXPECT_EQ(commands[0].substr(8, 4), "0b00");
    EXPECT_EQ(commands[1].substr(8, 4), "0000");

    files.write("attack.txt", "1 art 2 target 36 30\n");
    const ProgramResult attacked = run(kBattleRun, {"--data", demo->path(), "--battle", "2", "--commands",
                                                    files.file("attack.txt")});
    ASSERT_EQ(attacked.exitStatus, 0) << attacked.output;
    // The attack and its one hit (byte 23 set).
    size_t hits = 0;
    for (const std::string& line : linesOf(attacked.output))
        hits += line.rfind("command ", 0) == 0 && line.substr(8 + 46, 2) == "01";
    EXPECT_GE(hits, 1u) << attacked.output;

    files.write("bad.txt", "11\nfly 3\n");
    const ProgramResult bad =
        run(kBattleRun, {"--data", demo->path(), "--battle", "2", "--commands", files.file("bad.txt")});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_NE(bad.output.find("bad.txt:2: no command number"), std::string::npos) << bad.output;
}

// The bandits' fight with striking roles and a few first actions: the
// shout of an art with its own script, a hidden weapon the chief throws
// back, a charge; then counters, the armour's reflection and splash, a
// partner's follow-up, great moves and a full-charge burst (seed 5, where
// the chief starts on (38, 30)).  The new game's party falls to the bandits.
TEST_F(BattleRunTest, TheBanditFightShowsEveryWayABlowCanGo)
{
    // 岳山 starts one short of a full charge, so the charge he is told to
    // make fills it and his full-charge art bursts out before the bandits,
    // who use their arts at the top level, can fell him.
    TempDir files;
    std::filesystem::copy(demo->path(), files.path(), std::filesystem::copy_options::recursive);
    const std::string hook = "mirel/velt/battle/battle0001_run_before_battle.velt";
    files.write(hook, files.read(hook) + "\n对每一个 &S所有活着角色 之中的 $i {\n    #r <-- ?S战场角色资料($i)\n"
                                        "    如果 $r.角色ID = 63 那么 $r.气槽 <-- 8\n}\n");
    files.write("fight.txt", "1 art 13\n6 item 9 target 38 30\n10\n");
    const ProgramResult fight = run(kBattleRun, {"--data", files.path(), "--battle", "1", "--strike", "--seed", "5",
                                                 "--commands", files.file("fight.txt")});
    ASSERT_EQ(fight.exitStatus, 0) << fight.output;
    const auto byte = [](const std::string& hex, int offset) { return std::stoi(hex.substr(size_t(2 * offset), 2), nullptr, 16); };
    std::set<std::string> seen;
    for (const std::string& line : linesOf(fight.output)) {
        if (line.rfind("command ", 0) == 0) {
            const std::string hex = line.substr(8);
            if (byte(hex, 22))
                seen.insert("follow-up");
            if (byte(hex, 24))
                seen.insert("great move");
            if (byte(hex, 26))
                seen.insert("burst");
            if (byte(hex, 29) == 1 && byte(hex, 4) == 1)
                seen.insert("counter");
            if (byte(hex, 29) == 1 && byte(hex, 4) == 6)
                seen.insert("throw-back");
        } else if (line.rfind(utf8(u8"call skill/skill0013"), 0) == 0) {
            seen.insert("own script");
        } else if (line.rfind(utf8(u8"call 计算攻击伤害"), 0) == 0) {
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
            if (w.size() == 18 && w[14] != "0")
                seen.insert("reflection");
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"burst", "counter", "follow-up", "great move", "own script", "reflection",
                                           "throw-back"}));
    EXPECT_NE(fight.output.find("\nresult "), std::string::npos) << fight.output;
}

// The same battle through the real loops on the fake clock (map_run) and
// headless (battle_run) prints the same trace, in both modes.  The lead's
// turn ends the sparring bout won in round 4.
TEST_F(BattleRunTest, ASeenBattleAndAHeadlessOnePrintTheSameTrace)
{
    TempDir copy;
    std::filesystem::copy(demo->path(), copy.path(), std::filesystem::copy_options::recursive);
    copy.write("mirel/velt/角色行动后的处理.velt", "如果 $S当前回合数 >= 4 那么 $S战斗状态 <-- 1\n");
    const auto traceOf = [](const std::string& output) {
        std::vector<std::string> trace;
        for (const std::string& line : linesOf(output))
            for (const char* start : {"round ", "actor ", "call ", "command ", "death ", "result "})
                if (line.rfind(start, 0) == 0)
                    trace.push_back(line);
        return trace;
    };
    for (const char* mode : {"1", "2"}) {
        SCOPED_TRACE(mode);
        const ProgramResult headless =
            run(kBattleRun, {"--data", copy.path(), "--battle", "2", "--mode", mode, "--seed", "7"});
        ASSERT_EQ(headless.exitStatus, 0) << headless.output;
        const ProgramResult seen = run(kMapRun, {copy.path(), "--battle", "2", "--mode", mode, "--seed", "7", "--keys",
                                                 "wait:result=1", "battle:end", "tap:return", "wait:battle=0"});
        ASSERT_EQ(seen.exitStatus, 0) << seen.output;
        const std::vector<std::string> trace = traceOf(headless.output);
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "result 1 rounds 4");
        EXPECT_EQ(traceOf(seen.output), trace);
        EXPECT_NE(seen.output.find("\nend: round 4 actor "), std::string::npos) << seen.output;
    }
}

// With --player the party's own members wait in the command menu: in the
// sparring bout the lead and 钱掌柜 rest by 休息 (X) and wait by 等待 (D)
// while the computer leads 阮青萝 and 陆辞远.
TEST_F(BattleRunTest, ThePartyWaitsInTheCommandMenuForThePlayersKeys)
{
    TempDir copy;
    std::filesystem::copy(demo->path(), copy.path(), std::filesystem::copy_options::recursive);
    copy.write("mirel/velt/角色行动后的处理.velt", "如果 $S当前回合数 >= 2 那么 $S战斗状态 <-- 1\n");
    const ProgramResult result =
        run(kMapRun, {copy.path(), "--battle", "2", "--player", "--ai", "--seed", "1", "--keys", "wait:actor=2",
                      "wait:actor=0", "wait:focus=106", "tap:x", "wait:actor=1", "wait:focus=106", "tap:d",
                      "wait:focus=106", "tap:x", "wait:result=1"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::vector<std::string> partyCommands;
    for (const std::string& line : linesOf(result.output))
        if (line.rfind("command 0000", 0) == 0 || line.rfind("command 0100", 0) == 0)
            partyCommands.push_back(line.substr(8, 4) + " " + line.substr(8 + 8, 4));
    EXPECT_EQ(partyCommands, (std::vector<std::string>{"0000 0900", "0100 0b00", "0100 0900"}))
        << "the lead rests, 钱掌柜 waits, then rests";
    EXPECT_NE(result.output.find("result 1 rounds 2"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("stuck"), std::string::npos) << result.output;
}

TEST_F(BattleRunTest, ABattleOfFilledPlayerSlotsAsksNothing)
{
    const ProgramResult result = run(kMapRun, {demo->path(), "--battle", "2", "--keys", "battle:bout"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    // The first step comes in the first actor's turn, with the view on its cell.
    EXPECT_NE(result.output.find("bout: round 1 actor 3 result 0\nbout: battle 2 map 0 roles 4 view 36 30\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(rolesOf(result.output).size(), 4u);
}

// The half-real-time battle through the map runner: while the field waits
// for its tick (uiState 1) the bar with the roles' heads is drawn from the
// demo's three pictures, nothing is missing from the log; Alt and a key reach
// the screen root's hot keys, and a drag over the field is taken.
TEST_F(BattleRunTest, TheHalfRealTimeBarIsDrawnWhileTheFieldWaitsForItsTick)
{
    TempDir copy;
    std::filesystem::copy(demo->path(), copy.path(), std::filesystem::copy_options::recursive);
    TempDir shots;
    const ProgramResult result =
        run(kMapRun, {copy.path(), "--battle", "2", "--mode", "2", "--shots", shots.path(), "--keys", "wait:ui=1",
                      "shot:bar", "alt+s", "wait:100", "drag:300:200:372:236", "move:320:240", "wait:ui=1",
                      "battle:bar"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("\nbar: round "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\ndone\n"), std::string::npos) << result.output;
    // Alt+S turned the frame counter on and saved it.
    EXPECT_EQ(CXMLConfig(copy.file("config.xml"), false).getInt("ShowFPS", 0, ""), 1);
    EXPECT_EQ(result.output.find("half-real-time bar"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Warning"), std::string::npos) << result.output;

    // The track's threshold mark (pale gold, 475 pixels into the track at
    // x 30) and the flags' cloth above and below it are on the screen.
    const Shot bar = loadShot(shots.file("bar.png"));
    ASSERT_FALSE(bar.empty());
    int gold = 0;
    for (int y = 385; y < 415; ++y)
        for (int x = 503; x < 508; ++x)
            gold += bar.at(x, y).r > 200 && bar.at(x, y).g > 180 && bar.at(x, y).b < 160;
    EXPECT_GT(gold, 40);
    int blue = 0, red = 0;
    for (int y = 340; y < 480; ++y)
        for (int x = 30; x < 560; ++x) {
            const ShotPixel& p = bar.at(x, y);
            blue += p.b > 180 && p.r < 90;
            red += p.r > 180 && p.g < 90 && p.b < 90;
        }
    EXPECT_GT(blue, 20);
    EXPECT_GT(red, 20);
}

} // namespace

// ---------------------------------------------------------------------------
// Replays: every demo battle recorded with the party led by the computer, in
// both modes with two seeds, and played back; the playback prints the line
// the recording printed (result, rounds, actions, commands and the digest of
// the roles and the bag as the loop ends).

namespace {

std::string replayLineOf(const std::string& output)
{
    for (const std::string& line : linesOf(output))
        if (line.rfind("replay: ", 0) == 0)
            return line;
    return std::string();
}

struct RecordedBattle {
    int battle;
    int mode;
};

class BattleReplayTest : public BattleRunTest, public ::testing::WithParamInterface<RecordedBattle> {};

} // namespace

TEST_P(BattleReplayTest, APlaybackEndsAsItsRecording)
{
    const RecordedBattle c = GetParam();
    TempDir files;
    for (const char* seed : {"1", "2"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        const std::string file = files.file(std::string("seed") + seed + ".zyrrep");
        const ProgramResult live =
            run(kBattleRun, {"--data", demo->path(), "--battle", std::to_string(c.battle), "--mode",
                             std::to_string(c.mode), "--seed", seed, "--record", file});
        ASSERT_EQ(live.exitStatus, 0) << live.output;
        const std::string recorded = replayLineOf(live.output);
        ASSERT_FALSE(recorded.empty()) << live.output;
        const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", file});
        EXPECT_EQ(played.exitStatus, 0) << played.output;
        EXPECT_EQ(replayLineOf(played.output), recorded) << played.output;
        EXPECT_NE(played.output.find("verify " + file + ": ok"), std::string::npos) << played.output;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDemoBattle, BattleReplayTest,
                         ::testing::Values(RecordedBattle{0, 1}, RecordedBattle{0, 2}, RecordedBattle{1, 1},
                                           RecordedBattle{1, 2}, RecordedBattle{2, 1}, RecordedBattle{2, 2},
                                           RecordedBattle{803, 1}, RecordedBattle{803, 2}),
                         [](const ::testing::TestParamInfo<RecordedBattle>& info) {
                             return "Battle" + std::to_string(info.param.battle) + "Mode" +
                                    std::to_string(info.param.mode);
                         });

// A record that cannot be written is a failed run, not a replay line: a
// script that records and then verifies must not go on without its file.
TEST_F(BattleRunTest, ARecordThatCannotBeWrittenFailsTheRun)
{
    TempDir files;
    const std::string file = files.file("no such folder/battle.zyrrep");
    const ProgramResult live = run(kBattleRun, {"--data", demo->path(), "--battle", "1", "--mode", "1", "--seed", "1",
                                                "--record", file});
    EXPECT_EQ(live.exitStatus, 1) << live.output;
    EXPECT_NE(live.output.find("exception: the record was not written to " + file), std::string::npos)
        << live.output;
    EXPECT_TRUE(replayLineOf(live.output).empty()) << live.output;
}

// The kept replays of tests/fixtures/replays play to the lines written
// beside them.
TEST_F(BattleRunTest, TheKeptReplaysPlayAsTheyWereRecorded)
{
    const std::string folder = std::string(MIREL_SOURCE_DIR) + "/tests/fixtures/replays/";
    std::ifstream expected(folder + "expected.txt");
    ASSERT_TRUE(expected.good());
    int checked = 0;
    for (std::string line; std::getline(expected, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string file = folder + line.substr(0, space);
        const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", file});
        EXPECT_EQ(played.exitStatus, 0) << played.output;
        EXPECT_EQ(replayLineOf(played.output), line.substr(space + 1)) << file;
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// The automatic replay a battle of the runners' step leaves (each role walks
// one cell outside a command, then dispatches command 0, which never walks)
// plays back as the battle was fought, in both modes: the walks are in it.
TEST_F(BattleRunTest, TheAutomaticReplaysOfTheStepPlayBackWalksAndAll)
{
    const std::filesystem::path replays = std::filesystem::path(demo->path()) / "replay";
    for (const char* mode : {"1", "2"}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        std::filesystem::remove_all(replays);
        const ProgramResult live = run(kBattleRun, {"--data", demo->path(), "--battle", "1", "--mode", mode, "--seed",
                                                    "3", "--fighters", "1"});
        ASSERT_EQ(live.exitStatus, 0) << live.output;
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(replays))
            if (entry.path().extension() == ".zyrrep")
                files.push_back(entry.path().string());
        ASSERT_EQ(files.size(), 1u);
        CReplayInfo replay;
        ASSERT_GT(replay.loadFromFile(files[0].c_str()), 0);
        int walks = 0;
        for (const ReplayAction& action : replay.actions)
            for (const attack_info& command : action.attacks)
                walks += command.command == CMD_NONE;
        EXPECT_GT(walks, 0) << "the step's walks are recorded";
        const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", files[0]});
        EXPECT_EQ(played.exitStatus, 0) << played.output.substr(played.output.size() - std::min<size_t>(2000, played.output.size()));
        EXPECT_NE(played.output.find("verify " + files[0] + ": ok"), std::string::npos);
    }
    std::filesystem::remove_all(replays);
}

// The kept replay of the bandit fight with one command's effect list cut:
// the playback says once that the record is faulty and plays on to the end
// the record holds.
TEST_F(BattleRunTest, AKeptReplayWithACutEffectListIsToldOnceAndPlaysOn)
{
    const std::string kept = std::string(MIREL_SOURCE_DIR) + "/tests/fixtures/replays/bandits_turns.zyrrep";
    CReplayInfo replay;
    ASSERT_GT(replay.loadFromFile(kept.c_str()), 0);
    // The first turn of a role whose last command's list holds a blow.
    bool cut = false;
    for (ReplayAction& action : replay.actions) {
        if (action.actor < 0 || action.damageLists.empty() || action.damageLists.size() != action.attacks.size())
            continue;
        const ReplayAction::EffectList& last = action.damageLists.back();
        if (std::any_of(last.begin(), last.end(), [](const RoleActionEffect& e) { return e.hpChange < 0; })) {
            action.damageLists.pop_back();
            cut = true;
            break;
        }
    }
    ASSERT_TRUE(cut);
    TempDir files;
    const std::string file = files.file("cut.zyrrep");
    ASSERT_EQ(replay.saveToFile(file.c_str()), 0);
    const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", file});
    EXPECT_EQ(played.exitStatus, 1) << played.output;
    const std::string warning = utf8(u8"log: Warning: Replay中attack数目多于damage数目。\n");
    const size_t first = played.output.find(warning);
    EXPECT_NE(first, std::string::npos) << played.output;
    EXPECT_EQ(played.output.find(warning, first + 1), std::string::npos) << "told more than once";
    EXPECT_NE(played.output.find("verify " + file + ": 1 warnings or errors in the log"), std::string::npos)
        << played.output;
    // Every recorded action played, to the recorded result and rounds.
    const std::string line = replayLineOf(played.output);
    const std::string prefix = "replay: result " + std::to_string(replay.result) + " rounds " +
                               std::to_string(replay.rounds) + " actions " + std::to_string(replay.actions.size()) + " ";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    EXPECT_EQ(played.output.find("exception"), std::string::npos) << played.output;
}

// A replay that does not fit the game is refused, and the runner says so.
TEST_F(BattleRunTest, VerifyingRefusesWhatIsNoReplay)
{
    TempDir files;
    files.write("junk.zyrrep", "not a replay");
    const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", files.file("junk.zyrrep")});
    EXPECT_EQ(played.exitStatus, 1) << played.output;
    EXPECT_NE(played.output.find(": refused"), std::string::npos) << played.output;
}
