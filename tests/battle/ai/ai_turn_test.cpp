// A computer-led turn: its least time on screen, the second attack, a turn
// without a command; the "自动" menu and the policy dialog with keys.
#include "battle/battle_seams.h"
#include "battle/ai/ai_fixture.h"
#include "battle/ai/obj_set_ai_dlg.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"

#include <SDL/SDL.h>

namespace {

constexpr int kTurnFist = 100;

class AiTurn : public AiGame {
protected:
    void SetUp() override
    {
        AiGame::SetUp();
        damagingArt(kTurnFist, ArtKind::Fist, 3, 50);
    }
    // An enemy with the fist next to a party member.
    int16_t fighterPair()
    {
        // The two stand one cell apart, inside the fist's reach of 3, so the actor can strike
        // without moving. The result is the actor's index on the field, for at() and runAITurn();
        // its record is still reached by role number, as role(10).
        const int16_t actor = npc(10, 1, 10, 10);
        knows(10, {kTurnFist});
        put(20, 0, 11, 10, 500);
        return actor;
    }
    // The attack commands dispatched (not their hits).
    std::vector<attack_info> attacks() const
    {
        // One attack can leave several records, so those marked singleHit are skipped and the
        // count is of commands, not of roles struck.
        std::vector<attack_info> found;
        for (const attack_info& r : recording.records())
            if (r.command == CMD_ATTACK && !r.singleHit)
                found.push_back(r);
        return found;
    }
};

} // namespace

TEST_F(AiTurn, TheTurnLastsAtLeastItsTimeAtTheBattleSpeed)
{
    struct Case {
        int speed;
        uint32_t decisionMs;
        uint64_t waited;
    };
    // The rows fit a least time of 1300 ms minus 100 ms per speed step, less the time the decision
    // took. Speed 4 gives 900 ms, so a decision of 300 ms leaves 600 to wait. One of 2000 ms is
    // already over the limit, and the wait is 0 rather than a wrapped unsigned difference.
    const Case cases[] = {{8, 0, 500}, {0, 0, 1300}, {4, 300, 600}, {4, 2000, 0}};
    for (const Case& c : cases) {
        freshField();
        const int16_t actor = fighterPair();
        BattleSpeed = c.speed;
        // The decision takes its time: the first draw moves the clock on.
        bool first = true;
        // This replaces the fixture's source, so values given to feed() would not be used here.
        // The clock moves on the first draw only; otherwise the decision time would grow with the
        // number of draws.
        battleRandomSource = [&] {
            if (first)
                ui().advance(c.decisionMs);
            first = false;
            return 99;
        };
        // Zeroed just before the turn so that waits from earlier rows are not counted.
        nominalWaitMs = 0;
        field().runAITurn(actor);
        EXPECT_EQ(nominalWaitMs, c.waited) << "speed " << c.speed << " decision " << c.decisionMs;
    }
    BattleSpeed = 4;
}

TEST_F(AiTurn, ASecondAttackWithTheSameArtAndTarget)
{
    const int16_t actor = fighterPair();
    role(10)[RoleField::DoubleAttack] = 1;
    field().runAITurn(actor);
    const std::vector<attack_info> done = attacks();
    // An ASSERT, because the lines below index done[1].
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].attackIndex, 0);
    EXPECT_EQ(done[1].attackIndex, 1);
    EXPECT_EQ(done[1].art, done[0].art);
    EXPECT_EQ(done[1].targetX, done[0].targetX);
    EXPECT_EQ(done[1].targetY, done[0].targetY);
}

TEST_F(AiTurn, NoSecondAttackWithASpecialArtOrTwoAttacksInOne)
{
    for (int twice : {1, 2}) {
        freshField();
        const int16_t actor = fighterPair();
        role(10)[RoleField::DoubleAttack] = int16_t(twice);
        // The file name carries the art's number, 100 for kTurnFist. With this script the fist
        // counts as a special art, which rules out the second attack that a DoubleAttack of 1
        // would give. In the pass with 2 there is no script, and the single dispatched command
        // stands for both blows.
        if (twice == 1)
            script("skill/skill0100", "&结果 <-- {1: 1}\n");
        // 99 fails the first roll, 4 passes the one in twenty, and 0 picks the first art of the
        // list.
        feed({99, 4, 0}); // one time in twenty: any art, here the special one
        field().runAITurn(actor);
        EXPECT_EQ(attacks().size(), 1u) << "attacksTwice " << twice;
        script("skill/skill0100", "");
    }
}

TEST_F(AiTurn, WithoutACommandAWarningAndTheButtonHidden)
{
    const int16_t actor = put(10, 0, 10, 10);
    // In manual mode the decision gives no command, which is what leads to the warning. The log
    // guard has to exist before the turn runs.
    at(actor).aiType = AI_MANUAL;
    put(20, 1, 11, 10);
    ExpectLogged warned("警告：AI没有选择正确的战斗指令。");
    field().runAITurn(actor);
    EXPECT_TRUE(recording.records().empty());
    EXPECT_FALSE(field().cancelAutoButton->isVisible());
    EXPECT_FALSE(field().cancelAutoButton->isEnabled());
}

TEST_F(AiTurn, APartyMemberPlayedByTheComputerShowsTheCancelButtonWhileItDecides)
{
    const int16_t actor = put(10, 0, 10, 10);
    knows(10, {kTurnFist});
    put(20, 1, 11, 10, 500);
    // The role's own mode is not set here; the mode for the whole party is enough to let the
    // computer decide for it.
    field().autoBattleAi = AI_BALANCED;
    bool shownWhileDeciding = false;
    // runAITurn() returns only after the decision, so the button's state during it is sampled from
    // inside a draw.
    battleRandomSource = [&] {
        shownWhileDeciding = field().cancelAutoButton->isVisible() && field().cancelAutoButton->isEnabled();
        return 99;
    };
    field().runAITurn(actor);
    EXPECT_TRUE(shownWhileDeciding);
    EXPECT_FALSE(field().cancelAutoButton->isVisible());
    EXPECT_EQ(attacks().size(), 1u);
}

TEST_F(AiTurn, AutoModeForTheWholePartyOrTheRole)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        int autoBattle;
        int roleMode;
    };
    const Case cases[] = {
        {"全体, 孤注一掷", {SDLK_a, SDLK_d}, AI_ALL_IN, 0},
        {"自身, 走为上计", {SDLK_s, SDLK_z}, 0, AI_FLEEING},
        {"全体, then Escape", {SDLK_a, SDLK_ESCAPE}, 0, 0},
        {"Escape at once", {SDLK_ESCAPE}, 0, 0},
    };
    for (const Case& c : cases) {
        freshField();
        const int16_t member = put(10, 0, 10, 10);
        const int16_t ally = npc(11, 0, 12, 10, AI_BALANCED);
        // The keys are queued before the menu opens: the first chooses the whole party or the
        // role, the second the policy. Escape at either step leaves both modes at 0.
        for (int key : c.keys)
            ui().tapKey(key);
        field().chooseAutoMode(member);
        EXPECT_EQ(field().autoBattleAi, c.autoBattle) << c.name;
        EXPECT_EQ(at(member).aiType, c.roleMode) << c.name;
        EXPECT_EQ(at(ally).aiType, AI_BALANCED) << c.name << ": an ally keeps its own mode";
    }
}

TEST_F(AiTurn, ThePolicyDialogListsThePartyAndCyclesTheirModes)
{
    const int16_t first = put(10, 0, 10, 10);
    const int16_t second = put(11, 0, 12, 10);
    npc(12, 0, 14, 10);                    // an ally: not listed
    put(20, 1, 20, 10);                    // an enemy: not listed
    const int16_t fallen = put(13, 0, 16, 10);
    at(fallen).alive = 0;
    at(second).aiType = AI_FLEEING;

    CObjSetAIDlg dialog;
    // Queued keys are taken in order by run(), so Escape must come last to close the dialog.
    ui().tapKey(SDLK_DOWN);   // the first role's mode item (two columns, row by row)... then choose it twice
    ui().tapKey(SDLK_RIGHT);
    ui().tapKey(SDLK_RETURN);
    ui().tapKey(SDLK_RETURN);
    ui().tapKey(SDLK_ESCAPE);
    dialog.run(-1, -1);
    EXPECT_EQ(dialog.getX(), 180);
    EXPECT_EQ(dialog.getY(), 20);
    EXPECT_EQ(dialog.listed(), (std::vector<int16_t>{first, second}));
    ASSERT_NE(dialog.menu(), nullptr);
    // Two listed members with two items each: the ally, the enemy and the fallen member add none.
    EXPECT_EQ(dialog.menu()->getItemCount(), 4);
    EXPECT_EQ(int(dialog.menu()->getWidth()), 250);
    (void)first;
    // Whichever mode item the keys reached, its role moved on twice from its mode.
    const int mode0 = at(first).aiType, mode1 = at(second).aiType;
    // Two steps take AI_MANUAL to AI_RECKLESS and AI_FLEEING to AI_BALANCED. Each alternative also
    // demands that the other role kept its mode.
    EXPECT_TRUE((mode0 == AI_RECKLESS && mode1 == AI_FLEEING) || (mode0 == AI_MANUAL && mode1 == AI_BALANCED))
        << mode0 << " " << mode1;
    // In rows of two, the mode items are the odd ones: 1 for the first role and 3 for the second.
    const int item = mode0 == AI_RECKLESS ? 1 : 3;
    EXPECT_EQ(dialog.menu()->getItemText(item), aiModeLabel(item == 1 ? mode0 : mode1));
    EXPECT_EQ(dialog.menu()->getItemTooltip(item), aiModeHelp(item == 1 ? mode0 : mode1));
}

TEST(AiModes, LabelsAndHelpLines)
{
    EXPECT_STREQ(aiModeLabel(0), "手动操作");
    EXPECT_STREQ(aiModeLabel(1), "运筹帷幄");
    EXPECT_STREQ(aiModeLabel(6), "走为上计");
    EXPECT_STREQ(aiModeHelp(5), "一直休息，不移动");
    // A number outside the modes falls back to the label of mode 0.
    EXPECT_STREQ(aiModeLabel(9), "手动操作");
}
