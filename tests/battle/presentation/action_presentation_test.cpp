// How an action is shown: its kind, effect and sound; the strike animation's
// frames and fallbacks; the effect frames of both tables; what a seek and the
// headless mode still do; an action played on the screen with its effects.
#include "battle/action_frames.h"
#include "battle/field/attack_area.h"
#include "support/log_guard.h"
#include "battle/commands/command_fixture.h"
#include "battle/presentation/action_animations.h"
#include "battle/presentation/action_presentation.h"
#include "base/headless_mode.h"
#include "support/idx_grp_fill.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kShownArt = 120;
constexpr int kShownFigure = 12;

void setWord(uint8_t* table, int index, int16_t value)
{
    std::memcpy(table + 2 * index, &value, 2);
}

struct Shown {
    ActionPresentation how;
    int32_t placed = -1;
};
Shown lastShown;

class Presentation : public CommandGame {
protected:
    void SetUp() override
    {
        CommandGame::SetUp();
        art(kShownArt)[SkillField::Kind] = ArtKind::Sword;
        art(kShownArt)[SkillField::AreaType] = 0;
        art(kShownArt)[SkillField::MoveDistance] = 3;
        lastShown = Shown();
        actionShownObserver = [](const ActionPresentation& how, int32_t placed) { lastShown = {how, placed}; };
    }
    void TearDown() override
    {
        actionShownObserver = nullptr;
        replaySeeking = false;
        std::memset(gameData.EffectList, 0, sizeof gameData.EffectList);
        std::memset(gameData.NewEffectIndex, 0, sizeof gameData.NewEffectIndex);
        std::memset(gameData.NewEffectData, 0, sizeof gameData.NewEffectData);
        freeAllActionFrames();
        CommandGame::TearDown();
    }
    // Role n's figure kShownFigure with its frame set of `pictures` frames and the
    // frame counts of its five kinds.
    static void figure(int n, std::vector<int16_t> counts, int pictures = 40)
    {
        role(n)[RoleField::Figure] = kShownFigure;
        for (int k = 0; k < 5; ++k)
            role(n)[RoleField::ActionFramesFirst + k] = counts[size_t(k)];
        fillIdxGrp(ActionFrames[kShownFigure], std::vector<std::string>(size_t(pictures), std::string("x")));
    }
};

} // namespace

TEST_F(Presentation, KindEffectAndSoundByCommand)
{
    struct Case {
        const char* name;
        int command;
        int effect;
        int item;
        ActionPresentation expected;
    };
    item(50)[ItemField::Animation] = 7;
    const Case cases[] = {
        {"a large effect: one sound of its own", CMD_ATTACK, 230, -1, {ArtKind::Sword, 230, 31}},
        {"effect 60: sound 9", CMD_ATTACK, 60, -1, {ArtKind::Sword, 60, 9}},
        {"effect 52: sound 52", CMD_ATTACK, 52, -1, {ArtKind::Sword, 52, 52}},
        {"poison", CMD_POISON, 0, -1, {0, 30, 30}},
        {"detox", CMD_DETOX, 0, -1, {0, 36, 36}},
        {"a hidden weapon: its item's animation", CMD_HIDDEN_WEAPON, 0, 50, {0, 7, 7}},
        {"a hidden weapon outside the items: nothing", CMD_HIDDEN_WEAPON, 0, 30000, {0, 0, 0}},
        {"a heal: nothing", CMD_HEAL, 0, -1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        art(kShownArt)[SkillField::EffectNumber] = int16_t(c.effect);
        attack_info command(-1);
        command.command = int16_t(c.command);
        command.art = kShownArt;
        command.item = int16_t(c.item);
        const ActionPresentation got = actionPresentation(command);
        EXPECT_EQ(got.kind, c.expected.kind) << c.name;
        EXPECT_EQ(got.effect, c.expected.effect) << c.name;
        EXPECT_EQ(got.sound, c.expected.sound) << c.name;
    }
    attack_info outside(-1);
    outside.command = CMD_ATTACK;
    outside.art = 30000;
    EXPECT_EQ(actionPresentation(outside).effect, 0) << "an art outside the table";
}

TEST_F(Presentation, StrikeFramesFollowTheKindsThatExist)
{
    figure(30, {0, 0, 2, 3, 0});
    CObjRoleActionAni strike(30);
    EXPECT_EQ(strike.actionNumber(), kShownFigure);
    EXPECT_EQ(strike.animation(0, 0), nullptr);
    ASSERT_NE(strike.animation(2, 1), nullptr);
    // Kind 2 first, direction after direction, then kind 3.
    EXPECT_EQ(strike.animation(2, 0)->getSpriteFrameId(0), 300000000 + kShownFigure * 10000 + 0);
    EXPECT_EQ(strike.animation(2, 1)->getSpriteFrameId(1), 300000000 + kShownFigure * 10000 + 3);
    EXPECT_EQ(strike.animation(3, 0)->getSpriteFrameId(0), 300000000 + kShownFigure * 10000 + 8);
    // A kind without frames plays the first that has them; outside 0..4 as 0.
    strike.play(5, 5, 1, ArtKind::Fist);
    EXPECT_EQ(strike.current(), strike.animation(2, 1));
    strike.play(5, 5, 3, ArtKind::Internal);
    EXPECT_EQ(strike.current(), strike.animation(2, 3));
    strike.play(5, 5, 0, 3);
    EXPECT_EQ(strike.current(), strike.animation(3, 0));
}

TEST_F(Presentation, AShortFrameSetStopsTheFrames)
{
    figure(30, {0, 2, 0, 0, 0}, 5);
    CObjRoleActionAni strike(30);
    EXPECT_EQ(strike.animation(1, 2)->getSpriteFrameId(0), 300000000 + kShownFigure * 10000 + 4);
    EXPECT_EQ(strike.animation(1, 2)->getSpriteFrameId(1), 0) << "no sixth picture";
    EXPECT_EQ(strike.animation(1, 3)->getSpriteFrameId(0), 0);
}

TEST_F(Presentation, AnAnimationNumberOutsideTheTableIsRefused)
{
    for (int number : {1000, 11000, -3}) {
        role(31)[RoleField::Figure] = int16_t(number);
        try {
            CObjRoleActionAni strike(31);
            ADD_FAILURE() << number << " was taken";
        } catch (const ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), 18) << number;
            EXPECT_NE(std::string(e.message()).find("过大"), std::string::npos) << number;
        }
    }
}

TEST_F(Presentation, EffectFramesFromBothTables)
{
    // Effects 0..2 have 1, 2 and 3 frames: effect 2 starts at picture 3.
    for (int e = 0; e < 3; ++e)
        setWord(gameData.EffectList, e, int16_t(e + 1));
    fillIdxGrp(gameData.EffectPictures, std::vector<std::string>(5, std::string("x")));
    ExpectLogged beyond("Effect 2 has frames beyond the effect pictures");
    CObjSkillAni small(2);
    EXPECT_EQ(small.getFrameCount(), 3);
    EXPECT_EQ(small.getSpriteFrameId(0), 400000003);
    EXPECT_EQ(small.getSpriteFrameId(1), 400000004);
    EXPECT_EQ(small.getSpriteFrameId(2), 0) << "beyond the pictures";

    // Effect 201 follows the two frames of effect 200 in the offsets.
    setWord(gameData.NewEffectIndex, 0, 2);
    setWord(gameData.NewEffectIndex, 1, 2);
    setWord(gameData.NewEffectData, 4, 30);
    setWord(gameData.NewEffectData, 5, 20);
    CObjSkillAni large(201);
    EXPECT_EQ(large.getFrameCount(), 2);
    EXPECT_EQ(large.getFrameDx(0), -30);
    EXPECT_EQ(large.getFrameDy(0), -20);

    for (int e : {-1, 504, 150}) {
        CObjSkillAni none(e);
        EXPECT_EQ(none.getFrameCount(), 0) << e;
    }
    setWord(gameData.EffectList, 1, -4);
    CObjSkillAni negative(2);
    EXPECT_EQ(negative.getSpriteFrameId(0), 400000001) << "a negative count counts as none";
}

TEST_F(Presentation, ASeekAndTheHeadlessModeKeepTheStateButShowNothing)
{
    for (bool seeking : {true, false}) {
        freshField();
        replaySeeking = seeking;
        const int16_t actor = put(30, 0, 10, 10);
        const int16_t other = put(31, 1, 10, 12);
        at(other).alive = 0; // the dead are published too
        attack_info c = attack(actor, kShownArt, 10, 12);
        field().rolesInArea.clear();
        field().playActionAnimation(c, -1, -1);
        EXPECT_EQ(at(actor).facing, 3) << "turned down towards its target";
        EXPECT_EQ(field().rolesInArea.size(), 1u);
        EXPECT_TRUE(field().rolesInArea.count(other));
        EXPECT_EQ(lastShown.placed, 0);
        EXPECT_EQ(field().uiState, BATTLE_UI_IDLE);
        EXPECT_EQ(field().areaMask[battleCell(10, 12)], 0) << "the area is cleared afterwards";
    }
}

TEST_F(Presentation, AShownActionPlaysItsEffectOnEveryCellOrOnceOverTheScreen)
{
    headlessMode = false;
    setWord(gameData.EffectList, 5, 2);
    fillIdxGrp(gameData.EffectPictures, std::vector<std::string>(10, std::string("x")));
    setWord(gameData.NewEffectIndex, 30, 3);
    figure(30, {0, 2, 2, 0, 0});
    const int16_t actor = put(30, 0, 10, 10);
    put(31, 1, 12, 10);
    art(kShownArt)[SkillField::AreaType] = AREA_CROSS;
    art(kShownArt)[SkillField::AreaSize] = 1;

    struct Case {
        int effect;
        int placed;
        int sound;
    };
    for (const Case& c : {Case{5, 5, 5}, Case{230, 1, 31}}) {
        art(kShownArt)[SkillField::EffectNumber] = int16_t(c.effect);
        field().playActionAnimation(attack(actor, kShownArt, 12, 10), -1, -1);
        EXPECT_EQ(lastShown.placed, c.placed) << c.effect;
        EXPECT_EQ(lastShown.how.sound, c.sound) << c.effect;
        EXPECT_TRUE(field().effectAnimations.empty());
        EXPECT_EQ(field().walkingRole, -1);
        EXPECT_EQ(field().uiState, BATTLE_UI_IDLE);
    }
    headlessMode = true;
}

TEST_F(Presentation, TheArtAnimationBuiltInShowsAnActionForAScript)
{
    const int16_t actor = put(30, 0, 10, 10);
    put(31, 1, 11, 10);
    put(32, 1, 12, 10);
    runScript(u8"?S播放技能动画(0, 120, 11, 10, 3, 1)\n显示 ?S大小(&S攻击范围内的角色)\n");
    EXPECT_EQ(field().rolesInArea.size(), 3u) << "a square of size 1 around (11, 10)";
    EXPECT_EQ(at(actor).facing, 1);
    ExpectLogged refused("S播放技能动画");
    const std::string output = runScript(u8"?S播放技能动画(9, 120, 11, 10, 3, 1)\n");
    EXPECT_NE(output.find("4104"), std::string::npos) << output;
}
