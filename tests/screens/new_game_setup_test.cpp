// The lead of a new game: the rolled attributes in their draw order, the
// companion copied as the lead, the surname rules, and the rolled branch
// run through the name input and the keep-or-roll question.
#include "support/game_process.h"
#include "platform/platform_seams.h"
#include "support/text.h"
#include "world/world_widget_test.h"

#include "platform/desktop.h"
#include "screens/new_game_setup.h"
#include "script/script_runner.h"
#include "world/records/game_data.h"
#include "world/maps/lead_role.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The tests foretell a random lead by recording the numbers rand() gives for a seed, seeding again
// and running the real code, so the number and order of its draws are part of what they check.
// Recording moves the shared generator on, so srand() must be called again before the code under
// test, with no other draw between. The tests of the whole set-up add a text hook that answers the
// name prompts and timed keys that answer the question, then read the lead from gameData.
std::vector<int> draws(unsigned seed, int count)
{
    srand(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(rand());
    return out;
}

TEST(RolledLead, DrawsInTheFixedOrder)
{
    // One number more than a roll uses, so that the last check can tell where the generator stands
    // afterwards.
    const std::vector<int> r = draws(5, 17);
    RoleRecord role{};
    srand(5);
    rollLeadAttributes(role, 2, 0);
    // A remainder of 0 to 50 gives 950 to 1000. The maximum copies this value and takes no draw of
    // its own.
    EXPECT_EQ(role[RoleField::Life], 950 + r[0] % 51);
    EXPECT_EQ(role[RoleField::MaxLife], role[RoleField::Life]);
    EXPECT_EQ(role[RoleField::Force], 950 + r[1] % 51);
    EXPECT_EQ(role[RoleField::MaxForce], role[RoleField::Force]);
    EXPECT_EQ(role[RoleField::ForceNature], r[2] % 2);
    EXPECT_EQ(role[RoleField::Constitution], 1 + r[3] % 10);
    EXPECT_EQ(role[RoleField::Attack], 91 + r[4] % 10);
    EXPECT_EQ(role[RoleField::Defence], 91 + r[5] % 10);
    EXPECT_EQ(role[RoleField::LightSkill], 91 + r[6] % 10);
    EXPECT_EQ(role[RoleField::Healing], 11 + r[7] % 10);
    EXPECT_EQ(role[RoleField::Detoxing], 11 + r[8] % 10);
    EXPECT_EQ(role[RoleField::PoisonResistance], 11 + r[9] % 10);
    // These two are set without a draw: r[9] was the poison resistance and the next one used is
    // r[10].
    EXPECT_EQ(role[RoleField::Poisoning], 0);
    EXPECT_EQ(role[RoleField::AttackPoison], 0);
    EXPECT_EQ(role[RoleField::Fist], 41 + r[10] % 10 + 50); // talent 0: fist + 50
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(role[RoleField::Fist + k], 41 + r[size_t(10 + k)] % 10) << k;
    // The remainder is 0 or 1, so the aptitude is either 50 or 100.
    EXPECT_EQ(role[RoleField::Aptitude], 50 * (1 + r[15] % 2));
    EXPECT_EQ(rand(), r[16]); // sixteen draws, no more
}

TEST(RolledLead, TheBalancedTalentDrawsNoForceNatureAndTalentsAddTheirBonus)
{
    const std::vector<int> r = draws(9, 16);
    RoleRecord role{};
    srand(9);
    rollLeadAttributes(role, 1, 9);
    EXPECT_EQ(role[RoleField::ForceNature], 2);
    // Without the draw for the force nature, everything after it moves up one place: r[2] here
    // instead of r[3], and r[14] for the aptitude instead of r[15].
    EXPECT_EQ(role[RoleField::Constitution], 1 + r[2] % 10);
    EXPECT_EQ(role[RoleField::Aptitude], 50 * (1 + r[14] % 2));

    struct Case {
        int talent;
        std::vector<int> fields;
        int expected; // -1: base + 50
    } cases[] = {
        {1, {RoleField::Sword}, -1},
        {4, {RoleField::HiddenWeapon}, -1},
        {5, {RoleField::Healing, RoleField::Detoxing}, 300},
        {6, {RoleField::Poisoning, RoleField::PoisonResistance, RoleField::AttackPoison}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.talent);
        // Both rolls start from the same seed, so they share their base values and any difference
        // comes from the talent. A sword of 45 in the plain roll must be 95 in the gifted one,
        // while the fields with 300 get that value whatever was rolled.
        RoleRecord plain{}, gifted{};
        srand(3);
        rollLeadAttributes(plain, 1, 8);
        srand(3);
        rollLeadAttributes(gifted, 1, c.talent);
        for (int f : c.fields)
            EXPECT_EQ(gifted[f], c.expected < 0 ? plain[f] + 50 : c.expected) << f;
    }
}

TEST(CompanionLead, SurnamesAndTheMurongPrefix)
{
    struct Case {
        const char* name;
        int length;
    } cases[] = {{"东方未明", 2}, {"公孙云", 2}, {"独孤剑", 2}, {"令狐行", 1}, {"Lu", 1}, {"", 1}};
    for (const Case& c : cases) {
        // Zeroed first, because memcpy brings no terminator with it.
        char field[kRoleNameBytes] = {};
        memcpy(field, c.name, strlen(c.name));
        EXPECT_EQ(surnameLengthOf(field), c.length) << c.name;
    }
    EXPECT_EQ(murongName("&晚晴"), "慕容晚晴");
    // The prefix takes four bytes and each further character two, so four characters would make
    // twelve and the last is dropped. With the single-byte letter in the next case the whole is
    // eleven bytes, and a cut at ten would split 三, so nine remain.
    EXPECT_EQ(murongName("&一二三四"), "慕容一二三");   // cut to ten bytes
    EXPECT_EQ(murongName("&a一二三"), "慕容a一二");     // never inside a character
    EXPECT_EQ(murongName("&"), "慕容");
}

class NewGameSetUp : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        savedRoot_ = scriptRoot;
        scriptRoot = "mirel/velt/";
        writeStartableDataFolder(folder().path());
        resetScriptState();
        ui().clock().armWatchdog(600000);
    }
    void TearDown() override
    {
        // The hook may hold references to locals of the test body, which are gone by now, so it
        // must not outlive the test.
        setInputTextHook(nullptr);
        resetScriptState();
        scriptRoot = savedRoot_;
        WorldWidgetTest::TearDown();
    }
    std::string savedRoot_;
};

TEST_F(NewGameSetUp, ACopiedCompanionKeepsTheLeadsMoralityAndFamily)
{
    gameData.allocateRecordTables(80, 1, 1, 1, 1);
    RoleRecord& lead = *gameData.role(0);
    RoleRecord& companion = *gameData.role(76);
    // Each value tells its source and its field: on the lead, 1020 in field 20 was copied and -20
    // was left alone.
    for (int f = 0; f < RoleRecord::kFieldCount; ++f) {
        lead[f] = int16_t(-f);
        companion[f] = int16_t(1000 + f);
    }
    // The loop above has filled the name's words with numbers too. Clearing them also ends the
    // text that follows.
    memset(companion.text(RoleField::Name), 0, kRoleNameBytes);
    memcpy(companion.text(RoleField::Name), "&青萝", strlen("&青萝"));
    copyRoleAsLead(76);
    for (int f = 9; f <= 142; ++f) {
        // The fields skipped here are checked one by one below: two keep the lead's values, the
        // points become 0 and the equipment becomes -1.
        if (f == RoleField::Morality || f == RoleField::Family || f == RoleField::AttributePoints ||
            (f >= RoleField::Weapon && f <= RoleField::Mount))
            continue;
        EXPECT_EQ(lead[f], 1000 + f) << f;
    }
    EXPECT_EQ(lead[RoleField::Morality], -RoleField::Morality);
    EXPECT_EQ(lead[RoleField::Family], -RoleField::Family);
    EXPECT_EQ(lead[RoleField::AttributePoints], 0);
    EXPECT_EQ(lead[RoleField::Figure], 1000);
    for (int f : {RoleField::Weapon, RoleField::Armour, RoleField::Mount})
        EXPECT_EQ(lead[f], -1) << f;
    EXPECT_EQ(lead[143], -143); // beyond field 142 nothing is copied
    EXPECT_EQ(std::string(lead.textOf(RoleField::Name, kRoleNameBytes)), "慕容青萝");
    EXPECT_EQ(gameData.GameStateWords[StateWord::surnameLength], 2);
    // The filler makes the companion's Sex non-zero, so this run expects 2561.
    EXPECT_EQ(worldFigureBase, companion[RoleField::Sex] == 0 ? 2501 : 2561);
}

TEST_F(NewGameSetUp, TheRolledBranchAsksTheNameAndKeepsItThroughARoll)
{
    std::vector<std::string> prompts;
    // The first prompt gets the surname and the second the given name. A total of two prompts then
    // shows that rolling again does not ask for the name again.
    setInputTextHook([&](const std::string& prompt, const std::string&) -> std::optional<std::string> {
        prompts.push_back(prompt);
        return prompts.size() == 1 ? utf8(u8"林") : utf8(u8"小舟");
    });
    after(50, [&] { ui().tapKey(SDLK_n); });   // roll again
    after(100, [&] { ui().tapKey(SDLK_y); });  // keep
    // Two rolls of sixteen draws: the refused one uses r[0] to r[15] and the kept one r[16] to
    // r[31].
    const std::vector<int> r = draws(21, 32);
    srand(21);
    NewGameChoices choices;
    // The choices count from 0 and the game's values from 1, so playthrough 0, difficulty 2,
    // battle mode 1 and sex 1 are expected as 1, 3, 2 and 2. The talent is stored as its art, 321,
    // and not as its index.
    choices.playthroughIndex = 0;
    choices.difficultyIndex = 2;
    choices.battleModeIndex = 1;
    choices.sexIndex = 1;
    choices.talentIndex = 3;
    choices.talentArt = 321;
    ASSERT_EQ(newGameBranch(choices), NewGameBranch::Rolled);
    setUpNewGameFrom(choices);

    ASSERT_EQ(prompts.size(), 2u);
    const RoleRecord& lead = *gameData.role(0);
    EXPECT_EQ(std::string(lead.textOf(RoleField::Name, kRoleNameBytes)), "林小舟");
    EXPECT_EQ(gameData.GameStateWords[StateWord::surnameLength], 1);
    EXPECT_EQ(lead[RoleField::Sex], 2);
    EXPECT_EQ(lead[RoleField::Figure], 528);
    EXPECT_EQ(lead[RoleField::Talent], 321);
    EXPECT_EQ(lead[RoleField::Life], 950 + r[16] % 51); // the second roll is kept
    EXPECT_EQ(lead[RoleField::Aptitude], 50 * (1 + r[31] % 2));
    EXPECT_EQ(gameData.playthrough, 1u);
    EXPECT_EQ(gameData.difficulty, 3);
    EXPECT_EQ(gameData.battleMode, 2);
}

// The keep-or-roll question is pure red, which reads on black alone: it
// stands in a black box, whatever the page under it.
TEST_F(NewGameSetUp, TheRollsQuestionStandsInABlackBox)
{
    // The page is one even light grey, so a black pixel can only come from the box, and 200 above
    // it shows that the box ends before y 30.
    writePicture(TestPicture{"mirel/pic/newgame/status_bg.png", 640, 480, 200, 200, 200});
    setInputTextHook([](const std::string&, const std::string&) -> std::optional<std::string> { return utf8(u8"林"); });
    // Zeros in the first would pass as black if the callback never ran, but the second would then
    // fail its comparison with 200.
    std::array<int, 3> inside{}, above{};
    after(50, [&] {
        inside = pixel(395, 62); // right of the question's last glyph
        above = pixel(395, 30);
        ui().tapKey(SDLK_y);
    });
    startFrameTimer();
    NewGameChoices choices;
    choices.difficultyIndex = 2;
    ASSERT_EQ(newGameBranch(choices), NewGameBranch::Rolled);
    setUpNewGameFrom(choices);
    EXPECT_LE(std::max({inside[0], inside[1], inside[2]}), 1);
    EXPECT_EQ(above, (std::array<int, 3>{200, 200, 200}));
}

TEST_F(NewGameSetUp, TheBranchFollowsTheChoices)
{
    NewGameChoices choices;
    choices.difficultyIndex = 0;
    EXPECT_EQ(newGameBranch(choices), NewGameBranch::RandomLegend);
    // A chosen companion outranks the difficulty, at 0 as at 3. The value 0 means that none is
    // chosen, and the difficulty alone then decides.
    choices.chosenCompanion = 56;
    EXPECT_EQ(newGameBranch(choices), NewGameBranch::CompanionCopy);
    choices.difficultyIndex = 3;
    EXPECT_EQ(newGameBranch(choices), NewGameBranch::CompanionCopy);
    choices.chosenCompanion = 0;
    EXPECT_EQ(newGameBranch(choices), NewGameBranch::Rolled);
}

} // namespace
