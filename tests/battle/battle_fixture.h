// A small battle world: the widget tests' harness (a clean object tree, a
// fake clock and input, a screen), the rules' small game, a battle table of
// empty battles, two battle maps (open grass, and a map with a building, water
// and rocks), the battle place, the battle's script functions and member
// tables as the program registers them, and scripts run from a "velt/" folder.
// A field made with makeField is the running battle until the test ends.
#pragma once

#include "battle/bindings/battle_bindings.h"
#include "battle/field/obj_battle.h"
#include "script/velt_test_support.h"
#include "support/idx_grp_fill.h"
#include "support/text.h"
#include "support/widget_fixture.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/bindings/system_functions.h"
#include "world/game_script_folder.h"
#include "world/maps/mode_switching.h"
#include "world/rules_fixture.h"

#include <memory>
#include <regex>
#include <string>
#include <vector>

class BattleWorld : public WidgetTest, protected SmallGame {
public:
    static constexpr int kBattles = 4;
    // Map 1: a building at (5, 5), water (ground 260) at (6, 6), ground 252 at (7, 7).
    static constexpr int kMaps = 2;

protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        const size_t bytes = size_t(kBattles + 1) * sizeof(BattleRecord);
        gameData.BattleTable = reinterpret_cast<BattleRecord*>(new uint8_t[bytes]());
        gameData.battleCount = kBattles;
        for (int b = 0; b < kBattles; ++b)
            emptyBattle(b);
        std::vector<std::string> maps;
        for (int m = 0; m < kMaps; ++m) {
            std::vector<uint16_t> cells(size_t(2 * kBattleCells), 0);
            std::fill(cells.begin(), cells.begin() + kBattleCells, uint16_t(2));
            if (m == 1) {
                cells[size_t(kBattleCells + battleCell(5, 5))] = 2 * 14;
                cells[size_t(battleCell(6, 6))] = 2 * 260;
                cells[size_t(battleCell(7, 7))] = 2 * 252;
                cells[size_t(kBattleCells + battleCell(8, 8))] = 1;
            }
            maps.emplace_back(reinterpret_cast<const char*>(cells.data()), cells.size() * 2);
        }
        fillIdxGrp(gameData.BattleFieldMaps, maps);
        gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
        gameData.battleMode = 1;

        scripts_ = std::make_unique<GameScriptFolder>(folder());
        registerBattleScriptFunctions();
        battleRoleMembers = battleRoleMemberTable;
    }
    void TearDown() override
    {
        delete field_;
        field_ = nullptr;
        currentBattle = nullptr;
        scripts_.reset();
        for (int index : {4, 17, 37, 39})
            provideSystemFunction(index, nullptr);
        setBattleTileAccess({});
        battleRoleMembers = nullptr;
        WidgetTest::TearDown();
    }

    // Battle b: map 0, no music, every slot empty.
    static void emptyBattle(int b)
    {
        BattleRecord& r = battle(b);
        std::fill(std::begin(r.field), std::end(r.field), int16_t(0));
        r[BattleField::Music] = -1;
        std::fill(r.field + BattleField::AllyFirst, r.field + BattleField::AllyXFirst, int16_t(-1));
        std::fill(r.field + BattleField::PlayerFirst, r.field + BattleField::PlayerXFirst, int16_t(-1));
        std::fill(r.field + BattleField::EnemyFirst, r.field + BattleField::EnemyXFirst, int16_t(-1));
    }
    static BattleRecord& battle(int b) { return gameData.BattleTable[b]; }
    // Slot i of a group (BattleField::AllyFirst, PlayerFirst or EnemyFirst)
    // with its cell; the cells follow the numbers at the group's size apart.
    static void placeInRecord(int b, int group, int i, int role, int x, int y)
    {
        const int slots = group == BattleField::AllyFirst    ? kBattleAllySlots
                          : group == BattleField::PlayerFirst ? kBattlePlayerSlots
                                                              : kBattleEnemySlots;
        battle(b)[group + i] = int16_t(role);
        battle(b)[group + slots + i] = int16_t(x);
        battle(b)[group + 2 * slots + i] = int16_t(y);
    }

    // The field of battle b, the running battle until the test ends.
    CObjBattle& makeField(int b = 0)
    {
        delete field_;
        field_ = new CObjBattle(int16_t(b));
        currentBattle = field_;
        return *field_;
    }
    // Gives the field up to the test (to delete it itself).
    CObjBattle* releaseField()
    {
        CObjBattle* field = field_;
        field_ = nullptr;
        return field;
    }
    CObjBattle& field() { return *field_; }

    // Runs a script (UTF-8), from a fresh script state unless told to keep
    // it, and gives its log output, the script positions' columns left out.
    std::string runScript(const std::string& utf8Text, bool freshState = true)
    {
        if (freshState)
            resetScriptState();
        else
            clearParserCache(); // the same script name, a new text
        folder().write(velt_run::toGbk("velt/case.velt"), velt_run::toGbk(utf8Text));
        clearFileExistsCache();
        const std::string output = captureOutput([] { velt_run::runScriptCase("case", {}); });
        return std::regex_replace(output, std::regex(reinterpret_cast<const char*>(u8"列[0-9]+")),
                                  reinterpret_cast<const char*>(u8"列"));
    }
    std::string runScript(const char8_t* utf8Text, bool freshState = true)
    {
        return runScript(utf8(utf8Text), freshState);
    }
    static std::string gbk(const char8_t* text) { return velt_run::toGbk(utf8(text)); }

private:
    CObjBattle* field_ = nullptr;
    std::unique_ptr<GameScriptFolder> scripts_;
};
