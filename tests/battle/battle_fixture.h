// A small battle world: the widget tests' harness (a clean object tree, a
// fake clock and input, a screen), the rules' small game, a battle table of
// empty battles, two battle maps (open grass, and a map with a building, water
// and rocks), the battle place, the battle's script functions and member
// tables as the program registers them, and scripts run from a "velt/" folder.
// A field made with makeField is the running battle until the test ends.
//
// BattleGame adds what it takes to run whole battles: the headless mode, a
// harmless script for every hook and query the battle calls (tests replace
// them one by one), help and tips off, no replay saved, the trace collected,
// and a command source that plays every action as "apply the effects" (0).
#pragma once

#include "base/headless_mode.h"
#include "world/world_callouts.h"
#include "script/script_callouts.h"
#include "battle/replays/replay_autosave.h"
#include "battle/bindings/battle_bindings.h"
#include "battle/bindings/battle_variables.h"
#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_trace.h"
#include "battle/battle_script_names.h"
#include "battle/battle_seams.h"
#include "battle/loop/enter_battle.h"
#include "battle/replays/replay_info.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "support/world_globals.h"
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

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

// The battle layer's own globals: the trace sink, the command source and the
// scripts' battle variables, bound to their quiet storage.
inline void resetBattleLayerGlobals()
{
    replayKeepsTables = true;
    autoReplayFailureTold.clear();
    forgetAutoReplaysSeen();
    battleTraceSink = nullptr;
    battleCommandSource = nullptr;
    bindIdleBattleVariables();
}

// Every global a battle touches: the world's (support/world_globals.h, which
// holds the headless mode and its ledger too) and the battle layer's.  Where
// a battle test starts and where it ends; a SmallGame does the world's part.
inline void resetBattleGlobals()
{
    resetWorldGlobals();
    resetBattleLayerGlobals();
}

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
        worldCallouts.battle = battleScriptCallouts();
    }
    void TearDown() override
    {
        delete field_;
        field_ = nullptr;
        currentBattle = nullptr;
        scripts_.reset();
        worldCallouts.battle = {};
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

class BattleGame : public BattleWorld {
public:
    // Every hook and query a battle calls.
    static constexpr auto& kScripts = kBattleScriptNames;

protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        resetBattleLayerGlobals();
        scriptCallouts.setUp = setUpGameScriptBindings;
        worldCallouts.battle.roleMembers = battleRoleMemberTable;
        for (const char* name : kScripts)
            script(name, "; 不做什么\n");
        UserConfig = new CXMLConfig("config.xml", false);
        UserConfig->setInt("ShowHelpWhenBattle", 0, "");
        UserConfig->setInt("ShowTipWhenBattleEnd", 0, "");
        AutoSaveReplay = 0;
        RefreshRate = 60;
        BattleSpeed = 4;
        headlessMode = true;
        nominalWaitMs = 0;
        battleTraceSink = [this](const std::string& line) { trace.push_back(line); };
        battleCommandSource = [this](CObjBattle& field, int16_t actor) {
            if (onAction)
                onAction(field, actor);
            if (currentBattle == &field && !field.roleAt(actor)->waiting) {
                attack_info rest(actor);
                rest.command = CMD_APPLY_EFFECTS;
                battleRoleAIControl(rest);
            }
            return true;
        };
        ui().clock().armWatchdog(600000);
    }
    void TearDown() override
    {
        delete UserConfig;
        UserConfig = nullptr;
        resetBattleLayerGlobals();
        BattleWorld::TearDown();
        headlessMode = false;
        nominalWaitMs = 0;
    }

    // Writes a script of the script root (name and text GBK) and makes the
    // next call find and read it (the script state starts anew: no G
    // variables, nothing resolved).
    void script(const std::string& name, const std::string& text)
    {
        folder().write("velt/" + name + ".velt", text);
        clearFileExistsCache();
        resetScriptState();
    }
    // Role n with HP (and max HP) and MP.
    static void fighter(int n, int hp, int mp = 50)
    {
        role(n)[RoleField::Life] = role(n)[RoleField::MaxLife] = int16_t(hp);
        role(n)[RoleField::Force] = role(n)[RoleField::MaxForce] = int16_t(mp);
        role(n)[RoleField::Stamina] = 100;
    }
    // Battle b: player roles (team 0, led by the player) and enemies (team 1,
    // computer-led) on cells of a row.
    static void lineUp(int b, std::initializer_list<int> players, std::initializer_list<int> enemies)
    {
        int i = 0;
        for (int n : players) {
            fighter(n, 100);
            placeInRecord(b, BattleField::PlayerFirst, i, n, 10 + 2 * i, 10);
            ++i;
        }
        i = 0;
        for (int n : enemies) {
            fighter(n, 100);
            placeInRecord(b, BattleField::EnemyFirst, i, n, 10 + 2 * i, 20);
            ++i;
        }
    }
    // Runs battle b to its end as an event does; true when it was won.
    bool play(int b = 0, bool noExperience = false, bool noAllies = false)
    {
        return enterBattle(b, noExperience, noAllies);
    }
    // The trace lines that begin with the text.
    std::vector<std::string> traced(const std::string& start) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : trace)
            if (line.rfind(start, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    std::vector<std::string> trace;
    // Runs at the start of every action the source plays; unless the role
    // then waits, the action ends with command 0.
    std::function<void(CObjBattle& field, int16_t actor)> onAction;
};
