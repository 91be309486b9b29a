/*
 * Pins how an art is described to the player and how a team member is chosen. The first suite
 * fills art records and talk texts, then compares describeSkill's GBK bytes, colour codes
 * included, with text assembled by header and labelled; it also covers the cut at the buffer's end
 * and isSpecialSkill. The second drives chooseTeamMember, which waits until its menu is answered,
 * so whileShown has to be set up before the call it serves. Both suites work on the global
 * gameData.
 */
#include "world/bindings/script_skills.h"

#include "world/bindings_fixture.h"

#include "files/file_services.h"
#include "script/script_runner.h"
#include "support/widget_fixture.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/obj_menu.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

class SkillDescriptions : public BindingsWorld {
protected:
    void SetUp() override
    {
        BindingsWorld::SetUp();
        // UseText and PassiveText hold these talk numbers.
        setTalks({{1, gbk(u8"打出一套拳")}, {2, gbk(u8"内力充盈")}});
    }
    // Takes the numbers as shown, not as stored. The name's width counts GBK bytes: two characters
    // fill 4 of the 10 and get 6 blanks, then the separating one. The buffer is reused, so its
    // content must reach `out` before the next snprintf.
    static std::string header(const char8_t* name, int hit, int charge, int force)
    {
        char text[64];
        std::string out = colour(33);
        snprintf(text, sizeof text, "%-10s ", gbk(name).c_str());
        out += text + colour(5) + gbk(u8"命中") + colour(240);
        snprintf(text, sizeof text, "%3d", hit);
        out += text + std::string("    ") + colour(5) + gbk(u8"耗气") + colour(240);
        snprintf(text, sizeof text, "%3d", charge);
        out += text + std::string("    ") + colour(5) + gbk(u8"耗内") + colour(240);
        snprintf(text, sizeof text, "%3d", force);
        return out + text + "#";
    }
    static std::string labelled(const char8_t* label, const std::string& value)
    {
        return colour(5) + gbk(label) + colour(240) + value;
    }
};

TEST_F(SkillDescriptions, AnOrdinaryArtWithValuesCombinationsStateAndUse)
{
    setArtName(10, gbk(u8"长拳"));
    art(10)[SkillField::Kind] = ArtKind::Fist;
    art(10)[SkillField::HitRate] = 80;
    art(10)[SkillField::Charge] = 2;
    art(10)[SkillField::ForceCost] = 4;
    art(10)[SkillField::SelfDamageRate] = 5;
    art(10)[SkillField::MoveDistance] = 3;
    // The sign picks the effect: -2 inflicts the state that 2 removes (see art 41 below).
    art(10)[SkillField::State] = -2;
    art(10)[SkillField::StateChance] = 7;
    art(10)[SkillField::StateRounds] = 3;
    art(10)[SkillField::UseText] = 1;
    setArtName(12, gbk(u8"连环"));
    art(12)[SkillField::TriggerArt] = 10;
    art(12)[SkillField::TriggerChance] = 40;
    setArtName(11, gbk(u8"后发"));
    art(11)[SkillField::TriggerArt] = 10;
    art(11)[SkillField::TriggerChance] = 25;
    // The stored ForceCost of 4 is expected as 20, while 80 and 2 appear unchanged. Arts whose
    // TriggerArt is 10 are listed by art number, 11 before 12, although 12 was set up first. A
    // StateChance of 7 is padded to 07%.
    std::string expected = header(u8"长拳", 80, 2, 20) + labelled(u8"自伤", " 5     ") +
                           labelled(u8"移动距离", " 3  ") + "#" + colour(240) + gbk(u8"后发") + "      " + colour(5) +
                           "25% " + colour(240) + gbk(u8"连环") + "      " + colour(5) + "40% " + colour(240) + "07%" +
                           colour(5) + gbk(u8"造成") + colour(240) + gbk(u8"虚弱三回合") + "#" + labelled(u8"使用效果：", gbk(u8"打出一套拳")) + "#";
    // Stops the test on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(describeSkill(10, false, false), nullptr);
    EXPECT_EQ(std::string(describeSkill(10, false, false)), expected);
}

TEST_F(SkillDescriptions, InternalArtsShowTheEquipmentEffectOnlyWhenAsked)
{
    setArtName(20, gbk(u8"纯阳功"));
    art(20)[SkillField::Kind] = ArtKind::Internal;
    art(20)[SkillField::PassiveText] = 2;
    art(20)[SkillField::UseText] = 1;
    art(20)[SkillField::SelfDamageRate] = 9; // not shown for internal arts
    std::string use = labelled(u8"使用效果：", gbk(u8"打出一套拳")) + "#";
    EXPECT_EQ(std::string(describeSkill(20, true, false)), header(u8"纯阳功", 0, 0, 0) + use);
    // The last argument alone differs from the call before; it puts the PassiveText line ahead of
    // the use line.
    EXPECT_EQ(std::string(describeSkill(20, true, true)),
              header(u8"纯阳功", 0, 0, 0) + labelled(u8"装备效果：", gbk(u8"内力充盈")) + "#" + use);
}

TEST_F(SkillDescriptions, SpecialAndStateRemovingArts)
{
    gameData.statusSkillSet[30] = 1;
    art(30)[SkillField::UseText] = 1;
    art(30)[SkillField::CriticalRate] = 50;
    // 100 removes all states at once, and -100 (art 42) inflicts a random one.
    art(40)[SkillField::State] = 100;
    art(41)[SkillField::State] = 2;
    art(42)[SkillField::State] = -100;
    art(42)[SkillField::StateChance] = 100;
    art(42)[SkillField::StateRounds] = 12;
    art(43)[SkillField::State] = 55; // no such state: nothing written
    EXPECT_EQ(std::string(describeSkill(30, false, false)),
              header(u8"", 0, 0, 0) + labelled(u8"使用效果：", gbk(u8"打出一套拳")) + "#");
    EXPECT_EQ(std::string(describeSkill(40, false, false)), header(u8"", 0, 0, 0) + labelled(u8"解除", gbk(u8"所有")) + "   ");
    EXPECT_EQ(std::string(describeSkill(41, false, false)), header(u8"", 0, 0, 0) + labelled(u8"解除", gbk(u8"虚弱")) + "   ");
    // Twelve rounds appear as digits, whereas the three rounds of the first test are written as a
    // Chinese numeral.
    EXPECT_EQ(std::string(describeSkill(42, false, false)), header(u8"", 0, 0, 0) + colour(240) + "100%" +
                                                                labelled(u8"造成", gbk(u8"随机状态")) + "12" + gbk(u8"回合"));
    EXPECT_EQ(std::string(describeSkill(43, false, false)), header(u8"", 0, 0, 0));
    // Art numbers outside the table give null, not an error, so a caller must check before reading
    // the text.
    EXPECT_EQ(describeSkill(-1, false, false), nullptr);
    EXPECT_EQ(describeSkill(1000, false, false), nullptr);
}

TEST_F(SkillDescriptions, ATalkNumberOutsideTheTextsIsRefused)
{
    // One past the last talk text, as SetUp provides 1 and 2.
    art(50)[SkillField::UseText] = 3;
    try {
        describeSkill(50, false, false);
        FAIL() << "no error";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 4104);
    }
}

// Many combinations fill the buffer: it ends on a whole colour code or character.
TEST_F(SkillDescriptions, ALongDescriptionStopsInsideItsBuffer)
{
    // A name of 5 characters takes 10 GBK bytes, so 300 names need 3000 bytes, well beyond the
    // 1999 allowed below.
    for (int j = 100; j < 400; ++j) {
        setArtName(j, gbk(u8"很长的名字"));
        art(j)[SkillField::TriggerArt] = 10;
    }
    std::string text = describeSkill(10, false, false);
    EXPECT_LE(text.size(), 1999u);
    EXPECT_GT(text.size(), 1990u);
    // Walk the units: a colour code, a two-byte character or a single byte.
    size_t i = 0;
    // A unit cut in half would carry i past the end: a lone 27 as the last of 1999 bytes would
    // leave i at 2000. Without the cast, a signed char would make the high bytes negative.
    while (i < text.size())
        i += text[i] == 27 || uint8_t(text[i]) >= 0x81 ? 2 : 1;
    EXPECT_EQ(i, text.size());
}

TEST_F(SkillDescriptions, SpecialArtsByCollectionOrScript)
{
    gameData.lightSkillSet[5] = 1;
    gameData.internalSkillSet[6] = 1;
    // The script's name carries the art number padded to four digits, and its result of 1 makes
    // the art special.
    writeScript("skill/skill0123", u8"$结果 <-- 1\n");
    EXPECT_TRUE(isSpecialSkill(5));
    EXPECT_TRUE(isSpecialSkill(6));
    EXPECT_TRUE(isSpecialSkill(123));
    EXPECT_FALSE(isSpecialSkill(124));
}

} // namespace

namespace {

// The party-member chooser over a party of three: 叶归舟 (the lead), 贺伯 and
// 阮青萝, with an item script that lets only women use item 25.
class TeamMemberChooser : public WidgetTest {
protected:
    // The file cache is cleared after the scripts are written, so that no answer from before they
    // existed is kept. The temporary streams close at the end of their statements, so both files
    // are complete by then.
    void SetUp() override
    {
        WidgetTest::SetUp();
        game_ = std::make_unique<SmallGame>();
        savedRoot_ = scriptRoot;
        scriptRoot = "velt/";
        std::filesystem::create_directories("velt");
        std::ofstream("velt/alias.velt");
        // Argument 1 is the role and argument 2 the item. An empty result permits the use; other
        // text is the reason against it. Item 25 gives the reason for role 1 and stays empty for
        // role 2.
        std::ofstream(std::string("velt/是否能使用某物品.velt"))
            << "~结果 <-- \"\"\n如果 $参数2 = 25 且 $参数1 != 2 那么 ~结果 <-- \"只有女子才能使用。\"\n";
        clearFileExistsCache();
        resetScriptState();
        const char* names[] = {"叶归舟", "贺伯", "阮青萝"};
        for (int r = 0; r < 3; ++r) {
            SmallGame::setRoleName(r, names[r]);
            // Slot r holds role r, so slot and role numbers coincide in these tests.
            gameData.TeamList[r] = int16_t(r);
        }
        gameData.recomputeDerivedValues();
    }
    void TearDown() override
    {
        resetScriptState();
        scriptRoot = savedRoot_;
        clearFileExistsCache();
        game_.reset();
        WidgetTest::TearDown();
    }

    // The menu the chooser shows (it takes the focus), checked by `look`
    // while it runs; then the keys are pressed.
    void whileShown(std::function<void(CObjMenu&)> look, std::vector<int> keys)
    {
        // Runs during the chooser's wait, when whileShown has already returned; hence look and
        // keys are captured by value. A failed ASSERT leaves just this lambda, and then no key is
        // pressed.
        after(20, [this, look, keys] {
            CObjMenu* menu = dynamic_cast<CObjMenu*>(currentFocusedObj);
            ASSERT_NE(menu, nullptr);
            look(*menu);
            for (int key : keys)
                ui().tapKey(key);
        });
    }
    // Folds the enabled state into the text, so that one comparison covers order, wording and
    // state.
    static std::vector<std::string> texts(const CObjMenu& menu)
    {
        std::vector<std::string> out;
        for (int i = 0; i < menu.getItemCount(); ++i)
            out.push_back(menu.getItemText(i) + (menu.isItemEnabled(i) ? "" : " (disabled)"));
        return out;
    }

    std::unique_ptr<SmallGame> game_;
    std::string savedRoot_;
};

// Item -2 leaves out the lead. The answer is the team slot, not the menu row: row 0 gives 1, and
// one step down gives 2. The negative coordinates put the menu at 270, 60.
TEST_F(TeamMemberChooser, WithoutTheLeadTheFirstEntryIsTeamSlotOne)
{
    whileShown(
        [](CObjMenu& menu) {
            EXPECT_EQ(texts(menu), (std::vector<std::string>{"贺伯", "阮青萝"}));
            EXPECT_EQ(menu.getX(), 270);
            EXPECT_EQ(menu.getY(), 60);
            EXPECT_EQ(menu.getWidth(), 100u);
        },
        {SDLK_RETURN});
    EXPECT_EQ(chooseTeamMember(-2, -1, -5), 1);
    EXPECT_EQ(currentFocusedObj == nullptr || dynamic_cast<CObjMenu*>(currentFocusedObj) == nullptr, true);

    whileShown([](CObjMenu& menu) { EXPECT_EQ(menu.getItemCount(), 2); }, {SDLK_DOWN, SDLK_RETURN});
    EXPECT_EQ(chooseTeamMember(-2, 10, 20), 2);
}

TEST_F(TeamMemberChooser, EscapeGivesMinusOneAndTheWholeTeamIsOfferedWithoutAnItem)
{
    whileShown(
        [](CObjMenu& menu) {
            EXPECT_EQ(texts(menu), (std::vector<std::string>{"叶归舟", "贺伯", "阮青萝"}));
            EXPECT_EQ(menu.getX(), 30);
            EXPECT_EQ(menu.getY(), 40);
        },
        {SDLK_ESCAPE});
    EXPECT_EQ(chooseTeamMember(-1, 30, 40), -1);
}

TEST_F(TeamMemberChooser, AMemberWhoCannotUseTheItemIsShownWithTheReason)
{
    whileShown(
        [](CObjMenu& menu) {
            EXPECT_EQ(texts(menu), (std::vector<std::string>{"叶归舟 (disabled)", "贺伯 (disabled)", "阮青萝"}));
            EXPECT_EQ(menu.getItemTooltip(1), "只有女子才能使用。");
            EXPECT_EQ(menu.getItemTooltip(2), "");
        },
        {SDLK_RETURN, SDLK_ESCAPE}); // the disabled first entry cannot be chosen
    // Return on the disabled row leaves the menu open, so the -1 comes from Escape.
    EXPECT_EQ(chooseTeamMember(25, -1, -1), -1);

    whileShown([](CObjMenu&) {}, {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN});
    EXPECT_EQ(chooseTeamMember(25, -1, -1), 2);
}

TEST_F(TeamMemberChooser, ALargeTeamShowsTwelveRowsAndAnEmptyTeamAnswersZero)
{
    // Slots 3 to 13 bring the team to 14; without the lead 13 entries remain, one more than the
    // visible rows.
    for (int r = 3; r < 14; ++r)
        gameData.TeamList[r] = int16_t(r);
    SmallGame::setPlaythrough(2); // room for 14
    ASSERT_EQ(gameData.teamMemberCount, 14);
    whileShown(
        [](CObjMenu& menu) {
            EXPECT_EQ(menu.getItemCount(), 13);
            EXPECT_EQ(menu.visibleRows, 12);
        },
        {SDLK_ESCAPE});
    EXPECT_EQ(chooseTeamMember(-2, -1, -1), -1);

    std::fill(gameData.TeamList, gameData.TeamList + kTeamSlots, int16_t(-1));
    gameData.recomputeDerivedValues();
    // No keys are scheduled here: an empty team has to be answered without waiting for a menu, and
    // its 0 differs from the -1 of Escape.
    EXPECT_EQ(chooseTeamMember(-1, -1, -1), 0);
}

} // namespace
