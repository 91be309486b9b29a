// A battle that is seen runs the real loops (the walk's, the half-real-time
// tick's, the boxes' waits) on the fake clock, and plays exactly as the same
// battle in the headless mode: the same trace, the same result.
#include "battle/battle_fixture.h"

#include "support/log_guard.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"

#include <string>
#include <vector>

namespace {

UiHarness* harness = nullptr;
std::vector<std::string>* boxTexts = nullptr;

// Answers every wait for a key with Return, noting the text of the boxes shown.
int32_t answerWaits(CObjTimer*, uint32_t)
{
    if (!currentFocusedObj || currentFocusedObj->getKind() != KIND_HOLDER)
        return 0;
    for (const auto& [id, object] : ObjectRegistry)
        if (const auto* box = dynamic_cast<const CObjMsgBox*>(object))
            if (box->isVisible() && box->getText())
                boxTexts->push_back(box->getText());
    harness->tapKey(SDLK_RETURN);
    return 0;
}

class ShownBattle : public BattleGame {
protected:
    void SetUp() override
    {
        BattleGame::SetUp();
        harness = &ui();
        boxTexts = &boxes;
        lineUp(0, {0}, {1, 2});
        script("计算行动值", "对每一个 &S所有活着角色 之中的 $i {\n"
                             "    #角色 <-- ?S战场角色资料($i)\n"
                             "    $角色.行动值 <-- 40 + 15 * $i\n"
                             "}\n");
        script("角色行动后的处理", "如果 $S当前回合数 >= 4 那么 $S战斗状态 <-- 1\n");
        // Every role steps one free cell to the right or, failing that, down.
        onAction = [](CObjBattle& field, int16_t actor) {
            const CBattleRole& role = *field.roleAt(actor);
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}})
                if (field.canWalk(role.x + dx, role.y + dy) && !field.livingRoleOn(role.x + dx, role.y + dy)) {
                    field.walkRoleTo(actor, role.x + dx, role.y + dy);
                    return;
                }
        };
    }
    void TearDown() override
    {
        harness = nullptr;
        boxTexts = nullptr;
        BattleGame::TearDown();
    }

    // The trace of battle 0 in the mode, seen or headless.
    std::vector<std::string> playIn(int mode, bool shown)
    {
        gameData.battleMode = mode;
        headlessMode = !shown;
        trace.clear();
        srand(kSeed);
        play(0);
        return trace;
    }

    std::vector<std::string> boxes;
};

TEST_F(ShownBattle, ASeenBattlePlaysAsTheHeadlessOne)
{
    CObjTimer answerer(10, answerWaits);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // The fixture's data has no pictures for the half-real-time bar.
        const ExpectLogged noBar(mode == 2 ? "half-real-time bar's picture" : "");
        nominalWaitMs = 0;
        const std::vector<std::string> headless = playIn(mode, false);
        const uint64_t nominal = nominalWaitMs;
        EXPECT_GT(nominal, 0u);
        EXPECT_TRUE(boxes.empty());

        const uint32_t before = ui().clock().ticks();
        const std::vector<std::string> shown = playIn(mode, true);
        EXPECT_EQ(shown, headless);
        EXPECT_EQ(nominalWaitMs, nominal);
        EXPECT_EQ(headless.back(), "result 1 rounds 4");
        // The walks and ticks took their time on the clock.
        EXPECT_GE(ui().clock().ticks() - before, nominal);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "战斗胜利，共经过 4 回合。");
        boxes.clear();
    }
}

} // namespace
