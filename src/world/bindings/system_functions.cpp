/*
 * Connects the names that scripts call to C++ code. Each row of kFunctions ties a name and a
 * dispatch index to a function over SystemCall; a call enters through dispatchRow, which wraps the
 * parser and arguments, runs the row's code and returns the result. Rows without code draw on
 * battleCodes, which takeBattleCodes() fills from worldCallouts, so registerSystemFunctions() has
 * to run again before a change in the battle's functions takes effect. Many functions only check
 * and convert arguments for the game rules, while the tile functions edit the maps in gameData or
 * go through the map on display.
 */
#include "world/bindings/system_functions.h"

#include "world/bindings/system_call.h"
#include "world/world_callouts.h"

#include "base/log.h"
#include "platform/audio.h"
#include "script/velt_parser.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/rules/bag.h"
#include "world/events/dialogue.h"
#include "world/records/game_data.h"
#include "world/bindings/record_structs.h"
#include "world/rules/role_growth.h"
#include "world/maps/scene_map.h"
#include "world/bindings/script_skills.h"
#include "world/rules/suit_rules.h"
#include "world/media/video_player.h"
#include "world/maps/map_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

// ---------------------------------------------------------------- numbers, strings, variables

void sizeOf(SystemCall& call)
{
    const CVELTVariable& value = call.parameter(1);
    switch (value.type) {
    case VELT_COLLECTION: call.setResult(double(value.collection.size())); break;
    case VELT_STRUCT: call.setResult(value.members ? double(value.members->size()) : 0); break;
    // Strings are measured in bytes, so a multi-byte character counts more than once.
    case VELT_STRING: call.setResult(double(value.string.size())); break;
    default: call.parser.error(4110, "参数必须是集合、结构体或字符串类型。");
    }
}

void randomNumber(SystemCall& call)
{
    // The argument is the greatest result: 9 gives range 10 and results 0 to 9. The sum is made in
    // 64 bits because INT32_MAX + 1 would overflow, and -1 is refused because it gives range 0, a
    // division by zero.
    int64_t range = int64_t(call.arg(1)) + 1;
    if (range == 0)
        call.parser.error(4104, "函数 %s 的参数1 不可以是 -1。", call.name);
    call.setResult(double(int64_t(rand()) % range));
}

void truncated(SystemCall& call)
{
    // Uses number(), since arg() would round first: 2.7 has to give 2, and -2.7 gives -2.
    call.setResult(std::trunc(call.number(1)));
}

void numberText(SystemCall& call)
{
    char text[64];
    // %g keeps six significant digits: 0.5 becomes "0.5", but 1234567 becomes "1.23457e+06".
    snprintf(text, sizeof text, "%g", call.number(1));
    call.setResult(std::string(text));
}

// Takes either one collection, whose numbers are compared as doubles, or a list of arguments,
// which arg() first rounds to integers: the greatest of 1.4 and 2.6 as arguments is 3, in a
// collection 2.6. In the list, an argument that is not a number counts as 0.
void extremum(SystemCall& call, bool greatest)
{
    if (call.count < 1)
        call.parser.error(4121, "参数不够，需要%d个参数。", 1);
    const CVELTVariable& first = call.parameter(1);
    if (first.type == VELT_COLLECTION) {
        if (first.collection.empty())
            call.parser.error(4104, "函数 %s 不可以用空集为参数。", greatest ? "S最大数" : "S最小数");
        // Starts from a real entry, not from 0, so that a collection of negative numbers gets the
        // right maximum.
        double best = first.collection.begin()->first;
        for (const auto& entry : first.collection)
            best = greatest ? std::max(best, entry.first) : std::min(best, entry.first);
        call.setResult(best);
        return;
    }
    int32_t best = call.arg(1);
    for (int k = 2; k <= call.count; ++k) {
        call.parameter(k);
        best = greatest ? std::max(best, call.arg(k)) : std::min(best, call.arg(k));
    }
    call.setResult(best);
}

void greatestOf(SystemCall& call)
{
    extremum(call, true);
}

void leastOf(SystemCall& call)
{
    extremum(call, false);
}

void variableExists(SystemCall& call)
{
    call.setResult(findVariable(call.parser, call.text(1)) ? 1 : 0);
}

void variableType(SystemCall& call)
{
    const CVELTVariable* variable = findVariable(call.parser, call.text(1));
    // A name that finds no variable answers 0 instead of raising an error.
    call.setResult(variable ? variable->type : 0);
}

void runNumber(SystemCall& call)
{
    call.setResult(call.parser.runCount);
}

// ---------------------------------------------------------------- roles, items and arts

constexpr int kArtSlotsForScripts = kLearnedArtSlots;

void roleSuit(SystemCall& call)
{
    call.setResult(getRoleSuit(call.role(1)));
}

void changeArt(SystemCall& call)
{
    RoleRecord& role = gameData.RoleTable[call.role(1)];
    // Scripts count slots from 1, so slot 1 is the field ArtFirst itself, and the experience field
    // lies at the same offset from its own first field.
    int slot = call.index(2, 1, kArtSlotsForScripts);
    role[RoleField::ArtFirst + slot - 1] = int16_t(call.arg(3));
    // A level is stored as the experience at which it begins, 100 points a level: level 3 becomes
    // 200. The product is made in 64 bits and then clamped to the 16-bit field, so level 400
    // (39900) is held at 32767.
    int64_t experience = (int64_t(call.arg(4)) - 1) * 100;
    role[RoleField::ArtExperienceFirst + slot - 1] = int16_t(std::clamp<int64_t>(experience, -32768, 32767));
}

void artInSlot(SystemCall& call)
{
    const RoleRecord& role = gameData.RoleTable[call.role(1)];
    int slot = call.index(2, 1, kArtSlotsForScripts);
    call.setResult(role[RoleField::ArtFirst + slot - 1]);
}

void practisedLevel(SystemCall& call)
{
    call.setResult(practisedSkillLevel(call.role(1), call.arg(2)));
}

void markPractised(SystemCall& call)
{
    markSkillPractised(call.role(1), call.arg(2), call.arg(3));
}

void ownedItemCount(SystemCall& call)
{
    call.setResult(getOwnedItemCount(call.item(1)));
}

void gainOrLose(SystemCall& call)
{
    gainOrLoseItem(call.item(1), call.arg(2));
}

void registerStateArt(SystemCall& call)
{
    int art = call.art(1);
    int32_t first = call.arg(2), ownSide = call.arg(3), otherSide = call.arg(4);
    // This record is stored whatever the values are; the two sets below are entered only for
    // positive ones. With 0, 2, 0 after the art, only teamStatusSkillSet receives it.
    gameData.stateSkills[int16_t(art)] = StateSkillEntry{int16_t(art), first, ownSide, otherSide};
    if (first > 0)
        gameData.statusSkillSet[art] = first;
    if (ownSide > 0 || otherSide > 0)
        gameData.teamStatusSkillSet[art] = first;
}

void talentTest(SystemCall& call)
{
    call.setResult(isTalent(call.arg(1)) ? 1 : 0);
}

void comboPower(SystemCall& call)
{
    call.setResult(getSkillComboPower(call.role(1), call.arg(2)));
}

void specialArtTest(SystemCall& call)
{
    call.setResult(isSpecialSkill(call.arg(1)) ? 1 : 0);
}

void npcLosesItem(SystemCall& call)
{
    // Read in a statement of its own because C++ leaves the order of evaluating call arguments
    // open; this way a bad role is reported before a bad item.
    const int32_t role = call.role(1);
    npcLoseItem(role, call.item(2));
}

void manualOfArt(SystemCall& call)
{
    // The key is 16 bits wide. Clamping and then comparing with the full argument keeps a large
    // number from wrapping onto another art: 40000 looks up 32767, fails the comparison and
    // answers -1.
    auto found = gameData.ArtManualMap.find(int16_t(std::clamp(call.arg(1), -32768, 32767)));
    bool known = found != gameData.ArtManualMap.end() && found->first == call.arg(1);
    call.setResult(known ? found->second : -1);
}

void limitRole(SystemCall& call)
{
    limitRoleData(call.role(1));
}

void learnArt(SystemCall& call)
{
    call.setResult(addSkill(call.role(1), call.arg(2)));
}

// ---------------------------------------------------------------- map tiles

constexpr int kTileCells = kSceneMapSize * kSceneMapSize;

// A picture number as a tile value (picture x 2, in 16 bits).
int16_t tileValue(int32_t picture)
{
    // Doubles in unsigned arithmetic, where overflow is defined. Picture 100 becomes 200, and -1
    // becomes the bits 0xFFFE, which read as -2 in a signed cell.
    return int16_t(uint16_t(uint32_t(picture) * 2u));
}

// The scene whose map is shown, for the scene number -1.
int shownSceneOr(SystemCall& call, int scene)
{
    if (scene != -1)
        return call.index(1, 0, kSceneCapacity - 1);
    // -1 needs both the scene state and a live map object; otherwise currentScene would not name a
    // scene on display.
    if (gameData.GameStateWords[StateWord::currentPlace] != Place::Scene || !currentSceneMap)
        call.parser.error(4096, "不在场景地图中，不能使用-1作为参数。");
    return gameData.GameStateWords[StateWord::currentScene];
}

int16_t& sceneCell(SystemCall& call)
{
    int scene = shownSceneOr(call, call.arg(1));
    // Repeats the range check for the number that came from the game state, which index() has not
    // seen.
    if (scene < 0 || scene >= kSceneCapacity)
        call.parser.error(4104, "函数 %s 的场景 %d 超出范围。", call.name, scene);
    int layer = call.index(2, 0, kSceneLayerCount - 1);
    int x = call.index(3, 0, kSceneMapSize - 1);
    int y = call.index(4, 0, kSceneMapSize - 1);
    return gameData.SceneLayerTable[scene][layer][y][x];
}

void setSceneTile(SystemCall& call)
{
    // Fetched first even if the cell is not written here, because sceneCell() checks the scene,
    // layer and coordinates before setTile() receives them.
    int16_t& cell = sceneCell(call);
    // The shown scene changes through its map, which redraws.
    const int scene = shownSceneOr(call, call.arg(1));
    if (gameData.GameStateWords[StateWord::currentPlace] == Place::Scene && currentSceneMap &&
        scene == gameData.GameStateWords[StateWord::currentScene]) {
        // setTile() is handed the picture number itself; only the direct write below doubles it.
        currentSceneMap->setTile(call.arg(2), call.arg(3), call.arg(4), call.arg(5));
        return;
    }
    cell = tileValue(call.arg(5));
}

void sceneTile(SystemCall& call)
{
    // The cell is signed, so a stored -2 comes back as picture -1.
    call.setResult(sceneCell(call) / 2);
}

// The battle map of argument 1: -1 is the running battle's map.
int battleMapOf(SystemCall& call)
{
    // The callout is optional; without one no battle counts as running, and argument -1 is
    // refused.
    const int running = worldCallouts.battle.runningMap ? worldCallouts.battle.runningMap() : -1;
    if (call.arg(1) == -1) {
        if (running < 0)
            call.parser.error(4096, "不在战斗中，不能使用-1作为参数。");
        return running;
    }
    return call.index(1, 0, gameData.BattleFieldMaps.count - 1);
}

// The cell of a loaded battle map: map a1, layer a2, x a3, y a4.
uint8_t* battleCell(SystemCall& call, int map)
{
    const IdxGrpPair& maps = gameData.BattleFieldMaps;
    if (map < 0 || map >= maps.count)
        call.parser.error(4104, "函数 %s 的战场 %d 超出范围。", call.name, map);
    // The layer count follows from the map's size in bytes, two bytes a cell. A map smaller than
    // one full layer gives 0, and index() then refuses every layer.
    int layers = int(maps.size(map) / (kTileCells * 2));
    int layer = call.index(2, 0, layers - 1);
    int x = call.index(3, 0, kSceneMapSize - 1);
    int y = call.index(4, 0, kSceneMapSize - 1);
    // Layers lie one after another, each row by row. Layer 1, x 3, y 2 is cell kTileCells + 2 *
    // kSceneMapSize + 3, and doubling turns the cell number into a byte offset.
    return maps.entries[map] + (size_t(layer) * kTileCells + size_t(y) * kSceneMapSize + size_t(x)) * 2;
}

void setBattleTile(SystemCall& call)
{
    const int map = battleMapOf(call);
    // Also serves as the check of layer and coordinates for the callout path, which does not use
    // the pointer.
    uint8_t* cell = battleCell(call, map);
    // The running battle's map changes through the field, which redraws.
    const int running = worldCallouts.battle.runningMap ? worldCallouts.battle.runningMap() : -1;
    const int layer = call.arg(2);
    // Only layers 0 and 1 of the running map go to the field; its other layers, and other maps,
    // are written in the loaded data.
    if (map == running && worldCallouts.battle.setTile && (layer == 0 || layer == 1)) {
        worldCallouts.battle.setTile(layer, call.arg(3), call.arg(4), call.arg(5));
        return;
    }
    uint16_t value = uint16_t(tileValue(call.arg(5)));
    memcpy(cell, &value, 2);
}

void battleTile(SystemCall& call)
{
    uint16_t value;
    // Copied bytewise because the map is a byte buffer with no promised alignment. The value is
    // unsigned here, so a stored 40000 reads as picture 20000.
    memcpy(&value, battleCell(call, battleMapOf(call)), 2);
    call.setResult(value / 2);
}

int16_t& worldCell(SystemCall& call, int layer, int xArgument)
{
    // x sits at xArgument and y right after it, which lets calls with and without a leading layer
    // argument share this check.
    int x = call.index(xArgument, 0, kWorldMapSize - 1);
    int y = call.index(xArgument + 1, 0, kWorldMapSize - 1);
    return gameData.WorldMapLayers[layer][y][x];
}

int worldLayerOf(SystemCall& call)
{
    // Any layer argument other than 0 means the surface; no number is refused here.
    return call.arg(1) == 0 ? WorldLayer::Ground : WorldLayer::Surface;
}

void setWorldTile(SystemCall& call)
{
    worldCell(call, worldLayerOf(call), 2) = tileValue(call.arg(4));
}

void worldTile(SystemCall& call)
{
    call.setResult(worldCell(call, worldLayerOf(call), 2) / 2);
}

void setWorldBuilding(SystemCall& call)
{
    // The first access checks both coordinates before anything is written. The cell then records
    // its own position beside the picture: 12, 34, 50 stores 100, 12 and 34 at row 34, column 12.
    worldCell(call, WorldLayer::Building, 1) = tileValue(call.arg(3));
    worldCell(call, WorldLayer::BuildingX, 1) = int16_t(call.arg(1));
    worldCell(call, WorldLayer::BuildingY, 1) = int16_t(call.arg(2));
}

void worldBuilding(SystemCall& call)
{
    call.setResult(worldCell(call, WorldLayer::Building, 1) / 2);
}

// ---------------------------------------------------------------- media and messages

void music(SystemCall& call)
{
    // A negative number stops the music; 0 is an ordinary track number.
    if (call.arg(1) < 0)
        stopMusic();
    else
        playMusic(call.arg(1));
}

void soundEffect(SystemCall& call)
{
    playSoundEffect(call.arg(1));
}

void showMessage(SystemCall& call)
{
    int32_t portrait = call.arg(1), wait = call.arg(2);
    const CVELTVariable& what = call.parameter(3);
    // The type of the third argument decides: a number is a talk text, shown as dialogue whatever
    // the portrait. Other text becomes a timed message for a negative portrait and dialogue
    // otherwise.
    if (what.type == VELT_NUMBER) {
        int32_t talk = call.index(3, 0, gameData.TalkTexts.count - 1);
        std::unique_ptr<CObjMsgBox> box(new CObjMsgBox(nullptr));
        runTalk(*box, talk, portrait, 0, wait);
        return;
    }
    std::string text = call.text(3);
    if (portrait < 0) {
        showTimedMessage(text.c_str(), &colorWhite, wait, 0);
        return;
    }
    std::unique_ptr<CObjMsgBox> dialogue(new CObjMsgBox(nullptr));
    runDialogue(*dialogue, text.c_str(), portrait, 0, wait);
}

void video(SystemCall& call)
{
    const std::string path = call.text(1);
    playVideoFromScript(path.c_str(), 1);
}

// ---------------------------------------------------------------- the table

// Every function, in the rows' order: name, dispatch index, parameter count,
// code.  The battle's have no code here.
constexpr SystemFunctionRow kFunctions[] = {
    {"大小", 0, 1, sizeOf},
    {"随机数", 1, 1, randomNumber},
    {"去尾取整", 2, 1, truncated},
    {"字符串", 21, 1, numberText},
    {"最大数", 22, -1, greatestOf},
    {"最小数", 23, -1, leastOf},
    {"变量是否存在", 27, 1, variableExists},
    {"变量类型", 29, 1, variableType},
    {"本脚本第几次运行", 3, 0, runNumber},
    {"查找全部阵法", 4, 1, nullptr},
    {"角色套装", 5, 1, roleSuit},
    {"修改战场贴图", 7, 5, setBattleTile},
    {"改场景贴图", 8, 5, setSceneTile},
    {"获得战场贴图", 11, 4, battleTile},
    {"获得场景贴图", 12, 4, sceneTile},
    {"播放音乐", 13, 1, music},
    {"播放音效", 14, 1, soundEffect},
    {"修改武功", 15, 4, changeArt},
    {"获取武功", 16, 2, artInSlot},
    {"战场数据修正", 17, 0, nullptr},
    {"显示消息", 18, 3, showMessage},
    {"已练武功等级", 19, 2, practisedLevel},
    {"设定已练武功等级", 20, 3, markPractised},
    {"已有物品数量", 24, 1, ownedItemCount},
    {"得失物品", 25, 2, gainOrLose},
    {"登记状态技能", 26, 4, registerStateArt},
    {"是否是天赋", 28, 1, talentTest},
    {"修改大地图贴图", 30, 4, setWorldTile},
    {"获得大地图贴图", 31, 3, worldTile},
    {"修改大地图建筑", 32, 3, setWorldBuilding},
    {"获得大地图建筑", 33, 2, worldBuilding},
    {"武功配合威力", 34, 2, comboPower},
    {"播放技能动画", 35, 6, nullptr},
    {"选择攻击目标", 36, 6, nullptr},
    {"获得战场角色", 37, 2, nullptr},
    {"是否是特技", 38, 1, specialArtTest},
    {"增加战斗角色", 39, 6, nullptr},
    {"吃药并显示", 40, 3, nullptr},
    {"NPC失去物品", 41, 2, npcLosesItem},
    {"显示伤害", 42, 1, nullptr},
    {"特技是否命中", 43, 2, nullptr},
    {"技能对应秘籍", 44, 1, manualOfArt},
    {"播放视频", 45, 1, video},
    {"限制人物数据", 46, 1, limitRole},
    {"添加技能", 47, 2, learnArt},
};
constexpr size_t kRows = std::size(kFunctions);
static_assert(kRows == kSystemFunctionRowCount, "the table has 45 rows");
static_assert(systemFunctionTableFault(kFunctions) == nullptr,
              "every row has a name of its own and a dispatch index of its own inside the table");
// Row and dispatch index differ: index 3 is found in row 8, and index 21 in row 3.
constexpr std::array<int, kSystemFunctionIndexes> kRowOfIndex = systemFunctionRowOfIndex(kFunctions);

// The names the scripts call the functions by: "S" and the row's name, for
// the messages of a call.
constexpr size_t kCalledNameBytes = sizeof(VELTFuncEntry::name) + 1;
constexpr std::array<std::array<char, kCalledNameBytes>, kRows> calledNames()
{
    // Zero-filled, which supplies the terminators. The table check keeps each name shorter than
    // the entry's field, so one extra byte is enough for the "S".
    std::array<std::array<char, kCalledNameBytes>, kRows> names{};
    for (size_t r = 0; r < kRows; ++r) {
        names[r][0] = 'S';
        for (size_t k = 0; kFunctions[r].name[k] != '\0'; ++k)
            names[r][k + 1] = kFunctions[r].name[k];
    }
    return names;
}
constexpr std::array<std::array<char, kCalledNameBytes>, kRows> kCalledNames = calledNames();

// The battle's codes of the code-less rows, by the last registration.
SystemCode battleCodes[kRows] = {};

SystemCode codeOfRow(size_t row)
{
    // The table's own code comes first; null means a battle row that has not been filled.
    return kFunctions[row].code ? kFunctions[row].code : battleCodes[row];
}

// One instance per row, so the row number is part of the handler and needs no argument. The code
// is looked up at each call and must not be null, which systemFunctionOfIndex() checks before it
// hands a handler out.
template <size_t row>
VELTSystemResult dispatchRow(CVELTParser& parser, VELTArguments arguments)
{
    SystemCall call(parser, arguments, kCalledNames[row].data());
    codeOfRow(row)(call);
    return call.takeResult();
}

template <size_t... rows>
constexpr std::array<VELTSystemFunction, kRows> handlersOf(std::index_sequence<rows...>)
{
    return {dispatchRow<rows>...};
}
constexpr std::array<VELTSystemFunction, kRows> kHandlers = handlersOf(std::make_index_sequence<kRows>());

// The battle's functions, each into the code-less row of its name.
void takeBattleCodes()
{
    // Emptied first, so that a function no longer handed in does not keep its earlier code.
    std::fill(std::begin(battleCodes), std::end(battleCodes), nullptr);
    for (const NamedSystemFunction& function : worldCallouts.battle.systemFunctions) {
        size_t row = 0;
        // The null test precedes the comparison because a string_view cannot be made from a null
        // name; such an entry runs to kRows and is logged.
        while (row < kRows && (!function.name || std::string_view(kFunctions[row].name) != function.name))
            ++row;
        // A row with code of its own is refused too, so the battle cannot replace a function of
        // the table. If a name is handed in twice, the later one stays.
        if (row == kRows || kFunctions[row].code) {
            logError("The battle's system function %s has no row of its own in the table.\n",
                     function.name ? function.name : "(null)");
            continue;
        }
        battleCodes[row] = function.code;
    }
}

constexpr std::array<VELTFuncEntry, kRows> funcEntries()
{
    std::array<VELTFuncEntry, kRows> entries{};
    for (size_t r = 0; r < kRows; ++r) {
        for (size_t k = 0; kFunctions[r].name[k] != '\0'; ++k)
            entries[r].name[k] = kFunctions[r].name[k];
        entries[r].index = kFunctions[r].index;
        entries[r].parameterCount = kFunctions[r].parameterCount;
    }
    return entries;
}

} // namespace

const std::array<VELTFuncEntry, kSystemFunctionRowCount> systemFunctionRows = funcEntries();

VELTSystemFunction systemFunctionOfIndex(int index)
{
    // The bounds are tested before kRowOfIndex is read, so any int may be passed.
    if (index < 0 || index >= kSystemFunctionIndexes || kRowOfIndex[size_t(index)] < 0)
        return nullptr;
    const size_t row = size_t(kRowOfIndex[size_t(index)]);
    return codeOfRow(row) ? kHandlers[row] : nullptr;
}

void registerSystemFunctions()
{
    // Has to come before the map is filled, since systemFunctionOfIndex() decides by battleCodes
    // whether a battle row has a handler.
    takeBattleCodes();
    systemFunctionMap.clear();
    // Rows without code are entered as well, with a null handler, so their names and parameter
    // counts stay known.
    for (const VELTFuncEntry& row : systemFunctionRows)
        systemFunctionMap[std::string("S") + row.name] = {systemFunctionOfIndex(row.index), row.parameterCount};

    structFunctionMap.clear();
    structFunctionMap["S角色资料"] = roleStruct;
    structFunctionMap["S战场角色资料"] = battleRoleStruct;
    structFunctionMap["S套装资料"] = suitStruct;
    structFunctionMap["S阵法资料"] = formationStruct;
    structFunctionMap["S物品资料"] = itemStruct;
    structFunctionMap["S技能资料"] = skillStruct;
    structFunctionMap["S场景资料"] = sceneStruct;
    structFunctionMap["S角色受伤资料"] = battleEffectStruct;
}
