// The art and cell a role picks on the spot, and the distance to the
// nearest role of a side.
#include "battle/commands/command_fixture.h"

#include "battle/field/attack_area.h"

namespace {

// Tests how a role picks an art and an aiming cell. The cases place roles on a field, define arts
// with a chosen shape, size and reach, and ask findCellToHit for the centre, chooseArtAgainst for
// the art and distanceToNearest for the gap to a side. The cell search is checked twice: against a
// few cells worked out by hand, and against a slow search that marks the full area at each
// candidate. Distances are counted in steps along x plus steps along y, and -1 stands for no cell
// or no art.
class ArtChoice : public CommandGame {
protected:
    // Art n of area type, size and reach.
    static void areaArt(int n, int type, int size, int reach, int power = 100)
    {
        // strikingArt has to come first, since the lines after it put this case's values into the
        // same record.
        strikingArt(n);
        art(n)[SkillField::AreaType] = int16_t(type);
        art(n)[SkillField::AreaSize] = int16_t(size);
        art(n)[SkillField::MoveDistance] = int16_t(reach);
        art(n)[SkillField::Power] = int16_t(power);
    }
};

TEST_F(ArtChoice, TheCentreNearestTheActorThatCoversTheTarget)
{
    struct Case {
        const char* what;
        int type, size, reach, actorX, actorY, targetX, targetY;
        GridPoint expected;
    };
    // The square of size 1 with reach 2 hits x 13 from centre 12, two steps away; x 14 would need
    // centre 13, three steps away, so there is no cell. For the diamond, (11, 12) and (12, 11)
    // both cover (12, 12) at three steps, and the smaller x wins. The whole map is covered from
    // the actor's own cell at distance 0.
    const Case cases[] = {
        {"a square of size 1", AREA_SQUARE, 1, 2, 10, 10, 13, 10, {12, 10}},
        {"out of reach", AREA_SQUARE, 1, 2, 10, 10, 14, 10, {-1, -1}},
        {"a line aims at a neighbour", AREA_LINE, 4, 3, 10, 10, 10, 13, {10, 11}},
        {"a line never aims further", AREA_LINE, 1, 3, 10, 10, 10, 13, {-1, -1}},
        {"the self area only at the actor", AREA_SELF, 0, 5, 10, 10, 10, 10, {10, 10}},
        {"the self area elsewhere", AREA_SELF, 0, 5, 10, 10, 11, 10, {-1, -1}},
        {"from the corner", AREA_POINT, 0, 3, 0, 0, 2, 1, {2, 1}},
        {"the whole map from where it stands", AREA_WHOLE_MAP, 0, 8, 20, 20, 60, 60, {20, 20}},
        {"a diamond, ties to the smaller x", AREA_DIAMOND, 1, 3, 10, 10, 12, 12, {11, 12}},
    };
    for (const Case& c : cases) {
        // A new field for each case, so the actor placed for the one before does not stay on the
        // map.
        freshField();
        areaArt(30, c.type, c.size, c.reach);
        const int16_t actor = put(1, 0, c.actorX, c.actorY);
        const GridPoint cell = field().findCellToHit(actor, 30, c.targetX, c.targetY);
        EXPECT_EQ(cell.x, c.expected.x) << c.what;
        EXPECT_EQ(cell.y, c.expected.y) << c.what;
    }
}

TEST_F(ArtChoice, FoundCellsMatchTheFullAreaEverywhere)
{
    // Every shape, reach 4, an extra area of 1, against targets around.
    const int16_t actor = put(1, 0, 30, 30);
    at(actor).extraAttackArea = 1;
    uint8_t mask[kBattleCells];
    for (int type = 0; type <= 16; ++type) {
        areaArt(31, type, 2, 4);
        // Five columns and three rows give 15 targets for each of the 17 shapes, on both sides of
        // the actor at (30, 30) and some out of reach.
        for (int tx = 24; tx <= 36; tx += 3)
            for (int ty = 25; ty <= 35; ty += 5) {
                const GridPoint found = field().findCellToHit(actor, 31, tx, ty);
                // The same search with the full area at every candidate.
                GridPoint expected{-1, -1};
                int best = 999;
                // The bounds 26 to 34 are the actor's cell plus and minus the reach of 4; cells in
                // the corners of that box are dropped by the distance test.
                for (int cx = 26; cx <= 34; ++cx)
                    for (int cy = 26; cy <= 34; ++cy) {
                        const int d = std::abs(cx - 30) + std::abs(cy - 30);
                        // These shapes are turned towards their aim, so only the four neighbours
                        // of the actor may be the centre.
                        const bool turned = type == 1 || type == 10 || type == 11 || type == 13;
                        // Skipping equal distances keeps the first cell found. As x runs in the
                        // outer loop, ties go to the smaller x and then to the smaller y, the
                        // order findCellToHit must follow.
                        if (d > (type == AREA_SELF ? 0 : 4) || (turned && d != 1) || d >= best)
                            continue;
                        const int dir = cx > 30 ? 1 : cx < 30 ? 2 : cy > 30 ? 3 : 0;
                        // The mask is declared without values and used again for each candidate,
                        // so the search relies on this call to rewrite it.
                        markAreaCells(&field(), cx, cy, type, 2, dir, 1, mask);
                        if (mask[battleCell(tx, ty)]) {
                            best = d;
                            expected = {cx, cy};
                        }
                    }
                EXPECT_EQ(found.x, expected.x) << type << " " << tx << " " << ty;
                EXPECT_EQ(found.y, expected.y) << type << " " << tx << " " << ty;
            }
    }
}

TEST_F(ArtChoice, TheStrongestQualifyingArtWinsTheLowerSlotOnATie)
{
    areaArt(30, AREA_POINT, 0, 3, 100);
    areaArt(31, AREA_POINT, 0, 3, 100);
    areaArt(32, AREA_POINT, 0, 3, 900);
    art(32)[SkillField::DamageKind] = 2; // heals: never
    areaArt(33, AREA_POINT, 0, 3, 900);  // below the top level
    areaArt(34, AREA_POINT, 0, 1, 900);  // too short
    // The last argument is the experience with the art: 900 gives level 9, and 899 falls just
    // short of it. Art 31 sits in slot 2 and its equal, art 30, in slot 3, so the tie is seen to
    // go by slot and not by art number.
    learn(1, 0, 33, 899);
    learn(1, 1, 32, 900);
    learn(1, 2, 31, 900);
    learn(1, 3, 30, 900);
    learn(1, 4, 34, 900);
    const int16_t actor = put(1, 0, 10, 10);
    attack_info command(actor);
    command.command = CMD_ATTACK;
    ASSERT_EQ(field().chooseArtAgainst(command, 12, 10), 0);
    EXPECT_EQ(command.art, 31);
    EXPECT_EQ(command.level, 9);
    EXPECT_EQ(command.targetX, 12);
    EXPECT_EQ(command.targetY, 10);

    attack_info none(actor);
    none.command = CMD_ATTACK;
    // The target is 20 steps away and the longest reach is 3, so no art qualifies. The answer 1
    // means none was found, and the command must keep its art and target of -1.
    EXPECT_EQ(field().chooseArtAgainst(none, 20, 20), 1);
    EXPECT_EQ(none.art, -1) << "left untouched";
    EXPECT_EQ(none.targetX, -1);
}

TEST_F(ArtChoice, TheNearestLivingRoleOfASide)
{
    const int16_t actor = put(1, 0, 10, 10);
    // The answer 0 means that the side has nobody to measure to. The two -1 ask for the distance
    // from the actor's own cell; other coordinates replace that cell.
    EXPECT_EQ(field().distanceToNearest(actor, 1, -1, -1), 0) << "nobody there";
    put(3, 1, 14, 10);
    const int16_t near = put(4, 1, 11, 12);
    put(5, 0, 10, 11);
    // Role 4 at (11, 12) is 1 + 2 = 3 steps away and role 3 at (14, 10) is 4. Measured from (14,
    // 11) below, role 3 is nearest with 1.
    EXPECT_EQ(field().distanceToNearest(actor, 1, -1, -1), 3);
    EXPECT_EQ(field().distanceToNearest(actor, 1, 14, 11), 1);
    EXPECT_EQ(field().distanceToNearest(actor, 0, -1, -1), 1) << "the actor itself left out";
    at(near).alive = 0;
    // With the nearer role fallen, the answer goes back to role 3 at 4 steps.
    EXPECT_EQ(field().distanceToNearest(actor, 1, -1, -1), 4);
}

} // namespace
