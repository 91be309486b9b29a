// Filling the field: where roles start, the choice of fighters, the groups of
// the record, the shuffle, the records before and after the battle and the
// grid rebuilt from the roles.
#include "battle/battle_fixture.h"

#include "support/log_guard.h"
#include "ui/widgets/obj_label.h"
#include "ui/widgets/obj_menu.h"

#include <SDL/SDL.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

// Tests make a field, fill it through addRole or setupRoles and then compare two records of where
// a role stands: the role's own x and y, and cellRoles, which holds a battle index per cell or a
// negative number for none. Battle indices count up from 0 in the order the roles join, so the
// first role added is index 0 whatever its role number. The helpers here read both records. Tests
// that shift a role with setPosition also write the matching cells by hand, because the placing
// and checking that follow look at the grid as well as at the role.
class BattleSetup : public BattleWorld {
protected:
    // The cell of battle index i.
    std::pair<int, int> cellOf(int i) { return {field().roles[size_t(i)]->x, field().roles[size_t(i)]->y}; }
    // Every living role stands on the grid cell that names it, and no other cell names a role.
    void expectGridMatchesRoles()
    {
        // The check runs both ways. Each cell that names a role must be the cell that role stands
        // on, and the number of such cells must equal the number of living roles on the grid, so a
        // living role that no cell names shows as a count that is too low.
        int named = 0;
        for (int c = 0; c < kBattleCells; ++c)
            if (field().cellRoles[c] >= 0) {
                ++named;
                // roleAt gives null for an index without a role, and the fatal assertion then
                // leaves this helper before the pointer is used. It ends only the helper, not the
                // test that called it.
                const CBattleRole* role = field().roleAt(field().cellRoles[c]);
                ASSERT_NE(role, nullptr);
                EXPECT_EQ(battleCell(role->x, role->y), c);
            }
        int living = 0;
        // A role that is dead or stands off the grid adds 0, as it owns no cell. Tests may
        // therefore leave a living role at a place such as (63, -3) and still call this check.
        for (const CBattleRole* role : field().roles)
            living += role->alive && onBattleGrid(role->x, role->y);
        EXPECT_EQ(named, living);
    }
    // A jacket (item 30) raising HP and max HP by 30, worn by the role.
    static void wearJacket(int role)
    {
        makeEquipment(30, 1);
        item(30)[ItemField::AddLife] = 30;
        item(30)[ItemField::AddMaxLife] = 30;
        // The parameter hides the inherited role() function, so the call has to be qualified.
        SmallGame::role(role)[RoleField::Armour] = 30;
    }
};

TEST_F(BattleSetup, ARoleOnATakenCellMovesOnAlongTheDiagonal)
{
    // Three roles ask for (10, 10). The first gets it, and each later one steps by (1, 1) until a
    // cell is free: index 1 passes one taken cell to (11, 11), index 2 passes two to (12, 12).
    CObjBattle& field = makeField();
    field.addRole(1, false, 10, 10, false, false);
    field.addRole(2, false, 10, 10, false, false);
    field.addRole(3, true, 10, 10, true, false);
    EXPECT_EQ(cellOf(1), std::make_pair(11, 11));
    EXPECT_EQ(cellOf(2), std::make_pair(12, 12));
    // The corner wraps to the other corner.
    field.addRole(4, false, 63, 63, false, false);
    // Both coordinates wrap on their own: one step from the taken (63, 63) would be (64, 64),
    // which becomes (0, 0).
    field.addRole(5, false, 63, 63, false, false);
    EXPECT_EQ(cellOf(4), std::make_pair(0, 0));
    // A dead role's cell is free.
    field.roles[0]->alive = 0;
    // The grid still names index 0 at (10, 10), since only the alive flag was cleared. The search
    // must look at the role behind the index, not just at whether the cell is filled, and then
    // overwrite the stale index with 5.
    field.addRole(6, false, 10, 10, false, false);
    EXPECT_EQ(cellOf(5), std::make_pair(10, 10));
    EXPECT_EQ(field.cellRoles[battleCell(10, 10)], 5);
}

// Every 64th step keeps the row, so the search passes every cell once.
TEST_F(BattleSetup, AFullDiagonalLeadsToTheNextOne)
{
    CObjBattle& field = makeField();
    for (int k = 0; k < 64; ++k)
        field.addRole(int16_t(1 + k % 100), false, k, k, false, false);
    // All 64 cells from (0, 0) to (63, 63) are taken, so the 65th role walks the whole diagonal.
    // The step after (63, 63) wraps x to 0 but leaves y at 63, which opens the neighbouring
    // diagonal at (0, 63). Without that exception the search would circle the same 64 cells
    // forever.
    field.addRole(7, false, 0, 0, false, false);
    EXPECT_EQ(cellOf(64), std::make_pair(0, 63));
}

TEST_F(BattleSetup, AFullGridRefusesTheRole)
{
    CObjBattle& field = makeField();
    field.addRole(1, false, 0, 0, false, false);
    // Every cell now names living role 0, which leaves no free cell although the field holds a
    // single role. This reaches the full-grid case without adding thousands of roles.
    std::fill(std::begin(field.cellRoles), std::end(field.cellRoles), int16_t(0));
    try {
        field.addRole(2, false, 5, 5, false, false);
        ADD_FAILURE();
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 18);
    }
    // A refused role must leave no trace: the count and the list are both unchanged, so they still
    // agree after the exception.
    EXPECT_EQ(field.roleCount, 1);
    EXPECT_EQ(field.roles.size(), 1u);
    // Role numbers run from 0 to kRoles - 1, so kRoles itself is the first one refused at the
    // upper end and -1 at the lower.
    EXPECT_THROW(field.addRole(int16_t(kRoles), false, 5, 5, false, false), ZYR_Exception);
    EXPECT_THROW(field.addRole(-1, false, 5, 5, false, false), ZYR_Exception);
    EXPECT_EQ(field.roleCount, 1);
}

TEST_F(BattleSetup, AStartCellOffTheGridFollowsAnEarlierRole)
{
    CObjBattle& field = makeField();
    // No role n % 6 yet: the corner.
    field.addRole(1, false, -1, 5, false, false);
    EXPECT_EQ(cellOf(0), std::make_pair(0, 0));
    // This role has index 1, and 1 % 6 = 1 names no role that exists yet, so it also starts from
    // the corner. Index 0 already stands there, which pushes it one step along the diagonal.
    field.addRole(2, false, 64, 64, false, false);
    EXPECT_EQ(cellOf(1), std::make_pair(1, 1)); // (0, 0) is taken
    // Role 0 moves away from the corner, so that a later role that lands next to it can only have
    // followed its present position. The old cell is emptied and the new one filled to keep the
    // grid in step.
    field.roles[0]->setPosition(20, 30);
    field.cellRoles[battleCell(0, 0)] = -1;
    field.cellRoles[battleCell(20, 30)] = 0;
    // These four take indices 2 to 5 on free cells, so the next role added has index 6 and refers
    // back to index 0.
    for (int k = 2; k < 6; ++k)
        field.addRole(int16_t(k + 1), false, 40 + k, 2, false, false);
    // The reference is 6 % 6 = 0, at (20, 30). That cell is taken by the reference itself, so the
    // new role ends one step on, at (21, 31).
    field.addRole(9, true, 100, -7, true, false); // n = 6: after role 0
    EXPECT_EQ(cellOf(6), std::make_pair(21, 31));
    field.roles[1]->setPosition(63, -3); // a role off the grid as a reference
    field.cellRoles[battleCell(1, 1)] = -1;
    // The reference 7 % 6 = 1 stands at (63, -3), which is no cell. One step gives (64, -2), and
    // wrapping both values into 0 to 63 gives (0, 62). A plain remainder in C++ would leave the -2
    // negative.
    field.addRole(10, true, -1, -1, true, false); // n = 7: after role 1
    EXPECT_EQ(cellOf(7), std::make_pair(0, 62));
    expectGridMatchesRoles();
}

TEST_F(BattleSetup, AddingARoleSetsItsSideAndItsPlaces)
{
    CObjBattle& field = makeField();
    // Worn-down values make the restoring visible: the last argument of the first addRole below is
    // true, so life goes from 3 to the maximum of 90, stamina from 20 to 100 and poison from 9 to
    // 0.
    role(4)[RoleField::Life] = 3;
    role(4)[RoleField::MaxLife] = 90;
    role(4)[RoleField::Stamina] = 20;
    role(4)[RoleField::Poisoned] = 9;
    const int16_t enemy = field.addRole(4, true, 3, 3, true, true);
    const int16_t player = field.addRole(5, false, 4, 4, false, false);
    const CBattleRole& e = *field.roles[size_t(enemy)];
    EXPECT_EQ(e.team, 1);
    EXPECT_EQ(e.aiType, 1);
    EXPECT_EQ(e.isNpc, 1);
    EXPECT_EQ(e.facing, 1);
    EXPECT_EQ(e.alive, 1);
    EXPECT_EQ(role(4)[RoleField::Life], 90);
    EXPECT_EQ(role(4)[RoleField::Stamina], 100);
    // The restoring comes before the record is kept, so what is put back after the battle starts
    // from 90 life and not from 3.
    EXPECT_EQ(role(4)[RoleField::Poisoned], 0);
    // The kept record is the restored one.
    EXPECT_EQ(field.preBattleRecords.at(4)[RoleField::Life], 90);
    const CBattleRole& p = *field.roles[size_t(player)];
    EXPECT_EQ(p.team, 0);
    EXPECT_EQ(p.aiType, 0);
    EXPECT_EQ(p.isNpc, 0);
    EXPECT_EQ(p.facing, 2);
    EXPECT_EQ(field.aliveRoles.size(), 2u);
    // The set is keyed by battle index: the player joined second and is index 1, though its role
    // number is 5.
    EXPECT_TRUE(field.aliveRoles.count(1));
    EXPECT_EQ(p.headIcon, nullptr); // turn-based: no head icon
}

TEST_F(BattleSetup, TheRecordsGroupsJoinInOrderTheFirstNinetyEnemiesRestored)
{
    placeInRecord(0, BattleField::PlayerFirst, 2, 1, 5, 6);
    placeInRecord(0, BattleField::AllyFirst, 11, 2, 7, 8);
    // Slots 89 and 90 lie on either side of the limit, counted from slot 0. Both roles start at 40
    // of 100 life, so only the one in slot 89 should come out at 100.
    placeInRecord(0, BattleField::EnemyFirst, 89, 3, 20, 20);
    placeInRecord(0, BattleField::EnemyFirst, 90, 4, 21, 20);
    for (int r : {3, 4}) {
        role(r)[RoleField::MaxLife] = 100;
        role(r)[RoleField::Life] = 40;
    }
    CObjBattle& field = makeField();
    field.setupRoles();
    ASSERT_EQ(field.roleCount, 4);
    EXPECT_EQ(field.roles[0]->roleNumber, 1);
    EXPECT_EQ(field.roles[0]->isNpc, 0);
    EXPECT_EQ(field.roles[1]->roleNumber, 2);
    EXPECT_EQ(field.roles[1]->isNpc, 1);
    EXPECT_EQ(field.roles[1]->team, 0);
    // Only the side is checked here, not the cell, because the two enemies may have traded places
    // in the shuffle.
    EXPECT_EQ(field.roles[2]->team, 1);
    EXPECT_EQ(role(3)[RoleField::Life], 100); // slot 89
    EXPECT_EQ(role(4)[RoleField::Life], 40);  // slot 90
    // The view starts on the cell of the first role, the player at (5, 6).
    EXPECT_EQ(field.viewX, 5);
    EXPECT_EQ(field.viewY, 6);
    expectGridMatchesRoles();

    // Set up again: the field starts over.
    field.setupRoles();
    EXPECT_EQ(field.roleCount, 4);
    EXPECT_EQ(field.roles.size(), 4u);
    expectGridMatchesRoles();
}

TEST_F(BattleSetup, ASlotOfARoleOutsideTheTableIsSkippedAndLogged)
{
    placeInRecord(1, BattleField::EnemyFirst, 4, kRoles, 3, 3);
    // A good slot after the bad one shows that the loop goes on: role 6 still joins, as the only
    // role of the battle.
    placeInRecord(1, BattleField::EnemyFirst, 5, 6, 3, 3);
    CObjBattle& field = makeField(1);
    field.noAllies = true;
    ExpectLogged skipped("Battle 1: enemy slot 4 names role 120, which is not in the role table (120 roles); skipped.");
    const std::string log = captureOutput([&] { field.setupRoles(); });
    EXPECT_EQ(field.roleCount, 1);
    EXPECT_EQ(log, "Battle 1: enemy slot 4 names role 120, which is not in the role table (120 roles); skipped.\n");
}

// The enemies trade cells two by two, 2 x their number of times, by rand.
TEST_F(BattleSetup, TheEnemiesAreShuffledOverTheirCells)
{
    placeInRecord(0, BattleField::AllyFirst, 0, 1, 1, 1);
    for (int i = 0; i < 5; ++i)
        placeInRecord(0, BattleField::EnemyFirst, i, 10 + i, 30 + i, 40);
    CObjBattle& field = makeField();
    // With noAllies set the menu that picks fighters does not open. The ally written in the record
    // still joins and takes index 0, so the enemies are indices 1 to 5.
    field.noAllies = true;
    // The seed is set after the field is made, so random numbers drawn while making it cannot
    // shift the sequence that the shuffle sees.
    srand(777);
    field.setupRoles();

    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back({30 + i, 40});
    srand(777);
    // Five enemies make 2 x 5 = 10 swaps. The two draws are separate statements because their
    // order matters: a has to be the first number and b the second, as in the sequence the field
    // uses. Equal draws swap a cell with itself and still use up both numbers.
    for (int repeat = 0; repeat < 10; ++repeat) {
        const int a = rand() % 5;
        const int b = rand() % 5;
        std::swap(expected[size_t(a)], expected[size_t(b)]);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cellOf(1 + i), expected[size_t(i)]) << i;
    EXPECT_NE(cellOf(1), std::make_pair(30, 40)); // this seed moves the first
    EXPECT_EQ(cellOf(0), std::make_pair(1, 1));
    // Trading cells must not turn an enemy: each keeps facing 1, the direction an added enemy
    // starts with.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(field.roles[size_t(i)]->facing, 1);
    expectGridMatchesRoles();
}

TEST_F(BattleSetup, WithNoRoleTheViewStaysInTheCorner)
{
    CObjBattle& field = makeField();
    field.noAllies = true;
    field.setupRoles();
    EXPECT_EQ(field.roleCount, 0);
    EXPECT_EQ(field.viewX, 0);
    EXPECT_EQ(field.viewY, 0);
}

// --- The choice of fighters ---------------------------------------------------

class FighterChoice : public BattleSetup {
protected:
    // Sets up a party of roles 0, 5 and 7 and three player slots that hold cells but role -1. With
    // no fighter named in the record, setupRoles has to ask, and the chosen members fill the cells
    // (10, 20), (11, 21) and (12, 22) in turn. Role 9 is the one enemy, so each count of roles is
    // the number of fighters plus 1.
    void SetUp() override
    {
        BattleSetup::SetUp();
        gameData.TeamList[0] = 0;
        gameData.TeamList[1] = 5;
        gameData.TeamList[2] = 7;
        setRoleName(0, gbk(u8"叶归舟"));
        setRoleName(5, gbk(u8"山贼"));
        setRoleName(7, gbk(u8"阮青萝"));
        for (int i = 0; i < 3; ++i)
            placeInRecord(0, BattleField::PlayerFirst, i, -1, 10 + i, 20 + i);
        placeInRecord(0, BattleField::EnemyFirst, 0, 9, 30, 30);
    }
    // What the menu showed, seen from inside its loop.
    struct Seen {
        // Stays at -1 when the menu was never seen, so a look that failed cannot pass for an empty
        // menu.
        int items = -1;
        int visibleRows = -1;
        int menuX = 0, menuY = 0;
        std::string title;
        int titleX = 0, titleY = 0, titleWidth = 0;
        // Where the caption's text stops short of its label: over a white
        // field, and over a black one.
        std::array<int, 3> besideTitleOverWhite{}, besideTitleOverBlack{};
    } seen;
    // Has to be called before setupRoles, which does not return until the choice is made. The look
    // is scheduled at 1 and the tests send their keys after 5, so it sees the menu before a key
    // changes it.
    void lookAtTheMenu()
    {
        at(1, [this] {
            // If something other than a menu has the focus, the callback leaves seen at its
            // defaults and the test's expectations fail.
            const auto* menu = dynamic_cast<const CObjMenu*>(currentFocusedObj);
            if (!menu)
                return;
            seen.items = menu->getItemCount();
            seen.visibleRows = menu->visibleRows;
            seen.menuX = menu->getX();
            seen.menuY = menu->getY();
            for (uint32_t id : menu->childIds())
                if (auto* label = dynamic_cast<CObjLabel*>(get_object_by_id(id))) {
                    seen.title = label->getText();
                    seen.titleX = label->getX();
                    seen.titleY = label->getY();
                    seen.titleWidth = int(label->getWidth());
                    // The sample point is 2 pixels inside the label's left edge at half its
                    // height, where the plate shows but the text does not.
                    const int x = label->getX() + 2, y = label->getY() + int(label->getHeight()) / 2;
                    // Drawing the label over pure white and then pure black measures how much of
                    // the background comes through: an opaque plate gives the same pixel twice, a
                    // transparent one differs by 255.
                    for (const uint8_t under : {uint8_t(255), uint8_t(0)}) {
                        ScreenSurface->fillRect(0, 0, 640, 480, under, under, under, 255);
                        label->draw();
                        (under ? seen.besideTitleOverWhite : seen.besideTitleOverBlack) = pixel(x, y);
                    }
                }
        });
    }
};

TEST_F(FighterChoice, TheChosenMembersTakeThePlayerCellsInPartyOrder)
{
    lookAtTheMenu();
    after(5, [this] {
        // The menu opens on the first member. Down and Return tick the second and then the third,
        // and the last pair reaches the item below the members and starts the battle. Role 0 is
        // never ticked, so role 5 gets the first cell.
        for (int key : {SDLK_DOWN, SDLK_RETURN, SDLK_DOWN, SDLK_RETURN, SDLK_DOWN, SDLK_RETURN})
            ui().tapKey(key);
    });
    CObjBattle& field = makeField();
    field.setupRoles();
    ASSERT_EQ(field.roleCount, 3);
    EXPECT_EQ(field.roles[0]->roleNumber, 5);
    EXPECT_EQ(cellOf(0), std::make_pair(10, 20));
    EXPECT_EQ(field.roles[1]->roleNumber, 7);
    EXPECT_EQ(cellOf(1), std::make_pair(11, 21));
    EXPECT_EQ(field.roles[1]->isNpc, 0);
    EXPECT_EQ(field.roles[2]->roleNumber, 9);
    // Three members and the two choice items; the title centred at y 20, the
    // menu below it.
    EXPECT_EQ(seen.items, 5);
    EXPECT_EQ(seen.title, "选择出战队员");
    EXPECT_EQ(seen.titleX, (640 - seen.titleWidth) / 2);
    EXPECT_EQ(seen.titleY, 20);
    EXPECT_EQ(seen.menuX, seen.titleX);
    EXPECT_EQ(seen.menuY, 50);
    // The caption stands on a dense plate, not straight on the field: the
    // grass or a roof under it is no more than a trace beside its text.
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_LE(seen.besideTitleOverWhite[c], 40) << "channel " << c;
        EXPECT_LE(std::abs(seen.besideTitleOverWhite[c] - seen.besideTitleOverBlack[c]), 30) << "channel " << c;
    }
}

// Escape does not leave the menu, nor does starting with nobody chosen:
// only a start with fighters does.
TEST_F(FighterChoice, TheMenuWaitsForAFighter)
{
    after(5, [this] {
        for (int key : {SDLK_ESCAPE, SDLK_UP, SDLK_UP, SDLK_RETURN, SDLK_UP, SDLK_RETURN, SDLK_DOWN, SDLK_RETURN})
            ui().tapKey(key);
    });
    CObjBattle& field = makeField();
    field.setupRoles();
    // Up wraps to 全员出战, then to 开始战斗, refused with nobody ticked; the
    // third member ticked, the start takes him alone.
    ASSERT_EQ(field.roleCount, 2);
    EXPECT_EQ(field.roles[0]->roleNumber, 7);
    EXPECT_EQ(cellOf(0), std::make_pair(10, 20));
}

TEST_F(FighterChoice, EveryoneFightsTakesTheWholeParty)
{
    after(5, [this] {
        // Up from the first item wraps to the last one, which takes everyone without ticking them
        // one by one.
        ui().tapKey(SDLK_UP);
        ui().tapKey(SDLK_RETURN);
    });
    CObjBattle& field = makeField();
    field.setupRoles();
    ASSERT_EQ(field.roleCount, 4);
    EXPECT_EQ(field.roles[0]->roleNumber, 0);
    // Index 2 is the third party member and gets the third player slot's cell. The enemy follows
    // as index 3.
    EXPECT_EQ(field.roles[2]->roleNumber, 7);
    EXPECT_EQ(cellOf(2), std::make_pair(12, 22));
}

TEST_F(FighterChoice, ABattleWithoutAlliesAsksNobody)
{
    CObjBattle& field = makeField();
    field.noAllies = true;
    field.setupRoles(); // a menu would wait for the watchdog
    ASSERT_EQ(field.roleCount, 1);
    EXPECT_EQ(field.roles[0]->roleNumber, 9);
}

TEST_F(FighterChoice, FilledPlayerSlotsAskNobody)
{
    // One filled player slot is enough to skip the menu, even slot 7 behind the empty ones. The
    // party is then left out: only role 4 and the enemy join.
    placeInRecord(0, BattleField::PlayerFirst, 7, 4, 3, 3);
    CObjBattle& field = makeField();
    field.setupRoles();
    ASSERT_EQ(field.roleCount, 2);
    EXPECT_EQ(field.roles[0]->roleNumber, 4);
}

TEST_F(FighterChoice, AnEmptyPartyCannotFight)
{
    std::fill(std::begin(gameData.TeamList), std::end(gameData.TeamList), int16_t(-1));
    CObjBattle& field = makeField();
    try {
        field.setupRoles();
        ADD_FAILURE();
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 19);
        EXPECT_STREQ(e.message(), "内部错误：队伍中无人。");
    }
    // The exception comes before the enemies are placed, so not even role 9 has joined.
    EXPECT_EQ(field.roleCount, 0);
}

TEST_F(FighterChoice, ALargePartyShowsFourteenRows)
{
    setPlaythrough(10);
    for (int k = 0; k < 16; ++k)
        gameData.TeamList[k] = int16_t(20 + k);
    lookAtTheMenu();
    after(5, [this] {
        ui().tapKey(SDLK_UP);
        ui().tapKey(SDLK_RETURN);
    });
    CObjBattle& field = makeField();
    field.setupRoles();
    // 16 members and the two choice items make 18 items, of which 14 show at once. Up still wraps
    // to the last item, past the visible rows, and the battle gets 16 fighters and one enemy.
    EXPECT_EQ(seen.items, 18);
    EXPECT_EQ(seen.visibleRows, 14);
    EXPECT_EQ(field.roleCount, 17);
}

// --- Before and after -----------------------------------------------------------

TEST_F(BattleSetup, WornItemsRaiseHpAndMpOncePerRole)
{
    wearJacket(3);
    makeEquipment(31, 0);
    item(31)[ItemField::AddForce] = 5;
    item(31)[ItemField::AddMaxForce] = 7;
    role(3)[RoleField::Weapon] = 31;
    role(3)[RoleField::Mount] = 999; // outside the item table: nothing
    role(3)[RoleField::Life] = 100;
    role(3)[RoleField::MaxLife] = 120;
    role(3)[RoleField::Force] = 50;
    role(3)[RoleField::MaxForce] = 60;
    // A copy, not a reference, because addRole changes the live record. It is later compared byte
    // for byte with the record the field kept, which must date from before the raise.
    const RoleRecord before = role(3);
    CObjBattle& field = makeField();
    field.addRole(3, false, 1, 1, false, false);
    // Each sum is the own value plus the worn bonuses: life 100 + 30 = 130, maximum 120 + 30 =
    // 150, force 50 + 5 = 55, maximum 60 + 7 = 67.
    EXPECT_EQ(role(3)[RoleField::Life], 130);
    EXPECT_EQ(role(3)[RoleField::MaxLife], 150);
    EXPECT_EQ(role(3)[RoleField::Force], 55);
    EXPECT_EQ(role(3)[RoleField::MaxForce], 67);
    // The same role number joins a second time. Raising again would give 160 life, and keeping the
    // record again would store the raised values as if they were the role's own.
    field.addRole(3, true, 2, 2, true, false);
    EXPECT_EQ(role(3)[RoleField::Life], 130);
    EXPECT_EQ(std::memcmp(&field.preBattleRecords.at(3), &before, sizeof before), 0);
    EXPECT_EQ(field.roleCount, 2);
}

TEST_F(BattleSetup, TheBattlesNetChangeStaysAndTheWornRaiseGoes)
{
    wearJacket(3);
    role(3)[RoleField::Life] = 100;
    role(3)[RoleField::MaxLife] = 120;
    CObjBattle& field = makeField();
    field.addRole(3, false, 1, 1, false, false);
    ASSERT_EQ(role(3)[RoleField::Life], 130);
    // Life goes from 130 to 80 in battle, a net change of -50. Applied to the 100 the role came
    // with, this leaves 50, while the maximum returns from 150 to 120.
    role(3)[RoleField::Life] -= 50;
    field.restoreAfterBattle();
    EXPECT_EQ(role(3)[RoleField::Life], 50);
    EXPECT_EQ(role(3)[RoleField::MaxLife], 120);
}

// Sums that pass the int16 range saturate before the clamps: no wrapped
// values reach the record.
TEST_F(BattleSetup, HugeBonusesSaturateInsteadOfWrapping)
{
    makeEquipment(30, 1);
    makeEquipment(31, 0);
    // Two items of 30000 add up to 60000, beyond the 32767 an int16 can hold. A wrapped sum would
    // be negative, whereas the saturated one is then clamped to 9999.
    for (int i : {30, 31}) {
        item(i)[ItemField::AddLife] = 30000;
        item(i)[ItemField::AddMaxLife] = 30000;
    }
    role(3)[RoleField::Armour] = 30;
    role(3)[RoleField::Weapon] = 31;
    role(3)[RoleField::Life] = 100;
    role(3)[RoleField::MaxLife] = 120;
    CObjBattle& field = makeField();
    field.addRole(3, false, 1, 1, false, false);
    EXPECT_EQ(role(3)[RoleField::MaxLife], 9999);
    EXPECT_EQ(role(3)[RoleField::Life], 9999);
    field.restoreAfterBattle();
    // Life did not change in battle, so it returns to exactly 100. Taking the full 60000 bonus off
    // the clamped 9999 could not lead back there.
    EXPECT_EQ(role(3)[RoleField::Life], 100);
    EXPECT_EQ(role(3)[RoleField::MaxLife], 120);
}

TEST_F(BattleSetup, TheGridIsRebuiltFromTheLivingRoles)
{
    CObjBattle& field = makeField();
    for (int k = 0; k < 4; ++k) {
        role(1 + k)[RoleField::MaxLife] = 80;
        role(1 + k)[RoleField::Life] = 50;
        field.addRole(int16_t(1 + k), false, 2 * k, 3, false, false);
    }
    // Life is set to 0 while the alive flag is still 1, as when a role has just been struck down.
    // The rebuild has to notice this, clear the flag and free the cell.
    role(2)[RoleField::Life] = 0;                // fell
    field.roles[2]->alive = 0;                   // out, HP above 0: stays out
    field.roles[3]->setPosition(-1, -1);         // revived where the dead stand
    field.cellRoles[battleCell(6, 3)] = -1;
    field.rebuildRoleGrid();
    EXPECT_EQ(field.roles[1]->alive, 0);
    EXPECT_EQ(field.roles[2]->alive, 0);
    EXPECT_EQ(field.roles[3]->alive, 1);
    // Index 3 counts as alive though it has no cell, so the set of the living has two entries
    // while the grid names one role.
    EXPECT_EQ(field.aliveRoles, (VELTCollection{{0, 0}, {3, 0}}));
    EXPECT_EQ(field.cellRoles[battleCell(0, 3)], 0);
    EXPECT_EQ(field.cellRoles[battleCell(2, 3)], -1);
    EXPECT_EQ(field.cellRoles[battleCell(4, 3)], -1);
    EXPECT_EQ(std::count_if(std::begin(field.cellRoles), std::end(field.cellRoles), [](int16_t c) { return c >= 0; }),
              1);
}

} // namespace
