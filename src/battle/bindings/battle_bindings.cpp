#include "battle/bindings/battle_bindings.h"

#include "base/zyr_exception.h"
#include "battle/bindings/battle_variables.h"
#include "battle/field/obj_battle.h"
#include "battle/loop/battle_scripts.h"
#include "battle/replays/replay_info.h"
#include "battle/rules/formations.h"
#include "ui/objects/battle_view.h"
#include "script/velt_builtins.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/bindings/system_call.h"
#include "world/bindings/system_functions.h"
#include "world/maps/mode_switching.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/rules/role_growth.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

constexpr const char* kUseItemScript = "使用物品";
constexpr int32_t kMedicineBoxX = 200;
constexpr int32_t kMedicineBoxY = 20;
constexpr int32_t kMedicineBoxWidth = 240;
constexpr int32_t kMedicineBoxHeight = 30;
constexpr int kMedicineChangesMs = 2000;

// The running battle, or null outside the battle place.
CObjBattle* runningBattle()
{
    return gameData.GameStateWords[StateWord::currentPlace] == Place::Battle ? currentBattle : nullptr;
}

CObjBattle& battleOf(SystemCall& call)
{
    CObjBattle* battle = runningBattle();
    if (!battle)
        call.parser.error(4096, "不在战斗中，不能使用本函数。");
    return *battle;
}

// (battle index): the formations the role stands in with living members of
// its side.
void formationsOf(SystemCall& call)
{
    call.setResult(findAllFormations(call.arg(1)));
}

// (): the field's grid and living roles anew from the roles' HP and flags.
void rebuildGrid(SystemCall& call)
{
    battleOf(call).rebuildRoleGrid();
}

// (x, y): the battle index of the living role on the cell, else -1.
void roleOnCell(SystemCall& call)
{
    const CBattleRole* role = battleOf(call).livingRoleOn(call.arg(1), call.arg(2));
    call.setResult(role ? role->battleIndex : -1);
}

// (role, team, x, y, computer-led, restore to full): a role joins the field.
void addBattleRole(SystemCall& call)
{
    CObjBattle& battle = battleOf(call);
    const int32_t role = call.role(1);
    try {
        call.setResult(battle.addRole(int16_t(role), call.arg(2) != 0, call.arg(3), call.arg(4), call.arg(5) != 0,
                                      call.arg(6) != 0));
    } catch (const ZYR_Exception& refused) {
        if (refused.errorNumber() != ERR_INDEX)
            throw;
        call.parser.error(4104, "函数 %s 不能加入人物 %d：%s", call.name, role, refused.message());
    }
}

// (battle role, item, a3): a medicine eaten through the item script, its
// name in a box while what changed is shown.
void eatMedicineShown(SystemCall& call)
{
    CObjBattle& battle = battleOf(call);
    const int32_t index = call.index(1, 0, int32_t(battle.roles.size()) - 1);
    const int32_t item = call.item(2);
    const CBattleRole* role = battle.roleAt(index);
    if (!role || (*gameData.item(item))[ItemField::Kind] != ItemKind::Medicine)
        return;
    const int16_t number = role->roleNumber;
    const RoleRecord* record = gameData.role(number);
    if (!record)
        return;
    const RoleRecord before = *record;
    battleScriptInt(kUseItemScript, {number, item, 1, call.arg(3)});
    char text[200];
    std::snprintf(text, sizeof text, "%s 使用 %s", shownRoleName(before).c_str(),
                  std::string(itemName(item)).c_str());
    CObjMsgBox box(nullptr);
    const ZYR_RECT rect{kMedicineBoxX, kMedicineBoxY, kMedicineBoxWidth, kMedicineBoxHeight};
    const ZYR_COLOR white(255, 255, 255, 255);
    box.showText(text, &white, &rect);
    showRoleChanges(before, *gameData.role(number), kMedicineChangesMs);
    box.close();
}

// (a1): the pending effects shown and applied, as after an action of nobody
// in particular; nothing outside a battle.
void showAndApplyEffects(SystemCall&)
{
    if (CObjBattle* battle = runningBattle()) {
        battle->showActionEffects(false);
        battle->applyActionEffects(-1, true, true);
    }
}

// (battle role, chance): outside a battle 0; in a playback what was recorded
// (1 unless the set the coming apply loads has the role dodge); else 1 with
// the chance in percent.
void specialMoveHits(SystemCall& call)
{
    CObjBattle* battle = runningBattle();
    if (!battle) {
        call.setResult(0);
        return;
    }
    if (battle->playback) {
        const RoleActionEffect* recorded = battle->replay ? battle->replay->comingEffectOf(call.arg(1)) : nullptr;
        call.setResult(recorded && recorded->dodged ? 0 : 1);
        return;
    }
    call.setResult(rand() % 100 < call.arg(2) ? 1 : 0);
}

// (battle role, art, x, y, area type, area size): the art's action shown
// from the role at the cell, with that area.
void playArtAnimation(SystemCall& call)
{
    CObjBattle& battle = battleOf(call);
    const int32_t index = call.index(1, 0, int32_t(battle.roles.size()) - 1);
    attack_info command{int16_t(index)};
    command.command = CMD_ATTACK;
    command.level = 9;
    command.art = int16_t(call.arg(2));
    command.targetX = int16_t(call.arg(3));
    command.targetY = int16_t(call.arg(4));
    battle.playActionAnimation(command, call.arg(5), call.arg(6));
}

// (battle role, reach, area type, area size, side, extra area): the player's
// target cell around the role, {0: x, 1: y}, or an empty table when the
// player cancelled.  Side 1 the role's own, 2 as it is, any other
// the other side; the role's extra area when the sixth argument is not 0.
void chooseAttackTarget(SystemCall& call)
{
    CObjBattle& battle = battleOf(call);
    const int32_t index = call.index(1, 0, int32_t(battle.roles.size()) - 1);
    const CBattleRole* actor = battle.roleAt(index);
    if (!actor)
        return;
    const int32_t side = call.arg(5);
    const int32_t team = side == 1 ? actor->team : side == 2 ? 2 : -1;
    const int32_t extra = call.arg(6) != 0 ? (actor->extraAttackArea & 0xFF) : 0;
    const GridPoint cell = battle.selectTargetCell(int16_t(index), actor->x, actor->y, call.arg(2), call.arg(3),
                                                   call.arg(4), extra, team);
    VELTCollection answer;
    if (cell.x >= 0) {
        answer[0] = cell.x;
        answer[1] = cell.y;
    }
    call.setResult(std::move(answer));
}

int runningMapNumber()
{
    const CObjBattle* battle = runningBattle();
    return battle ? battle->mapNumber : -1;
}

void setRunningTile(int layer, int x, int y, int picture)
{
    if (CObjBattle* battle = runningBattle())
        battle->setTile(layer, x, y, picture);
}

// The battle's system functions by their names in the world's table.
constexpr NamedSystemFunction kBattleFunctions[] = {
    {"查找全部阵法", formationsOf},     {"战场数据修正", rebuildGrid},
    {"播放技能动画", playArtAnimation}, {"选择攻击目标", chooseAttackTarget},
    {"获得战场角色", roleOnCell},       {"增加战斗角色", addBattleRole},
    {"吃药并显示", eatMedicineShown},   {"显示伤害", showAndApplyEffects},
    {"特技是否命中", specialMoveHits},
};

} // namespace

BattleScriptCallouts battleScriptCallouts()
{
    BattleScriptCallouts battle;
    battle.systemFunctions = kBattleFunctions;
    battle.runningMap = runningMapNumber;
    battle.setTile = setRunningTile;
    battle.roleMembers = battleRoleMemberTable;
    return battle;
}

void setUpGameScriptBindings()
{
    initScriptBindings();
    bindIdleBattleVariables();
}

const VELTVarTable* battleRoleMemberTable(int battleId, bool effects)
{
    const CObjBattle* battle = runningBattle();
    const CBattleRole* role = battle ? battle->roleAt(battleId) : nullptr;
    if (!role)
        return nullptr;
    return effects ? &role->effectVariables : &role->stateVariables;
}

bool runningBattleView(BattleView* view)
{
    const CObjBattle* battle = runningBattle();
    if (!battle)
        return false;
    view->centreX = battle->viewX;
    view->centreY = battle->viewY;
    view->playback = battle->playback;
    return true;
}
