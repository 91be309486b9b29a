// The demo's rule for a battle role's totals, as the battle's status page
// shows them: in the bandit fight (the lead in what he wears, with the
// finger-and-leg and hidden-weapon values a new game's roll gave him,
// 阮青萝 given a light art, 岳山 in his armour, the bandits), once the
// demo's script has worked them out, every one of the eight totals the page
// lists is the role's own value plus what the page counts for its
// equipment, and 10 more lightness with a light art equipped, as the script
// says.
#include "demo_folder_copy.h"

#include "base/text_encoding.h"
#include "battle/bindings/battle_bindings.h"
#include "battle/bindings/battle_variables.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_scripts.h"
#include "files/file_services.h"
#include "script/script_callouts.h"
#include "script/script_runner.h"
#include "screens/status/status_ui.h"
#include "support/temp_dir.h"
#include "support/world_globals.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/records/resource_loader.h"
#include "world/saves/save_game.h"
#include "world/world_callouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kBanditFight = 1;
constexpr int kQingluo = 56;
constexpr int kLightArt = 4;
constexpr int kLightnessRow = 2;

// The page's rows in its order, with the role's own value of each.
struct Row {
    const char* name;
    int field;
};
const Row kRows[8] = {
    {"攻击", RoleField::Attack}, {"防御", RoleField::Defence}, {"轻功", RoleField::LightSkill},
    {"拳掌", RoleField::Fist},   {"御剑", RoleField::Sword},   {"兵器", RoleField::Blade},
    {"指腿", RoleField::FingerLeg}, {"暗毒", RoleField::HiddenWeapon},
};

TEST(DemoBattleTotals, TheStatusPagesTotalsAreOwnValuesPlusEquipment)
{
    TempDir folder;
    copyDemoFolder(folder.path());
    resetWorldGlobals();
    const std::string savedRoot = scriptRoot;
    const auto savedSetUp = scriptCallouts.setUp;
    const auto savedBattleCallouts = worldCallouts.battle;
    {
        ScopedChdir in(folder.path());
        ASSERT_TRUE(openChineseConverters());
        loadResourceFiles();
        scriptRoot = "mirel/velt/";
        // The game's bindings and the battle's functions and role tables, as
        // the program installs them at start-up.
        scriptCallouts.setUp = setUpGameScriptBindings;
        worldCallouts.battle = battleScriptCallouts();
        resetScriptState();
        ASSERT_EQ(loadGame(0, 1, 1), 0);
        gameData.RoleTable[kQingluo][RoleField::LightArt] = kLightArt;
        gameData.RoleTable[0][RoleField::FingerLeg] = 27;
        gameData.RoleTable[0][RoleField::HiddenWeapon] = 26;
        gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
        std::unique_ptr<CObjBattle> field(new CObjBattle(kBanditFight));
        currentBattle = field.get();
        // The lead fights, as the choice of fighters would have him.
        field->record[BattleField::PlayerFirst] = 0;
        field->setupRoles();
        for (const CBattleRole* role : field->roles)
            battleScriptInt("计算总属性值", {role->battleIndex});
        int wearing = 0, lightArts = 0;
        for (const CBattleRole* role : field->roles) {
            const RoleRecord& record = gameData.RoleTable[role->roleNumber];
            SCOPED_TRACE(role->roleNumber);
            const StatusNumbers shown = statusNumbers(record, role->roleNumber, role, true);
            const bool lightArt = record[RoleField::LightArt] > 0;
            for (int a = 0; a < 8; ++a)
                EXPECT_EQ(shown.total[a], record[kRows[a].field] + shown.equipment[a] +
                                              (a == kLightnessRow && lightArt ? 10 : 0))
                    << kRows[a].name;
            wearing += shown.equipment[0] != 0 || shown.equipment[1] != 0;
            lightArts += lightArt;
        }
        EXPECT_EQ(field->roles.size(), 6u);
        EXPECT_GE(wearing, 2) << "the lead's and 岳山's equipment count";
        EXPECT_EQ(lightArts, 1) << "阮青萝's light art counts";
        currentBattle = nullptr;
        field.reset();
        resetScriptState();
    }
    scriptRoot = savedRoot;
    scriptCallouts.setUp = savedSetUp;
    worldCallouts.battle = savedBattleCallouts;
    bindIdleBattleVariables();
    resetWorldGlobals();
}

} // namespace
