// The arena: the two refusals, and a duel that leaves both records, the
// replay setting and the place as they were.
#include "battle/battle_fixture.h"

#include "screens/menus/panel_arena.h"
#include "battle/screens/mini_status_page.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"

#include <SDL/SDL.h>
#include <cstring>

namespace {

// Runs duels on a battle table enlarged to hold the arena's own entry, and checks what the panel
// refuses and what it puts back afterwards. SetUp gives that battle a start cell for each side and
// names roles 5 and 6. The tests build a panel without a parent, lay it out, fill its sides with
// setSide and, where a duel is wanted, call startDuel. The outcome is read from the battle and
// role records and the globals the panel works on.
class ArenaTest : public BattleGame {
protected:
    void SetUp() override
    {
        BattleGame::SetUp();
        ui().clock().armWatchdog(600000);
        // Room for the arena's battle: a table of 804 records like the demo's.
        const size_t bytes = size_t(kArenaBattle + 2) * sizeof(BattleRecord);
        // One record more than battleCount is allocated: with battle 803 the count is 804 and the
        // storage 805 records. The old contents must be copied before the old table is freed, and
        // the records past them stay zero.
        auto* table = reinterpret_cast<BattleRecord*>(new uint8_t[bytes]());
        std::memcpy(table, gameData.BattleTable, size_t(kBattles + 1) * sizeof(BattleRecord));
        delete[] reinterpret_cast<uint8_t*>(gameData.BattleTable);
        gameData.BattleTable = table;
        gameData.battleCount = kArenaBattle + 1;
        emptyBattle(kArenaBattle);
        battle(kArenaBattle)[BattleField::AllyXFirst] = 10;
        battle(kArenaBattle)[BattleField::AllyYFirst] = 10;
        battle(kArenaBattle)[BattleField::EnemyXFirst] = 12;
        battle(kArenaBattle)[BattleField::EnemyYFirst] = 12;
        script("battle/battle0803_run_before_battle", "$S战斗状态 <-- 2\n");
        setRoleName(5, "甲");
        setRoleName(6, "乙");
    }
    std::vector<std::string> shownTexts()
    {
        std::vector<std::string> texts;
        for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail; n = n->next) {
            auto* object = static_cast<ZYR_Object*>(n->data);
            if (object->getKind() == KIND_MSGBOX && object->isVisible() && object != StatusMessageBar) {
                auto* box = static_cast<CObjMsgBox*>(object);
                if (box->getText())
                    texts.emplace_back(box->getText());
            }
        }
        return texts;
    }
};

} // namespace

// One panel is started with no side, with side 0 alone, and with role 5 on both sides; the checks
// at the end cover the three together.
TEST_F(ArenaTest, MissingOrIdenticalSidesAreRefused)
{
    // The refusals are timed messages (left out in the headless mode): no
    // duel is staged, the battle keeps its empty slots.
    CObjPanelArena panel(nullptr);
    panel.layout();
    panel.startDuel();
    panel.setSide(0, 5);
    panel.startDuel();
    panel.setSide(1, 5);
    panel.startDuel();
    EXPECT_EQ(battle(kArenaBattle)[BattleField::AllyFirst], -1);
    EXPECT_EQ(battle(kArenaBattle)[BattleField::EnemyFirst], -1);
    EXPECT_EQ(currentBattle, nullptr);
}

TEST_F(ArenaTest, WithoutItsBattleTheDuelIsRefusedWithALogLine)
{
    // Only the count shrinks. Record 803 stays allocated, so the last check can still read it.
    gameData.battleCount = kBattles;
    CObjPanelArena panel(nullptr);
    panel.layout();
    panel.setSide(0, 5);
    panel.setSide(1, 6);
    const std::string log = captureOutput([&] { panel.startDuel(); });
    EXPECT_NE(log.find("The arena has no battle 803"), std::string::npos) << log;
    EXPECT_EQ(battle(kArenaBattle)[BattleField::AllyFirst], -1);
}

TEST_F(ArenaTest, ChoosingASideAgainReplacesItsPage)
{
    CObjPanelArena panel(nullptr);
    panel.layout();
    panel.setSide(0, 5);
    // The id is kept instead of the pointer, because the next setSide destroys this page.
    const uint32_t first = panel.pageA->getId();
    panel.setSide(0, 6);
    EXPECT_FALSE(is_object_alive(first));
    EXPECT_EQ(panel.sideA, 6);
    EXPECT_EQ(panel.pageA->roleNumber, 6);
    panel.setSide(0, -1);
    EXPECT_EQ(panel.sideA, 6) << "a cancelled choice keeps the side";
    EXPECT_EQ(panel.slotRectA.w, 166);
    EXPECT_EQ(panel.slotRectA.h, 185);
}

TEST_F(ArenaTest, ADuelLeavesNoTrace)
{
    fighter(5, 40);
    fighter(6, 100);
    role(5)[RoleField::Life] = 3;
    role(5)[RoleField::Injury] = 50;
    // Copied after the wounds are set, so the duel must give back Life 3 and Injury 50, not a
    // healed role.
    const RoleRecord before5 = role(5), before6 = role(6);
    AutoSaveReplay = 1;
    header()[StateWord::currentPlace] = Place::WorldMap;
    int16_t hpAtStart = -1;
    onAction = [&](CObjBattle&, int16_t) {
        // Only the first action counts; -1 means none was seen yet.
        if (hpAtStart < 0)
            hpAtStart = role(5)[RoleField::Life];
    };
    CObjPanelArena panel(nullptr);
    panel.layout();
    panel.setSide(0, 5);
    panel.setSide(1, 6);
    after(20, [&] { ui().tapKey(SDLK_RETURN); });
    captureOutput([&] { panel.startDuel(); });
    EXPECT_EQ(std::memcmp(&role(5), &before5, sizeof(RoleRecord)), 0);
    EXPECT_EQ(std::memcmp(&role(6), &before6, sizeof(RoleRecord)), 0);
    EXPECT_EQ(AutoSaveReplay, 1);
    EXPECT_EQ(header()[StateWord::currentPlace], Place::WorldMap);
    // The battle record is not restored: both fighters stay in its first slots.
    EXPECT_EQ(battle(kArenaBattle)[BattleField::AllyFirst], 5);
    EXPECT_EQ(battle(kArenaBattle)[BattleField::EnemyFirst], 6);
    EXPECT_TRUE(panel.isVisible());
    if (hpAtStart >= 0) {
        EXPECT_EQ(hpAtStart, 40) << "fully restored for the duel";
    }
}
