// The demo played as a player plays it, from the title, by the key scripts of
// tests/tools/playthrough/ on the map runner (its --title mode, the fake
// clock, headless): a new game saved at the village's tablet; the next start
// loading that slot and going on through the town and the mountain road to
// the temple and the ending, which records the playthrough and brings the
// title back.  At the named points the test reads the place, the scene and
// the cell, the bag, the team, the HP, the lead's arts and the state words;
// the game's log may hold no warning or error line.  The bandit fight goes
// into the main road at its one marked place.
#include "demo_folder_copy.h"
#include "playthrough_road.h"
#include "shot_pixels.h"
#include "files/xml_config.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRunner = std::string(MIREL_BINARY_DIR) + "/tests/runners/map_run/map_run";
const std::string kScripts = std::string(MIREL_SOURCE_DIR) + "/tests/tools/playthrough/";

// The steps of a key script: one a line, "#" lines and blank lines left out.
std::vector<std::string> scriptSteps(const std::string& name)
{
    std::ifstream in(kScripts + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> steps;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            steps.push_back(line);
    }
    return steps;
}

std::vector<std::string> withFight(const std::string& fight)
{
    EXPECT_TRUE(std::ifstream(kScripts + fight).good()) << fight;
    return playthroughStepsWithFight(fight);
}

// The line "LABEL: words ... | bag ... | team ... | life ... | arts ... |
// inner I light L | worn W A M | playthrough P unlocked U" cut into its
// sections.
std::map<std::string, std::string> stateAt(const std::string& output, const std::string& label)
{
    std::map<std::string, std::string> sections;
    const std::string start = "\n" + label + ": words";
    const size_t at = output.find(start);
    if (at == std::string::npos)
        return sections;
    std::string line = "words" + output.substr(at + start.size(), output.find('\n', at + 1) - at - start.size());
    size_t from = 0;
    while (from < line.size()) {
        size_t bar = line.find(" | ", from);
        const std::string part = line.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        const size_t space = part.find(' ');
        sections[part.substr(0, space)] = space == std::string::npos ? "" : part.substr(space + 1);
        from = bar == std::string::npos ? line.size() : bar + 3;
    }
    return sections;
}

// The checkpoint line "LABEL: place P scene S world X Y scene-cell X Y ...
// title T buttons N ..." as "place P scene S cell X Y title T buttons N".
std::string placeAt(const std::string& output, const std::string& label)
{
    const std::string start = "\n" + label + ": place ";
    const size_t at = output.find(start);
    if (at == std::string::npos)
        return "";
    std::istringstream line(output.substr(at + start.size(), output.find('\n', at + 1) - at - start.size()));
    std::string word;
    int place = 0, scene = 0, x = 0, y = 0, title = 0, buttons = 0;
    line >> place >> word >> scene >> word >> x >> y >> word >> x >> y;
    while (line >> word)
        if (word == "title")
            line >> title >> word >> buttons;
    std::ostringstream out;
    out << "place " << place << " scene " << scene;
    if (place == 1)
        out << " cell " << x << " " << y;
    out << " title " << title << " buttons " << buttons;
    return out.str();
}

// The runner's line "LABEL: objects N kinds ... events D" after the label.
std::string objectsAt(const std::string& output, const std::string& label)
{
    const std::string start = "\n" + label + ": objects ";
    const size_t at = output.find(start);
    if (at == std::string::npos)
        return "";
    return output.substr(at + start.size(), output.find('\n', at + 1) - at - start.size());
}

// The trace line of instruction `opcode` with its parameters.
std::string trace(int opcode, const std::string& parameters)
{
    const size_t count = parameters.empty() ? 0 : size_t(std::count(parameters.begin(), parameters.end(), ' ') + 1);
    return "Instruction " + std::to_string(opcode) + " is called. Parameter length = " + std::to_string(count) +
           ", para: " + parameters + " \n";
}

size_t countOf(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++count;
    return count;
}

class PlaythroughTest : public DemoFolderSuite {
protected:
    void SetUp() override
    {
        copyDemo(folder);
        shots = folder.file("shots");
        std::filesystem::create_directories(shots);
    }
    // One start of the game from the title with the steps.
    ProgramResult play(std::vector<std::string> options, const std::vector<std::string>& steps)
    {
        std::vector<std::string> argv = {kRunner, folder.path(), "--title", "--levels", "--shots", shots};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back("--keys");
        argv.insert(argv.end(), steps.begin(), steps.end());
        return runProgram(argv, folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    }
    // The first start: the new game, named 林小舟, saved at the tablet.
    void playToTheTablet()
    {
        const ProgramResult first = play({"--seed", "7", "--text", utf8(u8"林"), "--text", utf8(u8"小舟")},
                                         scriptSteps("new_game_to_the_tablet.txt"));
        ASSERT_EQ(first.exitStatus, 0) << first.output;
        ASSERT_NE(first.output.find("\ndone\n"), std::string::npos) << first.output;
        EXPECT_EQ(playthroughWarnings(first.output), std::vector<std::string>{}) << first.output;
        EXPECT_EQ(placeAt(first.output, "title"), "place 3 scene 70 title 1 buttons 5");
        EXPECT_NE(first.output.find(utf8(u8"\nlead: lead 林小舟 sex 0 ")), std::string::npos) << first.output;
        // After the opening: the oar, the travel money and the medicine.
        EXPECT_EQ(placeAt(first.output, "village"), "place 1 scene 70 cell 13 27 title 0 buttons 0");
        const auto village = stateAt(first.output, "village");
        EXPECT_EQ(village.at("bag"), "174*70 2*2 1*6 11*1 9*5 8*1");
        EXPECT_EQ(village.at("team"), "0");
        EXPECT_EQ(village.at("arts"), "1:900 4:0 3:0 15:300");
        // The new game's 精钢剑 and 棉夹袄 worn, no art equipped.
        EXPECT_EQ(village.at("worn"), "27 26 -1");
        EXPECT_EQ(village.at("inner"), "0 light 0");
        EXPECT_EQ(village.at("playthrough"), "1 unlocked 1");
        EXPECT_EQ(placeAt(first.output, "saved"), "place 1 scene 70 cell 13 28 title 0 buttons 0");
        ASSERT_TRUE(folder.exists("save/mirel_save1.zx"));
        for (const char* shot : {"opening", "village", "save"})
            EXPECT_FALSE(loadShot(shots + "/" + shot + ".png").empty()) << shot;
    }
    TempDir folder;
    std::string shots;
};

TEST_F(PlaythroughTest, TheMainRoadLeadsFromANewGameThroughASavedSlotToTheEndingAndBackToTheTitle)
{
    playToTheTablet();
    const ProgramResult second = play({}, scriptSteps("tablet_to_the_ending.txt"));
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    ASSERT_NE(second.output.find("\ndone\n"), std::string::npos) << second.output;
    EXPECT_EQ(playthroughWarnings(second.output), std::vector<std::string>{}) << second.output;
    EXPECT_NE(second.output.find("Game progress 1 is loaded."), std::string::npos) << second.output;

    // Loaded where it was saved, with what the lead carried there.
    EXPECT_EQ(placeAt(second.output, "loaded"), "place 1 scene 70 cell 13 28 title 0 buttons 0");
    const auto loaded = stateAt(second.output, "loaded");
    EXPECT_EQ(loaded.at("bag"), "174*70 2*2 1*6 11*1 9*5 8*1");
    const std::string life = loaded.at("life");
    EXPECT_EQ(placeAt(second.output, "world"), "place 0 scene 70 title 0 buttons 0");
    EXPECT_EQ(placeAt(second.output, "town"), "place 1 scene 71 cell 16 28 title 0 buttons 0");
    // 陆辞远 taught 流云剑 (art 2) and the status art 运气疗伤 (760); 阮青萝
    // joined with her medicine.
    EXPECT_EQ(stateAt(second.output, "taught").at("arts"), "1:900 4:0 3:0 15:300 2:100 760:0");
    const auto joined = stateAt(second.output, "joined");
    EXPECT_EQ(joined.at("team"), "0 56");
    EXPECT_EQ(joined.at("bag"), "174*70 2*2 1*7 11*1 9*5 8*1");
    EXPECT_EQ(joined.at("life"), life + " 56 220/220");
    // The shop sells a 粗布衣 for 25 silver, the pawnshop takes the 清风散
    // for 40; a 干粮 eaten from the menu's bag.
    EXPECT_EQ(stateAt(second.output, "bought").at("bag"), "174*45 2*2 1*7 11*1 9*5 8*1 4*1");
    EXPECT_EQ(stateAt(second.output, "sold").at("bag"), "174*85 2*2 1*7 9*5 8*1 4*1");
    EXPECT_EQ(stateAt(second.output, "eaten").at("bag"), "174*85 2*1 1*7 9*5 8*1 4*1");
    // The 粗布衣 put on: the 棉夹袄 goes to the bag; then 静心诀 (art 3)
    // equipped as the lead's internal art.
    const auto worn = stateAt(second.output, "worn");
    EXPECT_EQ(worn.at("bag"), "174*85 2*1 1*7 9*5 8*1 26*1");
    EXPECT_EQ(worn.at("worn"), "27 4 -1");
    EXPECT_EQ(worn.at("inner"), "0 light 0");
    EXPECT_EQ(stateAt(second.output, "inner").at("inner"), "3 light 0");
    // The east gate leads onto the mountain road; the toll costs 50 silver.
    EXPECT_EQ(placeAt(second.output, "mountain"), "place 1 scene 72 cell 12 22 title 0 buttons 0");
    EXPECT_EQ(stateAt(second.output, "pastchief").at("bag"), "174*35 2*1 1*7 9*5 8*1 26*1");
    EXPECT_EQ(placeAt(second.output, "temple"), "place 1 scene 73 cell 7 10 title 0 buttons 0");
    // The ending: the oar left at the temple, the playthrough recorded (the
    // second unlocked, 阮青萝 met at difficulty 2: the title's nine buttons).
    EXPECT_EQ(placeAt(second.output, "end"), "place 3 scene 73 title 1 buttons 9");
    const auto end = stateAt(second.output, "end");
    EXPECT_EQ(end.at("bag"), "174*35 2*1 1*7 9*5 26*1");
    EXPECT_EQ(end.at("worn"), "27 4 -1");
    EXPECT_EQ(end.at("playthrough"), "1 unlocked 2");
    EXPECT_TRUE(folder.exists("save/profile2"));
    for (const char* shot : {"town", "mountain", "temple", "monk", "end"})
        EXPECT_FALSE(loadShot(shots + "/" + shot + ".png").empty()) << shot;
}

// The fight at the road's marked place, fought by keys through the command
// menu (bandit_fight.txt): the lead eats a 金创药 at the ford in round 1,
// crosses it and strikes, follows the chief back along the road striking
// him, and the chief falls below a third of his HP in round 9.  The bandits beaten
// leave their token; the monk's other words lead to the same ending.
TEST_F(PlaythroughTest, TheBanditFightWonByKeysLeavesTheTokenAndTheRoadGoesOnToTheEnding)
{
    playToTheTablet();
    const ProgramResult second = play({}, withFight("bandit_fight.txt"));
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    ASSERT_NE(second.output.find("\ndone\n"), std::string::npos) << second.output;
    EXPECT_EQ(playthroughWarnings(second.output), std::vector<std::string>{}) << second.output;
    EXPECT_NE(second.output.find("Enter battle 1."), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("\nchoose: focus 106\n"), std::string::npos) << second.output;
    // The fight's start: the lead and the allies on the west bank, the
    // bandits by the pass; its end: won in round 9, the lead still standing.
    EXPECT_NE(second.output.find("\nfight: round 1 actor 0 result 0\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(utf8(u8"\nrole 0: number 0 林小舟 team 0 cell 24 30 ")), std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("\nwon: round 9 actor 4 result 1\n"), std::string::npos) << second.output;
    const auto past = stateAt(second.output, "pastchief");
    // The 金创药 eaten in the fight gone from the bag (seven before it), the
    // token gained; the lead with the HP the fight left, and 阮青萝, who
    // fell, back on her feet with 1 HP.
    EXPECT_EQ(past.at("bag"), "174*85 2*1 1*6 9*5 8*1 26*1 144*1");
    EXPECT_EQ(past.at("team"), "0 56");
    EXPECT_EQ(past.at("life"), "0 53/950 56 1/220");
    EXPECT_EQ(placeAt(second.output, "end"), "place 3 scene 73 title 1 buttons 9");
    for (const char* shot : {"battle", "medicine"})
        EXPECT_FALSE(loadShot(shots + "/" + shot + ".png").empty()) << shot;
}

// The sparring bout by keys (sparring_bout.txt), where the road marks it:
// 陆辞远 talked to again after his teaching; the lead steps beside 钱掌柜 and
// casts 运气疗伤 from the art menu, 陆辞远 strikes them both with 流云剑, and
// for three rounds the lead heals at the start of his turn (the art's power,
// 30, up to his most HP); he strikes 陆辞远 from round 2 on, 钱掌柜 eats from
// the bag, then rests; 陆辞远 falls in round 5.  Won or lost, the bout changes
// nothing the road carries but the 干粮 钱掌柜 ate: 陆辞远 heals the party after it.
TEST_F(PlaythroughTest, TheSparringBoutFoughtByKeysIsWonAndLeavesTheRoadAsItWas)
{
    playToTheTablet();
    std::vector<std::string> steps = scriptSteps("tablet_to_the_ending.txt");
    steps.resize(size_t(std::find(steps.begin(), steps.end(), "state:taught") - steps.begin()) + 1);
    ASSERT_EQ(steps.back(), "state:taught");
    const std::vector<std::string> bout = scriptSteps("sparring_bout.txt");
    steps.insert(steps.end(), bout.begin(), bout.end());
    const ProgramResult second = play({}, steps);
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    ASSERT_NE(second.output.find("\ndone\n"), std::string::npos) << second.output;
    EXPECT_EQ(playthroughWarnings(second.output), std::vector<std::string>{}) << second.output;
    EXPECT_NE(second.output.find("Enter battle 2."), std::string::npos) << second.output;
    // The lead and 钱掌柜 (both led by the player), 阮青萝 beside them.
    EXPECT_NE(second.output.find("\nsparring: round 1 actor 0 result 0\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(utf8(u8"\nrole 1: number 3 钱掌柜 team 0 cell 31 31 facing 2 ai 0 ")), std::string::npos)
        << second.output;
    // The lead's HP and the art's rounds left at each turn: struck after the
    // cast, healed at the start of his turns in rounds 2 to 4, no more in
    // round 5.
    const auto leadAt = [&](const std::string& label) {
        const size_t at = second.output.find("\n" + label + ": battle ");
        const size_t line = second.output.find("\nrole 0: ", at);
        const size_t hp = second.output.find(" hp ", line);
        const size_t next = second.output.find("\nrole 1: ", line);
        const size_t buffs = second.output.find("\nbuffs 0:", line);
        if (at == std::string::npos || line == std::string::npos)
            return std::string("missing");
        std::string seen = second.output.substr(hp + 4, second.output.find(' ', hp + 4) - hp - 4);
        if (buffs != std::string::npos && buffs < next)
            seen += " |" + second.output.substr(buffs + 9, second.output.find('\n', buffs + 1) - buffs - 9);
        return seen;
    };
    const std::vector<std::pair<std::string, std::string>> course = {
        {"sparring", "980/980"},          {"cast", "963/980 | 760:3"},   {"healed", "980/980 | 760:2"},
        {"struck2", "962/980 | 760:2"},   {"healed2", "980/980 | 760:1"}, {"struck3", "963/980 | 760:1"},
        {"healed3", "980/980"},           {"struck4", "963/980"},         {"unhealed", "963/980"}};
    for (const auto& [label, seen] : course)
        EXPECT_EQ(leadAt(label), seen) << label;
    EXPECT_NE(second.output.find(" hp 963/980 mp 921/971 "), std::string::npos) << "the art's MP paid";
    EXPECT_NE(second.output.find(utf8(u8"\nrole 3: number 4 陆辞远 team 1 cell 33 31 ")), std::string::npos)
        << "陆辞远 came to strike";
    EXPECT_NE(second.output.find("\nboutwon: round 5 actor 0 result 1\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(utf8(u8"\nrole 3: number 4 陆辞远 team 1 cell -1 -1 alive 0 hp 0/520 ")),
              std::string::npos)
        << second.output;
    const auto taught = stateAt(second.output, "taught");
    const auto sparred = stateAt(second.output, "sparred");
    ASSERT_FALSE(sparred.empty()) << second.output;
    EXPECT_EQ(taught.at("bag"), "174*70 2*2 1*6 11*1 9*5 8*1");
    EXPECT_EQ(sparred.at("bag"), "174*70 2*1 1*6 11*1 9*5 8*1");
    for (const char* part : {"team", "life", "arts", "words"})
        EXPECT_EQ(sparred.at(part), taught.at(part)) << part;
}

// The second road (half_real_time_bout.txt): a new game in the half-real-time
// mode, to 澜州城 and the sparring bout, won there by keys as the fighters'
// bars fill (the lead acts twice before 钱掌柜, and follows 陆辞远 about).  With the main road's
// fights, a battle won in each mode.
TEST_F(PlaythroughTest, TheSecondRoadWinsTheSparringBoutInTheHalfRealTimeMode)
{
    const ProgramResult run = play({"--seed", "7", "--text", utf8(u8"林"), "--text", utf8(u8"小舟")},
                                   scriptSteps("half_real_time_bout.txt"));
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_EQ(playthroughWarnings(run.output), std::vector<std::string>{}) << run.output;
    EXPECT_EQ(placeAt(run.output, "town2"), "place 1 scene 71 cell 16 28 title 0 buttons 0");
    EXPECT_EQ(stateAt(run.output, "taught2").at("arts"), "1:900 4:0 3:0 15:300 2:100 760:0");
    EXPECT_NE(run.output.find("Enter battle 2."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nhalfreal: round 1 actor 0 result 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nhalfwon: round 4 actor 0 result 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(utf8(u8"\nrole 3: number 4 陆辞远 team 1 cell -1 -1 alive 0 hp 0/520 ")),
              std::string::npos)
        << run.output;
    const auto won = stateAt(run.output, "halfwon");
    ASSERT_FALSE(won.empty()) << run.output;
    // One 干粮 fewer: 钱掌柜 ate it in the bout.
    EXPECT_EQ(stateAt(run.output, "taught2").at("bag"), "174*70 2*2 1*6 11*1 9*5 8*1");
    EXPECT_EQ(won.at("bag"), "174*70 2*1 1*6 11*1 9*5 8*1");
}

// Back to the title while the opening walks (title_during_the_opening.txt):
// the opening ends there, the title comes back with nothing of the game left
// under it, and a second new game plays its own opening to the village as
// the first start of the road does.  The first opening's last instruction
// (贺伯 back to his place) never runs: it runs once, at the second's end.
TEST_F(PlaythroughTest, TheTitleChosenWhileTheOpeningWalksEndsTheOpeningForASecondNewGame)
{
    const std::string lin = utf8(u8"林"), xiaozhou = utf8(u8"小舟");
    const ProgramResult run = play({"--seed", "7", "--text", lin, "--text", xiaozhou, "--text", lin, "--text", xiaozhou},
                                   scriptSteps("title_during_the_opening.txt"));
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_EQ(playthroughWarnings(run.output), std::vector<std::string>{}) << run.output;
    // The picture menu stood over the opening's walk.
    EXPECT_NE(run.output.find("\nmenu: qmenu "), std::string::npos) << run.output;
    EXPECT_TRUE(objectsAt(run.output, "menu").ends_with(" events 1")) << run.output;
    EXPECT_EQ(countOf(run.output, "The game in play is left for the title.\n"), 1u) << run.output;
    EXPECT_EQ(placeAt(run.output, "again"), "place 3 scene 70 title 1 buttons 5");
    EXPECT_EQ(objectsAt(run.output, "again"), objectsAt(run.output, "title"));
    EXPECT_EQ(countOf(run.output, trace(3, "70 0 -2 -2 -2 -2 -2 -2 -2 -2 -2 14 22")), 1u) << run.output;
    EXPECT_EQ(placeAt(run.output, "village"), "place 1 scene 70 cell 13 27 title 0 buttons 0");
    const auto village = stateAt(run.output, "village");
    ASSERT_FALSE(village.empty()) << run.output;
    EXPECT_EQ(village.at("bag"), "174*70 2*2 1*6 11*1 9*5 8*1");
    EXPECT_EQ(village.at("team"), "0");
    EXPECT_TRUE(objectsAt(run.output, "village").ends_with(" events 0")) << run.output;
}

// A save loaded from the picture menu while the opening walks (the same keys
// up to the menu, then 读档 and the first slot, saved at the village's
// tablet): the loaded game goes on with the tablet's last talk, the opening
// does not (its last instruction never runs), and then no event runs.
TEST_F(PlaythroughTest, ASaveLoadedWhileTheOpeningWalksEndsTheOpening)
{
    // The tablet's event on the new game, 记下, the first slot.
    const ProgramResult saved = runProgram({kRunner, folder.path(), "--event", "696", "--keys", "return", "return",
                                            "left", "return", "return", "return", "return", "return"},
                                           folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    ASSERT_NE(saved.output.find("Game progress 1 is saved."), std::string::npos) << saved.output;
    std::vector<std::string> steps = scriptSteps("title_during_the_opening.txt");
    steps.resize(size_t(std::find(steps.begin(), steps.end(), "objects:menu") - steps.begin()) + 1);
    steps.insert(steps.end(), {"tap:w", "wait:800", "tap:return", "wait:1000", "objects:talk", "tap:return",
                               "wait:1000", "print:loaded", "state:loaded", "objects:loaded"});
    const ProgramResult run = play({"--seed", "7", "--text", utf8(u8"林"), "--text", utf8(u8"小舟")}, steps);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;
    EXPECT_EQ(playthroughWarnings(run.output), std::vector<std::string>{}) << run.output;
    EXPECT_NE(run.output.find("\nmenu: qmenu "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The game in play is left for game progress 1.\n"), std::string::npos) << run.output;
    EXPECT_TRUE(objectsAt(run.output, "talk").ends_with(" events 1")) << run.output;
    EXPECT_EQ(placeAt(run.output, "loaded"), "place 1 scene 70 cell 13 25 title 0 buttons 0");
    // The slot's bag: the new game's, without the oar and the money the
    // opening gave before its walk.
    EXPECT_EQ(stateAt(run.output, "loaded").at("bag"), "174*20 2*2 1*3 11*1 9*5");
    EXPECT_EQ(countOf(run.output, trace(3, "70 0 -2 -2 -2 -2 -2 -2 -2 -2 -2 14 22")), 0u) << run.output;
    EXPECT_TRUE(objectsAt(run.output, "loaded").ends_with(" events 0")) << run.output;
}

// The fight lost by keys (bandit_fight_lost.txt): the lead only rests while
// the bandits beat his allies and gives the fight up with F4 after round 20.
// The party wakes healed in the temple, the bandits still on the road; the
// allies who fought beside it, 阮青萝 and 岳山 (who is no member), are healed
// too.
TEST_F(PlaythroughTest, TheBanditFightGivenUpByKeysWakesThePartyHealedInTheTemple)
{
    playToTheTablet();
    std::vector<std::string> steps = withFight("bandit_fight_lost.txt");
    steps.resize(size_t(std::find(steps.begin(), steps.end(), "state:pastchief") - steps.begin()) + 1);
    steps.insert(steps.end(), {"role:63:yueshan", "role:56:ruan"});
    const ProgramResult second = play({}, steps);
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    ASSERT_NE(second.output.find("\ndone\n"), std::string::npos) << second.output;
    EXPECT_EQ(playthroughWarnings(second.output), std::vector<std::string>{}) << second.output;
    EXPECT_NE(second.output.find("Enter battle 1."), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("\nlost: round 21 actor 0 result 2\n"), std::string::npos) << second.output;
    const auto lost = stateAt(second.output, "pastchief");
    const auto joined = stateAt(second.output, "joined");
    // In the temple, the team whole again, nothing gained.
    EXPECT_EQ(lost.at("bag"), "174*85 2*1 1*7 9*5 8*1 26*1");
    EXPECT_EQ(lost.at("team"), "0 56");
    EXPECT_EQ(lost.at("life"), joined.at("life"));
    EXPECT_NE(second.output.find("\nyueshan: role 63 life 240/240 force 100/100 stamina 100 poison 0 injury 0\n"),
              std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("\nruan: role 56 life 220/220 force 150/150 stamina 100 poison 0 injury 0\n"),
              std::string::npos)
        << second.output;
    // The state words: in a scene, scene 73, on (7, 9).
    std::istringstream words(lost.at("words"));
    std::vector<int> word((std::istream_iterator<int>(words)), std::istream_iterator<int>());
    ASSERT_EQ(word.size(), 10u) << lost.at("words");
    EXPECT_EQ(word[0], 1);
    EXPECT_EQ(word[3], 7);
    EXPECT_EQ(word[4], 9);
    EXPECT_EQ(word[9], 73);
}

} // namespace
