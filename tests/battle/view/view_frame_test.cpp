// The hit rates a frame shows over the targeted roles while the player aims
// an art: asked of the damage query as an estimate, cached per role (a rate
// of 0 asked again), at most 100, in the setting's wording, only for arts
// that harm, and without leaving the query's bookings in the roles' effects.
#include "battle/commands/command_fixture.h"

#include "files/settings.h"
#include "graphics/graph_interface.h"

#include <string>

namespace {

class HitRatePreview : public CommandGame {
protected:
    void SetUp() override
    {
        CommandGame::SetUp();
        savedShowHitRate = ShowHitRate;
        savedShowLifeBar = ShowLifeBar;
        ShowLifeBar = 0;
        hero = put(1, 0, 20, 20);
        bandit = put(3, 1, 22, 20);
        strikingArt(5);
        field().setupPictures();
        field().viewX = 20;
        field().viewY = 20;
    }
    void TearDown() override
    {
        ShowHitRate = savedShowHitRate;
        ShowLifeBar = savedShowLifeBar;
        CommandGame::TearDown();
    }
    // The hero aims the art at the bandit's cell, as the art menu leaves the
    // field before the target choice.
    void aim(int16_t art)
    {
        CObjBattle& f = field();
        attack_info c = attack(hero, art, 22, 20);
        c.attacksTwice = 1;
        c.attackIndex = 1;
        f.beginCommandPreview(c);
        f.uiState = BATTLE_UI_ATTACK_TARGET;
        f.targetTeam = 1;
        std::fill(std::begin(f.areaMask), std::end(f.areaMask), uint8_t(0));
        f.areaMask[battleCell(22, 20)] = 1;
    }
    // Yellow pixels of the rate's text left of the bandit's point (where only
    // "命中" reaches) and from there on, above the cell's outline.
    struct Yellow {
        int left = 0, right = 0;
    };
    Yellow frame()
    {
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        field().drawView();
        const GridPoint s = field().tileToScreen(22, 20, 20, 20);
        Yellow y;
        for (int py = s.y - 20; py < s.y - 11; ++py) // above the cell's outline
            for (int px = s.x - 32; px < s.x + 30; ++px) { // the actor's cell mark ends left of it
                const ZYR_COLOR c = ScreenSurface->getPixel(px, py);
                if (c.red > 200 && c.green > 200 && c.blue < 80)
                    ++(px < s.x - 20 ? y.left : y.right);
            }
        return y;
    }

    int16_t hero = -1, bandit = -1;
    int savedShowHitRate = 0, savedShowLifeBar = 0;
};

TEST_F(HitRatePreview, TheSettingChoosesTheWordingAndTheQueryIsAnEstimate)
{
    script("计算攻击伤害", "&结果 <-- {0: 64.6}\n");
    struct Case {
        int setting;
        bool left, right;
    };
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ShowHitRate = c.setting;
        aim(5);
        trace.clear();
        const Yellow y = frame();
        EXPECT_EQ(y.left > 0, c.left);
        EXPECT_EQ(y.right > 0, c.right);
        if (c.setting == 0) {
            EXPECT_TRUE(callsOf("计算攻击伤害").empty());
            continue;
        }
        EXPECT_EQ(field().hitRates[size_t(bandit)], 65);
        EXPECT_EQ(callsOf("计算攻击伤害"),
                  (std::vector<std::string>{"call 计算攻击伤害 0 1 5 10 0 0 1 0 0 0 0 1 0 0 0 3"}));
    }
}

TEST_F(HitRatePreview, RatesAreCappedCachedAndAZeroIsAskedAgain)
{
    ShowHitRate = 2;
    struct Case {
        const char* answer;
        int shown, callsInTwoFrames;
    };
    const Case cases[] = {{"150", 100, 1}, {"100", 100, 1}, {"37", 37, 1}, {"0", 0, 2}, {"-5", -5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        script("计算攻击伤害", std::string("&结果 <-- {0: ") + c.answer + "}\n");
        aim(5);
        trace.clear();
        EXPECT_GT(frame().right, 0);
        frame();
        EXPECT_EQ(field().hitRates[size_t(bandit)], c.shown);
        EXPECT_EQ(callsOf("计算攻击伤害").size(), size_t(c.callsInTwoFrames));
    }
}

TEST_F(HitRatePreview, AnArtThatHealsShowsNoRate)
{
    script("计算攻击伤害", "&结果 <-- {0: 80}\n");
    for (int setting : {1, 2}) {
        SCOPED_TRACE(setting);
        ShowHitRate = setting;
        for (int kind : {2, 3}) {
            art(5)[SkillField::DamageKind] = int16_t(kind);
            aim(5);
            trace.clear();
            const Yellow y = frame();
            EXPECT_EQ(y.left + y.right, 0);
            EXPECT_TRUE(callsOf("计算攻击伤害").empty());
        }
    }
}

// The query books damage into the receiver's pending effect as a real hit
// does; the preview puts every role's effect back as it found it.
TEST_F(HitRatePreview, ThePreviewLeavesTheRolesEffectsAsTheyWere)
{
    ShowHitRate = 1;
    damageScript(30, "{0: 90}");
    at(bandit).actionEffect.hpChange = -7;
    at(hero).actionEffect.mpChange = 4;
    aim(5);
    frame();
    ASSERT_EQ(field().hitRates[size_t(bandit)], 90);
    EXPECT_EQ(at(bandit).actionEffect.hpChange, -7);
    EXPECT_EQ(at(hero).actionEffect.mpChange, 4);
    EXPECT_EQ(hp(bandit), 100);
}

} // namespace
