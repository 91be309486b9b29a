// Where a computer-led role acts from and at: the cells it can reach, the
// scored areas, flight, support, and the way towards the nearest enemy.
#include "battle/ai/ai_fixture.h"

#include <string>

namespace {

// One art for each area shape, so that a test can choose how far the target cell may lie from the
// enemy it hits.
constexpr int kLine = 110, kCross = 111, kPoint = 112;

class PositionChoice : public AiGame {
protected:
    void SetUp() override
    {
        AiGame::SetUp();
        damagingArt(kLine, ArtKind::Sword, 5, 50, AREA_LINE, 3);
        damagingArt(kCross, ArtKind::Fist, 2, 50, AREA_CROSS, 1);
        damagingArt(kPoint, ArtKind::Fist, 1, 50, AREA_POINT, 0);
    }
    // Command, art and level are settled before selectAttackPosAI() runs; the move and target
    // cells are what it fills in. A result of 0 means that it found a place, 1 that it did not.
    attack_info attackWith(int16_t actor, int art)
    {
        attack_info c(actor);
        c.command = CMD_ATTACK;
        c.art = int16_t(art);
        c.level = 9;
        return c;
    }
    static std::string cell(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
};

} // namespace

TEST_F(PositionChoice, WithoutStepsOnlyTheOwnCell)
{
    const int16_t actor = npc(10, 1, 10, 10);
    put(20, 0, 11, 10);
    // Out of reach, so the neighbour at (11, 10) is the one possible target.
    put(21, 0, 20, 20);
    attack_info c = attackWith(actor, kPoint);
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_COUNT_ENEMIES), 0);
    EXPECT_EQ(cell(c.moveX, c.moveY), "10,10");
    EXPECT_EQ(cell(c.targetX, c.targetY), "11,10");
}

TEST_F(PositionChoice, NegativeStepsCountAsNone)
{
    const int16_t actor = npc(10, 1, 10, 10);
    at(actor).totalMoveSteps = 0;
    // 0 steps in total minus 5 walked gives -5. Taken as it is, that would exclude even the role's
    // own cell.
    at(actor).stepsWalked = 5;
    put(20, 0, 30, 30);
    const GridPoint own = field().approachNearestEnemy(actor);
    EXPECT_EQ(own.x, 10);
    EXPECT_EQ(own.y, 10);
    attack_info c = attackWith(actor, kPoint);
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_COUNT_ENEMIES), 1);
    EXPECT_EQ(cell(c.moveX, c.moveY), "10,10");
}

TEST_F(PositionChoice, ALineIsAimedAtANeighbourInItsDirection)
{
    const int16_t actor = npc(10, 1, 10, 10);
    at(actor).totalMoveSteps = 0;
    put(20, 0, 10, 12); // two cells down: a line of 3 from (10, 11) reaches it
    attack_info c = attackWith(actor, kLine);
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_COUNT_ENEMIES), 0);
    // For a line the target cell gives a direction, so it is the neighbour and not the enemy's
    // cell at (10, 12).
    EXPECT_EQ(cell(c.targetX, c.targetY), "10,11");
}

TEST_F(PositionChoice, TheWeakestEnemyWinsWhateverElseIsHit)
{
    // A cross of size 1 at (20, 10) hits the three at 80 HP; one at 50 HP
    // stands alone at (14, 10).
    const int16_t actor = npc(10, 1, 17, 10);
    at(actor).totalMoveSteps = 0;
    // The reach goes from 2 to 3 so that the cells at distance 3 on both sides, x 14 and x 20, can
    // be targeted from x 17.
    damagingArt(kCross, ArtKind::Fist, 3, 50, AREA_CROSS, 1);
    put(20, 0, 14, 10, 50);
    put(21, 0, 20, 10, 80);
    put(22, 0, 19, 10, 80);
    put(23, 0, 21, 10, 80);
    attack_info c = attackWith(actor, kCross);
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_WEAKEST_ENEMY), 0);
    uint8_t mask[kBattleCells];
    markAreaCells(&field(), c.targetX, c.targetY, AREA_CROSS, 1, 0, 0, mask);
    // A cross of size 1 also covers (14, 10) when it is centred on a neighbour such as (15, 10).
    // The test therefore asks whether the weak enemy is hit, not which cell was aimed at.
    EXPECT_TRUE(mask[battleCell(14, 10)]) << cell(c.targetX, c.targetY);
}

TEST_F(PositionChoice, AnEstimateOfNothingSetsNoTarget)
{
    const int16_t actor = npc(10, 1, 10, 10);
    put(20, 0, 11, 10);
    attack_info c = attackWith(actor, kPoint);
    // -7 is no cell of the field, so finding it unchanged proves that nothing was written.
    c.targetX = c.targetY = -7;
    // Draws that are not fed now give 0, so noise cannot lift an estimate of 0 and make the attack
    // look worthwhile.
    otherwise = 0; // no noise
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_ESTIMATE_DAMAGE), 1);
    EXPECT_EQ(c.targetX, -7);
    // The damage script's answer is the estimate: it finds the enemy.
    script("计算攻击伤害", "&结果 <-- {0: 12}\n");
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_ESTIMATE_DAMAGE), 0);
    EXPECT_EQ(cell(c.targetX, c.targetY), "11,10");
    // Running the damage script for an estimate must not leave effects waiting to be carried out.
    EXPECT_FALSE(field().effectsPending());
}

TEST_F(PositionChoice, AProbeWritesOnlyWhatItFinds)
{
    const int16_t actor = npc(10, 1, 10, 10);
    // The enemy is 4 cells away and the art reaches 1. Two steps end at distance 2, one too many,
    // while three steps end beside it.
    at(actor).totalMoveSteps = 2;
    put(20, 0, 14, 10);
    attack_info c = attackWith(actor, kPoint);
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_PROBE), 1);
    EXPECT_EQ(cell(c.moveX, c.moveY), "10,10") << "nothing written";
    at(actor).totalMoveSteps = 3;
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_PROBE), 0);
    EXPECT_EQ(cell(c.targetX, c.targetY), "14,10");
    EXPECT_EQ(std::abs(c.moveX - 14) + std::abs(c.moveY - 10), 1);
}

TEST_F(PositionChoice, FlightLeadsAsFarAsTheStepsGoEvenToRest)
{
    const int16_t actor = npc(10, 1, 10, 10, AI_FLEEING);
    at(actor).totalMoveSteps = 3;
    put(20, 0, 8, 10);
    attack_info c(actor);
    c.command = CMD_REST;
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_COUNT_ENEMIES), 0);
    // The enemy starts at distance 2 and three steps away from it make 5, for example at (13, 10).
    EXPECT_EQ(field().distanceToNearest(actor, 0, c.moveX, c.moveY), 5);
    // Resting has a cell to move to but no target.
    EXPECT_EQ(c.targetX, -1);
}

TEST_F(PositionChoice, UnknownCommandsAreRefused)
{
    const int16_t actor = npc(10, 1, 10, 10);
    attack_info c(actor);
    // CMD_WAIT has no place to choose, so it takes the refusal path, which logs the warning and
    // returns 1.
    c.command = CMD_WAIT;
    ExpectLogged warned("Warning: unknown attack type in selectAttackPosAI.");
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_COUNT_ENEMIES), 1);
}

TEST_F(PositionChoice, NoStandingCellKeepsTheOwnCell)
{
    // Map 1 has a building at (5, 5): a role placed on it has nowhere to stand.
    gameData.BattleTable[0][BattleField::Map] = 1;
    freshField();
    const int16_t actor = npc(10, 1, 4, 4);
    // Placed on an open cell first and then moved by hand onto the building.
    at(actor).x = 5;
    at(actor).y = 5;
    at(actor).totalMoveSteps = 3;
    put(20, 0, 7, 5);
    attack_info c = attackWith(actor, kPoint);
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_COUNT_ENEMIES), 1);
    EXPECT_EQ(cell(c.moveX, c.moveY), "5,5");
    // The same position is enough for healing: the role can treat itself from its own cell, while
    // the enemy two cells away is beyond the attack's reach of 1.
    c.command = CMD_HEAL;
    EXPECT_EQ(selectAttackPosAI(field(), c, AI_COUNT_ENEMIES), 0);
    EXPECT_EQ(cell(c.targetX, c.targetY), "5,5");
}

TEST_F(PositionChoice, TheApproachStopsWhereTheRuleSays)
{
    struct Case {
        const char* name;
        int enemyX;
        int steps;
        int expectedX;
    };
    // The approach does not always use up its steps. With 3 steps it goes from x 10 to x 12, and
    // with 5 steps towards an enemy at x 14 it also ends at 12. An enemy already two cells away
    // draws no step.
    const Case cases[] = {
        {"enemy 10 away, 3 steps: at distance 3, two steps taken", 20, 3, 12},
        {"enemy 2 away: stays", 12, 3, 10},
        {"enemy 4 away, 5 steps: it stops below the limit, two cells short", 14, 5, 12},
    };
    for (const Case& c : cases) {
        freshField();
        const int16_t actor = npc(10, 1, 10, 10);
        at(actor).totalMoveSteps = int16_t(c.steps);
        put(20, 0, c.enemyX, 10);
        const GridPoint reached = field().approachNearestEnemy(actor);
        EXPECT_EQ(reached.x, c.expectedX) << c.name;
        EXPECT_EQ(reached.y, 10) << c.name;
    }
}

TEST_F(PositionChoice, WithNoEnemyAFreeCellAtRandom)
{
    const int16_t actor = npc(10, 1, 10, 10);
    at(actor).totalMoveSteps = 1;
    // The draw is taken modulo the number of cells, so with five cells in reach 3 picks the
    // fourth, as 8 would.
    feed({3});
    const GridPoint picked = field().approachNearestEnemy(actor);
    // Cells in reach, x then y: (9,10) (10,9) (10,10) (10,11) (11,10); draw 3 picks (10, 11).
    EXPECT_EQ(picked.x, 10);
    EXPECT_EQ(picked.y, 11);
}
