// The hit rates a frame shows over the targeted roles while the player aims
// an art: asked of the damage query as an estimate, cached per role (a rate
// of 0 asked again), at most 100, in the setting's wording, only for arts
// that harm, and without leaving the query's bookings in the roles' effects;
// each over its receiver's life bars on a plate of its own.  The target cell
// of a choice wears a thick ring.
#include "battle/commands/command_fixture.h"

#include "files/settings.h"
#include "graphics/graph_interface.h"

#include <algorithm>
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
        hero = put(1, 0, 26, 24); // its cell's mark (yellow) well below the bandit's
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
    // Yellow pixels of the rate's text above the bandit's cell: left of its
    // point by more than 20 (where only "命中" reaches) and from there on;
    // and the rows and columns they take.
    struct Yellow {
        int left = 0, right = 0;
        int top = 480, bottom = -1, first = 640, last = -1;
    };
    static bool yellow(const ZYR_COLOR& c) { return c.red > 200 && c.green > 200 && c.blue < 80; }
    Yellow frame()
    {
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        field().drawView();
        const GridPoint s = bandits();
        Yellow y;
        for (int py = 0; py < s.y - 20; ++py)
            for (int px = s.x - 60; px < s.x + 60; ++px)
                if (yellow(ScreenSurface->getPixel(px, py))) {
                    ++(px < s.x - 20 ? y.left : y.right);
                    y.top = std::min(y.top, py);
                    y.bottom = std::max(y.bottom, py);
                    y.first = std::min(y.first, px);
                    y.last = std::max(y.last, px);
                }
        return y;
    }
    GridPoint bandits() { return field().tileToScreen(22, 20, 20, 20); }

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

// The rate stands over the receiver's life bars, where no figure or bar of
// the frame is drawn after it, on a dark plate through which nothing shows.
TEST_F(HitRatePreview, TheRateStandsOverTheReceiversLifeBarsOnItsOwnPlate)
{
    ShowHitRate = 1;
    ShowLifeBar = 1;
    script("计算攻击伤害", "&结果 <-- {0: 64.6}\n");
    aim(5);
    // A bright map under the text, as a figure or a lit tile would be.
    CGraphInterface* map = field().getSurface();
    ASSERT_NE(map, nullptr);
    map->fillRect(0, 0, map->width, map->height, 230, 230, 230, 255);
    const ZYR_RECT bars = field().lifeBarBox(at(bandit), bandits());
    const Yellow y = frame();
    ASSERT_GT(y.left + y.right, 0);
    EXPECT_LT(y.bottom, bars.y) << "the text reaches into the life bars";
    EXPECT_GT(y.top, bars.y - 24) << "the text is far from its receiver";
    // Between the text's strokes: the plate, the shadow and the strokes'
    // soft edges (yellow blended into the plate), never the map's grey.
    int plate = 0, bright = 0;
    for (int py = y.top; py <= y.bottom; ++py)
        for (int px = y.first; px <= y.last; ++px) {
            const ZYR_COLOR c = ScreenSurface->getPixel(px, py);
            if (c.blue > 150)
                ++bright;
            else if (c.red < 90 && c.green < 90)
                ++plate;
        }
    EXPECT_GT(plate, 0);
    EXPECT_EQ(bright, 0);
}

// The target cell of a choice: a ring outside the cell's outline, white
// between near-black edges, its back and front halves; none without one.
TEST_F(HitRatePreview, TheTargetCellWearsAThickRingOutsideItsOutline)
{
    ShowHitRate = 0;
    aim(5);
    const GridPoint s = bandits();
    const int middle = s.y - 9;
    auto pixel = [](int x, int y) {
        const ZYR_COLOR c = ScreenSurface->getPixel(x, y);
        return std::array<int, 3>{c.red, c.green, c.blue};
    };
    const std::array<int, 3> white{255, 255, 255}, edge{1, 1, 1};
    frame();
    EXPECT_NE(pixel(s.x, middle - 13), white);
    EXPECT_NE(pixel(s.x, middle + 13), white);
    field().targetCellX = 22;
    field().targetCellY = 20;
    frame();
    for (int side : {-1, 1}) { // the back half, the front half
        SCOPED_TRACE(side);
        for (int d = 3; d <= 5; ++d) {
            EXPECT_EQ(pixel(s.x, middle + side * (9 + d)), white) << d;
            EXPECT_EQ(pixel(s.x + 10, middle + side * (9 + d - 5)), white) << d;
        }
        EXPECT_EQ(pixel(s.x, middle + side * 11), edge);
        EXPECT_EQ(pixel(s.x, middle + side * 15), edge);
    }
    field().targetCellX = -1;
    field().targetCellY = -1;
}

} // namespace
