/*
 * Fills the tables through which scripts see game data. initScriptBindings runs the set-up once
 * and ends in bindSystemVariables, which ties script names to fields of gameData and to a few
 * globals. The binders start from bindFresh and add what their type needs: plain values are
 * reached by address, while speeds and lead cells go through accessors that round and limit or
 * check what is written. resetScriptBindings empties the tables so that the set-up can run again.
 */
#include "world/bindings/script_bindings.h"

#include "files/settings.h"
#include "script/script_runner.h"
#include "script/velt_parser.h"
#include "script/velt_builtins.h"
#include "world/records/game_data.h"
#include "world/records/script_constants.h"
#include "world/bindings/system_functions.h"
#include "world/maps/map_state.h"

#include <algorithm>

namespace {

// Overwriting the entry with a default variable drops an accessor, address or width left from an
// earlier binding of the name. The caller then fills in what its type needs beyond these shared
// fields.
CVELTVariable& bindFresh(const char* name, int type, bool readOnly)
{
    CVELTVariable& variable = systemVariables[name];
    variable = CVELTVariable();
    variable.name = name;
    variable.bound = true;
    variable.type = int8_t(type);
    variable.readOnly = readOnly;
    return variable;
}

// The two speeds are 0..8 wherever they are read; scripts change them in
// memory only (the settings file keeps its value).
int clampedSpeed(double value)
{
    // Rounding comes before the limits: 2.5 gives 3, 8.6 gives 9 and then 8, and -3 gives 0.
    return int(std::clamp(roundHalfAway(value), 0.0, 8.0));
}

void walkSpeedAccessor(CVELTVariable&, const CVELTVariable* valueIn, CVELTVariable* valueOut)
{
    // A call with valueOut is a read and leaves valueIn unused; without it, valueIn must point to
    // the value written.
    if (valueOut) {
        valueOut->number = WalkSpeed;
        return;
    }
    WalkSpeed = clampedSpeed(valueIn->number);
    // Walks follow the new speed at once.
    walkStepInterval = walkStepIntervalOf(WalkSpeed);
}

void battleSpeedAccessor(CVELTVariable&, const CVELTVariable* valueIn, CVELTVariable* valueOut)
{
    if (valueOut) {
        valueOut->number = BattleSpeed;
        return;
    }
    BattleSpeed = clampedSpeed(valueIn->number);
}

CVELTVariable& bindAccessor(const char* name, VELTAccessor accessor)
{
    CVELTVariable& variable = bindFresh(name, VELT_NUMBER, false);
    // No address stands behind this variable, so the mark set by bindFresh is taken off; reads and
    // writes go through the accessor.
    variable.bound = false;
    variable.accessor = accessor;
    return variable;
}

// The lead's cell on the world map or in the scene: state word
// `accessorArgument`.  A cell outside its map would be saved and refused by
// every load: such a value is error 4104 and the word keeps its value.
void leadCellAccessor(CVELTVariable& variable, const CVELTVariable* valueIn, CVELTVariable* valueOut)
{
    int16_t& word = gameData.GameStateWords[variable.accessorArgument];
    if (valueOut) {
        valueOut->number = word;
        return;
    }
    const bool onWorldMap =
        variable.accessorArgument == StateWord::worldX || variable.accessorArgument == StateWord::worldY;
    const int size = onWorldMap ? kWorldMapSize : kSceneMapSize;
    // Rounded before the test, so a value just under the limit, such as size - 0.4, becomes size
    // and is refused. The negated condition also refuses a NaN, which fails both comparisons.
    const double value = roundHalfAway(valueIn->number);
    if (!(value >= 0 && value < size))
        throwScriptError(4104, "变量 %s 的值 %.0f 超出范围 0 到 %d。", variable.name.c_str(), value, size - 1);
    word = int16_t(value);
}

void bindLeadCell(const char* name, int word)
{
    bindAccessor(name, leadCellAccessor).accessorArgument = word;
}

} // namespace

CVELTVariable& bindSystemNumber(const char* name, int width, bool readOnly, void* address)
{
    // The width must match the object at the address, as 2 does for the int16_t words of the
    // header. Only the address is kept, so that object has to outlive the variable.
    CVELTVariable& variable = bindFresh(name, VELT_NUMBER, readOnly);
    variable.width = uint8_t(width);
    variable.address = address;
    return variable;
}

CVELTVariable& bindSystemCollection(const char* name, VELTCollection* collection, bool readOnly)
{
    CVELTVariable& variable = bindFresh(name, VELT_COLLECTION, readOnly);
    variable.address = collection;
    return variable;
}

CVELTVariable& bindSystemString(const char* name, char* text, int bytes, bool readOnly)
{
    CVELTVariable& variable = bindFresh(name, VELT_STRING, readOnly);
    // The width is kept in eight bits. A text of 300 bytes is bound as 255; an unclamped cast
    // would make it 44.
    variable.width = uint8_t(std::clamp(bytes, 0, 255));
    variable.address = text;
    return variable;
}

CVELTVariable& bindSystemStruct(const char* name, const VELTVarTable& members, bool readOnly)
{
    CVELTVariable& variable = bindFresh(name, VELT_STRUCT, readOnly);
    variable.bound = false; // the member table holds what is bound
    // Copies the table, so later changes to the caller's members do not reach the variable.
    variable.members = std::make_shared<VELTVarTable>(members);
    return variable;
}

void bindSystemVariables()
{
    GameData& g = gameData;
    int16_t* header = g.GameStateWords;
    bindSystemNumber("S游戏模式", 4, false, &g.battleMode);
    bindSystemNumber("S周目数", 4, true, &g.playthrough);
    bindSystemNumber("S游戏难度", 4, true, &g.difficulty);
    bindAccessor("S移动速度", walkSpeedAccessor);
    bindAccessor("S战斗速度", battleSpeedAccessor);
    bindSystemNumber("S最大武常值", 4, true, &g.knowledgeCap);
    bindSystemNumber("S最大队友数", 4, true, &g.teamCapacity);
    bindSystemNumber("S最大武功数", 4, true, &g.maxArtsPerRole);
    bindSystemNumber("S最高八围上限", 2, false, &g.attributeCap);
    bindSystemNumber("S上一战结果", 4, true, &lastBattleResult);
    bindSystemNumber("S上一战回合数", 4, true, &lastBattleRounds);
    bindSystemNumber("S游戏状态", 2, true, &header[StateWord::currentPlace]);
    bindLeadCell("S大地图x坐标", StateWord::worldX);
    bindLeadCell("S大地图y坐标", StateWord::worldY);
    bindSystemNumber("S大地图面朝方向", 2, false, &header[StateWord::worldFacing]);
    bindLeadCell("S场景x坐标", StateWord::sceneX);
    bindLeadCell("S场景y坐标", StateWord::sceneY);
    bindSystemNumber("S场景面朝方向", 2, false, &header[StateWord::sceneFacing]);
    bindSystemNumber("S新手物品数量", 4, false, &g.noviceItemCount);
    bindSystemNumber("S自制防具附内功", 2, false, &header[StateWord::craftedArmourInternalArt]);
    bindSystemNumber("S自制防具附轻功", 2, false, &header[StateWord::craftedArmourLightArt]);
    // Bound in place, so what a script changes here alters the answers of isSpecialSkill, which
    // looks in this set and the next.
    bindSystemCollection("S所有轻功", &g.lightSkillSet, false);
    bindSystemCollection("S所有内功", &g.internalSkillSet, false);
    bindSystemCollection("S所有状态技能", &g.statusSkillSet, true);
    bindSystemCollection("S团体状态技与天赋", &g.teamStatusSkillSet, true);
    bindSystemCollection("S所有可收队友", &g.companionRoleSet, true);
    bindSystemCollection("S通用防功", &g.commonDefenceSkillSet, false);
}

namespace {
bool bindingsDone = false;
}

void initScriptBindings()
{
    if (bindingsDone)
        return;
    // Set before the steps run, so a call arriving from inside one of them returns at once.
    bindingsDone = true;
    registerConstants();
    loadAliasFileOnce();
    registerSystemFunctions();
    bindSystemVariables();
}

void resetScriptBindings()
{
    constantValues.clear();
    constantCounts.clear();
    systemFunctionMap.clear();
    structFunctionMap.clear();
    // References handed out by the binders are dead after this.
    systemVariables.clear();
    ++variableGeneration;
    bindingsDone = false;
    forgetScriptSetUp();
}
