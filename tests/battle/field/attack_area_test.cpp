// Attack areas: the shapes and their sizes, the bounds, every combination
// against a reference written from the shape table, and the default areas of
// the commands.
#include "battle/field/attack_area.h"

#include "battle/battle_fixture.h"
#include "world/bindings/script_skills.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Mask = std::array<uint8_t, kBattleCells>;

// Runs markAreaCells over a full-grid mask and returns it by value, so two results can be compared
// with ==. The extra size is narrowed to uint8_t here, so it must lie in 0..255.
Mask area(int x, int y, int type, int size, int direction, int extra)
{
    Mask mask;
    // A cell left unwritten would keep its 7, which upsets the sum in countOf and the comparison
    // with a reference mask.
    mask.fill(7); // every byte is replaced
    markAreaCells(nullptr, x, y, type, size, direction, uint8_t(extra), mask.data());
    return mask;
}

// Adds the byte values instead of counting non-zero ones, so the result equals the number of cells
// only while each byte is 0 or 1. A stray 7 from area() shows up as a wrong total.
int countOf(const Mask& mask)
{
    int n = 0;
    for (uint8_t cell : mask)
        n += cell;
    return n;
}

// Has no bounds check of its own: x and y must be on the grid, which drawn() tests before it calls
// this.
bool marked(const Mask& mask, int x, int y)
{
    return mask[size_t(battleCell(x, y))] != 0;
}

// The window of rows cy - r .. cy + r as text, '#' inside.
std::vector<std::string> drawn(const Mask& mask, int cx, int cy, int r)
{
    std::vector<std::string> rows;
    for (int y = cy - r; y <= cy + r; ++y) {
        std::string row;
        // Cells off the grid come out as '.', because onBattleGrid is asked before the mask is
        // indexed.
        for (int x = cx - r; x <= cx + r; ++x)
            row += onBattleGrid(x, y) && marked(mask, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Membership in each shape, written from the shape table: (dx, dy) from the
// centre, s the effective size, d the direction.
bool inShape(int type, int size, int direction, int extra, int dx, int dy)
{
    // The centre belongs to every shape, whatever the type, size or direction. This is why an
    // unknown type or a missing direction still gives one cell.
    if (dx == 0 && dy == 0)
        return true;
    // Extra size turns a line or a cross into its wide form and uses up one step doing so. A line
    // of 3 with extra 2 becomes type 13 with extra 1, so s is 4 and it covers 4 x 3 = 12 cells.
    if (extra > 0 && type == 1) {
        type = 13;
        --extra;
    } else if (extra > 0 && type == 2) {
        type = 15;
        --extra;
    }
    const int s = size + extra;
    const int ax = std::abs(dx), ay = std::abs(dy);
    switch (type) {
    case 2: case 3: case 4: case 7: case 8: case 9: case 10: case 12: case 14:
        // At size 0 these shapes are the centre alone. Without this return type 8 would still mark
        // the four neighbours, since ay == 1 && ax <= 0 holds there. Type 15 is left out of the
        // list on purpose of its count: a cross 0 with extra 1 has 5 cells.
        if (s == 0)
            return false;
        break;
    default:
        break;
    }
    // Along the direction and across it.
    int along = 0, cross = 0;
    // Only these four types turn. Directions 0 to 3 are up, right, left and down, with y growing
    // downwards; any other value, such as -1, leaves just the centre.
    if (type == 1 || type == 10 || type == 11 || type == 13) {
        switch (direction) {
        case 0: along = -dy; cross = dx; break;
        case 1: along = dx; cross = dy; break;
        case 2: along = -dx; cross = dy; break;
        case 3: along = dy; cross = dx; break;
        default: return false;
        }
    }
    const bool arms = (dy == 0 && ax >= 1 && ax <= s) || (dx == 0 && ay >= 1 && ay <= s);
    switch (type) {
    case 0: return (dy == 0 && ax <= extra) || (dx == 0 && ay <= extra);
    // The centre counts as the first step, so a line of 3 reaches two cells beyond it.
    case 1: return cross == 0 && along >= 0 && along < s;
    case 2: return arms;
    case 3: return ax <= s && ay <= s;
    case 4: return ax + ay <= s;
    case 5: return true;
    // Three rows and three columns that share nine crossings: for s = 2 that is 15 + 15 - 9 = 21
    // cells.
    case 7: return ((dy == -s || dy == 0 || dy == s) && ax <= s) || ((dx == -s || dx == 0 || dx == s) && ay <= s);
    // Two rows and two columns beside the centre lines, sharing four cells. For s = 3 that is 14 +
    // 14 - 4 = 24, and the centre accepted at the top makes 25.
    case 8: return (ay == 1 && ax <= s) || (ax == 1 && ay <= s);
    case 9: return (dx == 0 || dy == 0 || ax == ay) && std::max(ax, ay) <= s;
    // Step n away from the centre is 2n + 1 cells wide, so size 4 gives 1 + 3 + 5 + 7 = 16. Type
    // 11 has the same widths in reverse order.
    case 10: return along >= 0 && along < s && std::abs(cross) <= along;
    case 11: return along >= 0 && along < s && std::abs(cross) <= s - 1 - along;
    case 12:
        // Each arm's end carries a bar towards one side only. For s = 3 the four bars add 3 new
        // cells each to the 12 of the arms and the centre, 25 in all.
        return arms || (dy == -s && dx >= -s && dx <= 0) || (dx == s && dy >= -s && dy <= 0) ||
               (dy == s && dx >= 0 && dx <= s) || (dx == -s && dy >= 0 && dy <= s);
    case 13: return along >= 0 && along < s && std::abs(cross) <= 1;
    // Squaring drops the sign, so a negative size gives the same disc as its positive counterpart,
    // unlike the other shapes that compare with s directly.
    case 14: return dx * dx + dy * dy <= s * s;
    case 15: return (ay <= 1 && ax <= s) || (ax <= 1 && ay <= s);
    default: return false;
    }
}

// One call of area() and the number of cells it must mark; a direction of -1 means none.
struct CountCase {
    const char* what;
    int x, y, type, size, direction, extra;
    int cells;
};

TEST(AttackArea, EachShapeCoversItsCells)
{
    const CountCase cases[] = {
        {"square 2 at a corner", 1, 1, 3, 2, -1, 0, 16},
        {"point", 10, 10, 0, 5, 1, 0, 1},
        {"point, extra 2", 10, 10, 0, 0, -1, 2, 9},
        {"line 3", 10, 10, 1, 3, 1, 0, 3},
        {"line 3, extra 2: a wide line of 4", 10, 10, 1, 3, 1, 2, 12},
        {"cross 2, extra 1: a wide cross", 10, 10, 2, 2, -1, 1, 21},
        {"cross 0, extra 1", 10, 10, 2, 0, -1, 1, 5},
        {"cross 0", 10, 10, 2, 0, -1, 0, 1},
        {"grid 2", 10, 10, 7, 2, -1, 0, 21},
        {"grid 0", 10, 10, 7, 0, -1, 0, 1},
        {"double bars 3", 10, 10, 8, 3, -1, 0, 25},
        {"star 3", 10, 10, 9, 3, -1, 0, 25},
        {"diamond 3", 10, 10, 4, 3, -1, 0, 25},
        {"disc 3", 10, 10, 14, 3, -1, 0, 29},
        {"disc 4", 10, 10, 14, 4, -1, 0, 49},
        {"widening fan 4", 10, 10, 10, 4, 0, 0, 16},
        {"narrowing fan 4", 10, 10, 11, 4, 1, 0, 16},
        {"pinwheel 3", 10, 10, 12, 3, -1, 0, 25},
        {"whole map", 63, 0, 5, 0, -1, 0, 4096},
        {"self", 10, 10, 6, 5, 1, 2, 1},
        {"type 16", 10, 10, 16, 5, 1, 0, 1},
        {"line without a direction", 10, 10, 1, 5, -1, 2, 1},
        {"fan without a direction", 10, 10, 10, 5, -1, 0, 1},
        {"narrowing fan without a direction", 10, 10, 11, 5, -1, 0, 1},
        {"wide line without a direction", 10, 10, 13, 5, -1, 0, 1},
    };
    for (const CountCase& c : cases) {
        const Mask mask = area(c.x, c.y, c.type, c.size, c.direction, c.extra);
        EXPECT_EQ(countOf(mask), c.cells) << c.what;
        // The count alone would not notice a shape that lies beside its centre.
        EXPECT_TRUE(marked(mask, c.x, c.y)) << c.what;
    }
}

TEST(AttackArea, ShapesAsDrawn)
{
    EXPECT_EQ(drawn(area(10, 10, 12, 3, -1, 0), 10, 10, 3),
              (std::vector<std::string>{"####..#", "...#..#", "...#..#", "#######", "#..#...", "#..#...", "#..####"}));
    // The widening fan upwards: rows of 1, 3, 5 and 7 from the centre.
    EXPECT_EQ(drawn(area(10, 10, 10, 4, 0, 0), 10, 10, 3),
              (std::vector<std::string>{"#######", ".#####.", "..###..", "...#...", ".......", ".......", "......."}));
    // The narrowing fan to the right: columns of 7, 5, 3 and 1.
    EXPECT_EQ(drawn(area(10, 10, 11, 4, 1, 0), 10, 10, 3),
              (std::vector<std::string>{"...#...", "...##..", "...###.", "...####", "...###.", "...##..", "...#..."}));
    // A wide line of length 4 to the left.
    EXPECT_EQ(drawn(area(10, 10, 1, 3, 2, 2), 10, 10, 3),
              (std::vector<std::string>{".......", ".......", "####...", "####...", "####...", ".......", "......."}));
    // The middle row holds the two columns at dx = -1 and 1 plus the centre; the cells two steps
    // out on the axes stay empty.
    EXPECT_EQ(drawn(area(10, 10, 8, 2, -1, 0), 10, 10, 3),
              (std::vector<std::string>{".......", "..#.#..", ".#####.", "..###..", ".#####.", "..#.#..", "......."}));
}

TEST(AttackArea, ThePinwheelsCornersAreMarkedAndItsArmsTurnOneWay)
{
    const Mask mask = area(20, 20, 12, 3, -1, 0);
    for (const auto& [dx, dy] : {std::pair{-3, -3}, {3, -3}, {3, 3}, {-3, 3}})
        EXPECT_TRUE(marked(mask, 20 + dx, 20 + dy)) << dx << ", " << dy;
    // The left bar runs down from the arm's end, so the cell at (-3, -1) is empty. A mirrored
    // pinwheel would pass the corner checks above but mark this cell.
    EXPECT_FALSE(marked(mask, 17, 19));
}

// Every type, size and extra in every direction, at the corners and edges of
// the grid and inside it, against the shape table; negative sizes (a record
// or a script may hold any int16) end inside the mask too.
TEST(AttackArea, EveryCombinationMatchesTheShapeTable)
{
    // The four corners clip a shape on two sides, (32, 0) on one, and the other two centres lie
    // close enough to an edge for the larger sizes to be cut.
    const std::pair<int, int> centres[] = {{0, 0}, {63, 63}, {0, 63}, {63, 0}, {1, 1}, {32, 0}, {62, 30}};
    int failures = 0;
    for (const auto& [cx, cy] : centres)
        for (int type = 0; type <= 16; ++type)
            for (int size = -2; size <= 5; ++size)
                for (int extra = 0; extra <= 2; ++extra)
                    for (int direction = -1; direction <= 3; ++direction) {
                        const Mask mask = area(cx, cy, type, size, direction, extra);
                        // The reference looks only within 9 cells of the centre, except for type
                        // 5. The largest effective size here is 5 + 2 = 7, so nothing expected is
                        // lost, and a cell marked farther out still counts as a mismatch.
                        Mask expected{};
                        for (int y = 0; y < kBattleGridSize; ++y)
                            for (int x = 0; x < kBattleGridSize; ++x)
                                if ((type == 5 || (std::abs(x - cx) <= 9 && std::abs(y - cy) <= 9)) &&
                                    inShape(type, size, direction, extra, x - cx, y - cy))
                                    expected[size_t(battleCell(x, y))] = 1;
                        // The counter rises only on a mismatch, and just the first five are
                        // described; the check after the loops reports the total.
                        if (mask != expected && ++failures <= 5)
                            ADD_FAILURE() << "type " << type << " size " << size << " extra " << extra
                                          << " direction " << direction << " at " << cx << ", " << cy;
                    }
    EXPECT_EQ(failures, 0);
}

// The work stops at the map: a size far past it gives what a size just past
// it gives, in every shape.
TEST(AttackArea, HugeSizesGiveWhatTheMapHolds)
{
    for (int type = 0; type <= 16; ++type)
        for (int direction = -1; direction <= 3; ++direction) {
            // Two cells on the grid differ by at most 63 in each axis, 126 in sum, so 128 already
            // lies past the map for every shape.
            EXPECT_EQ(area(20, 40, type, 30000, direction, 0), area(20, 40, type, 128, direction, 0))
                << type << " " << direction;
            EXPECT_EQ(area(20, 40, type, -30000, direction, 0), area(20, 40, type, -128, direction, 0))
                << type << " " << direction;
        }
    EXPECT_EQ(countOf(area(5, 5, 3, 32767, -1, 0)), 4096);
    EXPECT_EQ(countOf(area(5, 5, 14, 32767, -1, 0)), 4096);
    // The sum of size and extra exceeds an int16 here. The wide cross fills three whole rows and
    // three whole columns, leaving 61 x 61 cells unmarked.
    EXPECT_EQ(countOf(area(5, 5, 2, 32767, -1, 255)), 4096 - 61 * 61);
    // Type 0 ignores the size and takes its arms from the extra alone: a full row and a full
    // column sharing one cell, 64 + 64 - 1.
    EXPECT_EQ(countOf(area(5, 5, 0, 32767, -1, 255)), 127);
}

TEST(AttackArea, ACentreOffTheGridIsNotMarked)
{
    // The square spans -3 to 1 on both axes, of which 0 and 1 are on the grid: 2 x 2 cells.
    EXPECT_EQ(countOf(area(-1, -1, 3, 2, -1, 0)), 4);
    EXPECT_EQ(countOf(area(70, 5, 0, 0, -1, 0)), 0);
    EXPECT_EQ(countOf(area(-100000, 100000, 14, 3, -1, 0)), 0);
}

class CommandAreas : public BattleWorld {};

TEST_F(CommandAreas, AnAttackBelowTheTopLevelReachesTheTargetAlone)
{
    CObjBattle& field = makeField();
    field.addRole(1, false, 10, 10, false, false);
    // Type 5 covers the whole map, so a single marked cell can only come from the level check and
    // not from the art's own area.
    art(30)[SkillField::AreaType] = 5;
    art(30)[SkillField::AreaSize] = 2;
    attack_info attack(0);
    attack.command = CMD_ATTACK;
    attack.art = 30;
    attack.targetX = 12;
    attack.targetY = 10;
    attack.level = 8;
    // With a null mask the result goes into the field's own areaMask.
    field.computeCommandArea(attack, nullptr);
    EXPECT_EQ(countOf(*reinterpret_cast<Mask*>(field.areaMask)), 1);
    EXPECT_EQ(field.areaMask[battleCell(12, 10)], 1);
    attack.level = 9;
    field.computeCommandArea(attack, nullptr);
    EXPECT_EQ(countOf(*reinterpret_cast<Mask*>(field.areaMask)), 4096);
}

TEST_F(CommandAreas, TheTopLevelUsesTheArtsAreaTurnedFromTheActor)
{
    CObjBattle& field = makeField();
    field.addRole(1, false, 10, 10, false, false);
    art(31)[SkillField::AreaType] = 1;
    art(31)[SkillField::AreaSize] = 3;
    attack_info attack(0);
    attack.command = CMD_ATTACK;
    attack.art = 31;
    attack.level = 9;
    attack.targetX = 10;
    attack.targetY = 8;
    attack.extraArea = 2;
    Mask mask{};
    field.computeCommandArea(attack, mask.data());
    // The actor stands below: a wide line of 4 running up.
    EXPECT_EQ(countOf(mask), 12);
    // The target at (10, 8) is the line's first step, so the rows are 8 down to 5 and the columns
    // 9 to 11. This is a far corner; the cell between actor and target stays free.
    EXPECT_TRUE(marked(mask, 11, 5));
    EXPECT_FALSE(marked(mask, 10, 9));
    // A special art takes no extra area.
    gameData.statusSkillSet[31] = 1;
    // If the flag did not make the art special, the count of 3 below would test nothing, so the
    // case stops here.
    ASSERT_TRUE(isSpecialSkill(31));
    field.computeCommandArea(attack, mask.data());
    EXPECT_EQ(countOf(mask), 3);
    // On the actor's own cell a line has no direction.
    attack.targetY = 10;
    field.computeCommandArea(attack, mask.data());
    EXPECT_EQ(countOf(mask), 1);
}

TEST_F(CommandAreas, SupportCommandsHaveFixedAreasAndOthersNone)
{
    CObjBattle& field = makeField();
    field.addRole(1, false, 4, 4, false, false);
    attack_info command(0);
    command.targetX = 10;
    command.targetY = 10;
    for (int16_t code : {int16_t(CMD_HEAL), int16_t(CMD_POISON), int16_t(CMD_DETOX), int16_t(CMD_HIDDEN_WEAPON)}) {
        command.command = code;
        Mask mask{};
        field.computeCommandArea(command, mask.data());
        EXPECT_EQ(countOf(mask), 1) << code;
    }
    command.command = CMD_HEAL_GROUP;
    Mask group{};
    field.computeCommandArea(command, group.data());
    // A diamond of radius 3 around the target, 1 + 4 x (1 + 2 + 3) = 25 cells, with no direction
    // although the actor stands elsewhere.
    EXPECT_EQ(group, area(10, 10, 4, 3, -1, 0));
    EXPECT_EQ(countOf(group), 25);

    for (int16_t code : {int16_t(CMD_APPLY_EFFECTS), int16_t(CMD_MEDICINE_SELF), int16_t(CMD_WAIT), int16_t(99),
                         int16_t(CMD_NONE)}) {
        command.command = code;
        Mask untouched;
        // A value that area marking does not write, so the sum after the catch shows that the
        // command was refused before the mask was touched.
        untouched.fill(3);
        try {
            field.computeCommandArea(command, untouched.data());
            // Reached only when no exception came.
            ADD_FAILURE() << code;
        } catch (const ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), 19);
            EXPECT_EQ(std::string(e.message()), "错误：未知的攻击类型" + std::to_string(code));
        }
        EXPECT_EQ(countOf(untouched), 3 * kBattleCells);
    }
}

} // namespace
