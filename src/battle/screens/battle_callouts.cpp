/*
 * Holds the table of screen callbacks and forwards the battle's calls through it. Each opener
 * tests its slot first; an empty one ends in screenMissing, which throws, so a null pointer is not
 * called.
 */
#include "battle/screens/battle_callouts.h"

#include "base/zyr_exception.h"
#include "ui/loop/event_source.h"

BattleCallouts battleCallouts;

namespace {

[[noreturn]] void screenMissing(const char* screen)
{
    throw ZYR_Exception(ERR_INTERNAL, "内部错误：战斗中要打开的画面 %s 尚未接上。", screen);
}

} // namespace

void openBattleStatusScreen(int16_t role, int16_t battleIndex)
{
    if (!battleCallouts.showStatusScreen)
        screenMissing("CObjStatusUI");
    battleCallouts.showStatusScreen(role, battleIndex);
}

void openBattleRoleList()
{
    if (!battleCallouts.showBattleRoleList)
        screenMissing("chooseRole");
    battleCallouts.showBattleRoleList();
}

void openBattleEquipment()
{
    if (!battleCallouts.showBattleEquipment)
        screenMissing("CObjEquipView::runInBattle");
    battleCallouts.showBattleEquipment();
}

int32_t chooseBattleBagItem(int32_t category)
{
    if (!battleCallouts.chooseBagItem)
        screenMissing("CObjPanelItem");
    // gameQuitting is read after the panel returns, because it may change during the wait; the
    // item is then dropped for -1.
    const int32_t item = battleCallouts.chooseBagItem(category);
    // The game's end cuts the panel's wait short: nothing was chosen.
    return gameQuitting ? -1 : item;
}
