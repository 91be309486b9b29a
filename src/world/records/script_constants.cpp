/*
 * Turns the fixed rows, the enumeration words and the record names of the loaded game data into
 * script constants. Each entry goes through define, which sets the number in constantValues and
 * raises the tally in constantCounts. The sources run in a set order (fixed rows, enumerations,
 * roles, arts, items, scenes), so when two of them give the same name the later one decides its
 * value. The game data must be loaded first, because the record loops run up to its counts and
 * stop at once on a null table.
 */
#include "world/records/script_constants.h"

#include "script/velt_builtins.h"
#include "world/records/game_data.h"

#include <string>
#include <string_view>

// Several names share a number (女, 阳 and 是 are all 1), which is harmless because the name is the
// key.
const VELTConstEntry constantTable[33] = {
    {"真", 1},        {"假", 0},        {"男", 0},        {"女", 1},        {"妖", 2},
    {"阴", 0},        {"阳", 1},        {"调和", 2},      {"是", 1},        {"否", 0},
    {"无", 0},        {"左右互搏", 1},  {"两次攻击", 2},  {"队伍0", 0},     {"队伍1", 1},
    {"主角", 0},      {"战斗进行中", 0}, {"战斗胜利", 1}, {"战斗失败", 2},  {"回合制", 1},
    {"半即时制", 2},  {"数值", 1},      {"字符串", 2},    {"集合", 3},      {"结构", 4},
    {"上", 0},        {"下", 3},        {"左", 2},        {"右", 1},        {"银两ID", 174},
    {"自制武器", 431}, {"自制防具", 432}, {"自制坐骑", 616},
};

namespace {

// An enumeration of record-field values: its prefix, the value of its first
// word, and the words in value order.
struct ConstantEnumeration {
    // Joined straight to the word, without a separator; with "" the bare word is the constant.
    const char* prefix;
    int16_t firstValue;
    std::span<const char* const> words;
};

constexpr const char* kItemKinds[] = {"剧情物品", "神兵宝甲", "武功秘笈", "灵丹妙药", "伤人暗器"};
constexpr const char* kStates[] = {"重伤", "虚弱", "盲目", "内伤", "剧毒", "厌食", "定身", "点穴", "封气"};
// Position sets the value, so the repeated words must stay. With first value 1, 血族未知家族 is defined
// as 5, 6 and 7, ends as 7 and has a count of 3.
constexpr const char* kFamilies[] = {"慕容家族", "段氏家族", "黄金家族", "杨家", "未知家族", "未知家族", "未知家族"};
constexpr const char* kSects[] = {"峨嵋派", "武当派", "逍遥派", "丐帮", "桃花岛", "日月教", "华山派", "明教", "古墓派"};
constexpr const char* kArtKinds[] = {"暗", "拳", "剑", "兵", "特", "内", "轻"};
// A word inserted in the middle would renumber those after it: 攻击范围点 is 0 and 攻击范围卍, the
// thirteenth, is 12.
constexpr const char* kAttackAreas[] = {"点", "线", "十", "面", "菱", "全", "自", "田", "井", "米", "楔", "角", "卍"};
constexpr const char* kDamageKinds[] = {"扣血", "扣内", "加血", "加内"};

const ConstantEnumeration kEnumerations[] = {
    {"", 0, kItemKinds},        {"", 0, kStates},           {"血族", 1, kFamilies},
    {"门派", 1, kSects},        {"武功类型", 0, kArtKinds}, {"攻击范围", 0, kAttackAreas},
    {"伤害类型", 0, kDamageKinds},
};

// Two art names are registered under their corrected spelling.
const std::pair<const char*, const char*> kArtRenames[] = {
    {"技能蛇行貍翻", "技能蛇行狸翻"},
    {"技能逆转干极", "技能逆转乾极"},
};

void define(const std::string& name, double value)
{
    constantValues[name] = value;
    int32_t& count = constantCounts[name];
    count = count == 0 ? 1 : count + 1;
}

// The prefix followed by a record's name field (up to its first NUL).
std::string recordName(const char* prefix, std::string_view name)
{
    std::string text = prefix;
    text.append(name);
    return text;
}

} // namespace

void registerConstants()
{
    for (const VELTConstEntry& row : constantTable)
        define(row.name, row.value);
    for (const ConstantEnumeration& enumeration : kEnumerations) {
        int16_t value = enumeration.firstValue;
        for (const char* word : enumeration.words)
            define(std::string(enumeration.prefix) + word, value++);
    }
    // The lead (role 0) has no constant of its own.
    for (uint32_t r = 1; r < gameData.roleCount && gameData.RoleTable; ++r) {
        std::string_view name = gameData.RoleTable[r].textOf(RoleField::Name, kRoleNameBytes);
        // One leading '&' is dropped, so a role named "&X" is defined as 角色X. The empty test must
        // come first, as front() needs a character.
        if (!name.empty() && name.front() == '&')
            name.remove_prefix(1);
        define(recordName("角色", name), r);
    }
    for (uint32_t s = 0; s < gameData.skillCount && gameData.SkillTable; ++s) {
        std::string name = recordName("技能", gameData.SkillTable[s].textOf(SkillField::Name, kSkillNameBytes));
        // The comparison includes the 技能 prefix, as the rename table does. The old spelling is
        // replaced before define, so this loop does not register it.
        for (const auto& [from, to] : kArtRenames)
            if (name == from)
                name = to;
        define(name, s);
    }
    // The value is the record number, from 0. Records with an empty name all fall on the bare
    // prefix 物品, where the last one wins.
    for (uint32_t i = 0; i < gameData.itemCount && gameData.ItemTable; ++i)
        define(recordName("物品", gameData.ItemTable[i].textOf(ItemField::Name, kItemNameBytes)), i);
    for (uint32_t n = 0; n < gameData.sceneCount && gameData.SceneTable; ++n)
        define(recordName("场景", gameData.SceneTable[n].textOf(SceneField::Name, kSceneNameBytes)), n);
}
