/*
 * Gathers what currently acts on one battle role into a sorted list and turns that list into a
 * browse-only menu. genBuffMenu asks collectBuffEntries for the entries, which come from the
 * running battle's team tables, the role's own buffs and counters, and the difficulty settings.
 * Each entry carries its kind, key and source, and tooltipOf later builds the text from these, so
 * the two sides must agree on what a key means for each kind. Without a role or a running battle
 * the list is empty and no tooltip is built.
 */
#include "battle/screens/buff_menu.h"

#include "base/log.h"
#include "battle/field/obj_battle.h"
#include "battle/roles/battle_role.h"
#include "battle/rules/formations.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/description_texts.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Both limits count bytes, not characters; a Chinese character takes more than one byte, so fewer
// characters fit than the number suggests.
constexpr size_t kTooltipBytes = 299;
constexpr size_t kLabelBytes = 29;
// A timed team buff of one of these arts is listed only for a role that holds the same timed buff
// itself, or for role number 0.
constexpr int16_t kGuardedTeamArts[] = {167, 211, 212, 213, 214};
// A team talent's stacks, and one role's share of them, are listed up to
// this many; a script may write any number there.
constexpr int32_t kMostStacks = 99;

struct StatusName {
    const char* name;
    const char* tooltip;
};
// Indexed by the timed buff's key, 0 to 8: collectBuffEntries takes the name and tooltipOf the
// tooltip from the same row, so the order must not change.
constexpr StatusName kStatuses[9] = {
    {"重伤", "每回合受伤+5，医疗可解除"},
    {"虚弱", "攻击，防御，武功威力下降10%"},
    {"盲目", "轻功下降15%、攻击命中下降15%、被攻击闪避下降15%"},
    {"内伤", "每回合生命减少当前生命的3%，医疗可解除"},
    {"剧毒", "每回合体力-5，内力减少当前值的5%，解毒可解除"},
    {"厌食", "不能吃药"},
    {"定身", "不能移动"},
    {"点穴", "不能行动"},
    {"封气", "气槽不增加"},
};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t rounded(double value)
{
    return int32_t(std::lround(value));
}

// A number of stacks as the list counts it: none below one half (or for a
// value that is not a number), at most kMostStacks; `capped` is set when
// there were more.
int32_t stackCount(double value, bool& capped)
{
    // Written as a negation because comparisons with NaN are false, so NaN ends here and never
    // reaches the conversion to an integer.
    if (!(value >= 0.5))
        return 0;
    // Tested before rounding, so that a huge number from a script is not converted. 99.4 still
    // counts as 99 without setting the flag; 99.5 sets it.
    if (value >= kMostStacks + 0.5) {
        capped = true;
        return kMostStacks;
    }
    return rounded(value);
}

bool artInRange(int n)
{
    return n >= 0 && uint32_t(n) < gameData.skillCount && gameData.skill(n);
}

std::string nameOfArt(int n)
{
    return std::string(artName(n));
}

// The own-side or other-side value of a registered state art for a role.
int32_t concernValue(int16_t art, const CBattleRole& role, int side)
{
    // The callers list an art only when this value is above 0: 1 marks it as helpful to the role,
    // a larger value as harmful.
    const auto found = gameData.stateSkills.find(art);
    if (found == gameData.stateSkills.end())
        return 0;
    return role.team == side ? found->second.ownSideValue : found->second.otherSideValue;
}

// The art a team table's key names (as `art`) and its concern value for the
// role: 0 where the key names no art.
int32_t concernOfKey(double key, const CBattleRole& role, int side, int16_t& art)
{
    // The art is written even when 0 is returned, so a caller must test the result before using
    // it.
    art = int16_t(rounded(key));
    return artInRange(art) ? concernValue(art, role, side) : 0;
}

void add(std::vector<BuffEntry>& entries, int16_t key, std::string name, int32_t value, bool beneficial,
         uint8_t kind, int16_t source, int palette)
{
    BuffEntry e;
    e.key = key;
    e.name = std::move(name);
    e.value = value;
    e.beneficial = beneficial ? 1 : 0;
    e.kind = kind;
    e.source = source;
    e.colour = paletteColor(palette, 255);
    entries.push_back(std::move(e));
}

// `capped` is set when a talent, or one role's share of it, had more stacks
// than the list counts.
void collectTeamBuffs(std::vector<BuffEntry>& entries, const CBattleRole& role, int side, bool& capped)
{
    const CObjBattle& battle = *currentBattle;
    for (const auto& [k, v] : battle.teamTalents[side]) {
        int16_t n = 0;
        const int32_t s = concernOfKey(k, role, side, n);
        if (s <= 0)
            continue;
        const int32_t stacks = stackCount(v, capped);
        // Stacks are credited to the living holders in the battle's role order. With 3 stacks and
        // two living holders of 1 each, the first two entries name those holders and the third has
        // source -1.
        std::vector<int16_t> sources;
        for (const CBattleRole* other : battle.roles) {
            if (!other || !other->alive || other->team != side)
                continue;
            if (const double* held = other->passiveBuffs.find(n))
                for (int32_t j = stackCount(*held, capped); j > 0 && int32_t(sources.size()) < stacks; --j)
                    sources.push_back(other->battleIndex);
        }
        // One entry is added per stack, so a talent stacked three times takes three lines of the
        // list.
        for (int32_t j = 0; j < stacks; ++j)
            add(entries, n, nameOfArt(n), 0, s == 1, BUFF_TEAM_TALENT, size_t(j) < sources.size() ? sources[j] : -1,
                s == 1 ? 20 : 48);
    }
    for (const auto& [k, v] : battle.teamTimedBuffs[side]) {
        int16_t n = 0;
        const int32_t s = concernOfKey(k, role, side, n);
        if (s <= 0)
            continue;
        const bool guarded = std::find(std::begin(kGuardedTeamArts), std::end(kGuardedTeamArts), n) !=
                             std::end(kGuardedTeamArts);
        if (guarded && !role.timedBuffs.find(n) && role.roleNumber != 0)
            continue;
        // The line shows the longest time left among the side's living holders. The strict
        // comparison keeps the earlier role on a tie; with no living holder the entry stays, with
        // value 0 and source -1.
        int32_t best = 0;
        int16_t source = -1;
        for (const CBattleRole* other : battle.roles) {
            if (!other || !other->alive || other->team != side)
                continue;
            const double* held = other->timedBuffs.find(n);
            if (held && *held > best) {
                best = rounded(*held);
                source = other->battleIndex;
            }
        }
        add(entries, n, nameOfArt(n), best, s == 1, BUFF_TEAM_TIMED, source, s == 1 ? 20 : 48);
    }
}

std::string talkOfArt(int art, int field)
{
    const SkillRecord* skill = gameData.skill(art);
    return skill ? talkString((*skill)[field]) : std::string();
}

std::string sourcePrefix(int16_t source)
{
    // An index without a role, or a role without a record, gives an empty prefix, so the tooltip
    // then holds only the art's text.
    const CBattleRole* from = currentBattle ? currentBattle->roleAt(source) : nullptr;
    const RoleRecord* record = from ? gameData.role(from->roleNumber) : nullptr;
    if (!record)
        return {};
    std::string text;
    appendFormat(text, "(来源：%s)", shownRoleName(*record).c_str());
    return text;
}

std::string tooltipOf(const BuffEntry& e, const CBattleRole& role)
{
    std::string text;
    switch (e.kind) {
    case BUFF_GUARD_ART:
        appendFormat(text, "提高正装备的五级内功(%s)的被动效果", nameOfArt(e.key).c_str());
        break;
    case BUFF_TIMED:
        if (e.key >= 0 && e.key <= 8)
            text = kStatuses[e.key].tooltip;
        else if (e.key == 9)
            appendFormat(text, "增加移动能力%d格", role.lightArtMoveBonus);
        else if (e.value > 0)
            text = talkOfArt(e.key, SkillField::UseText);
        break;
    case BUFF_PASSIVE:
        text = talkOfArt(e.key, SkillField::PassiveText);
        break;
    case BUFF_TEAM_TIMED:
    case BUFF_TEAM_TALENT:
        text = (e.source >= 0 ? sourcePrefix(e.source) : std::string()) +
               talkOfArt(e.key, e.kind == BUFF_TEAM_TIMED ? SkillField::UseText : SkillField::PassiveText);
        break;
    case BUFF_DIFFICULTY:
        // Both difficulty entries have the same kind and key 0, so only the name tells them apart;
        // these literals must match the ones in collectBuffEntries.
        if (e.name == "新手光环") {
            appendFormat(text, "新手光环。敌方NPC的攻击和防御减少%d。", 200 - 10 * gameData.noviceItemCount);
        } else if (e.name == "攻防调整") {
            const int d = gameData.difficulty;
            // Difficulties 1 and 2 give 80, 4 gives 110, 5 gives 120, and other values 100.
            const int p = d == 1 || d == 2 ? 80 : d == 4 ? 110 : d == 5 ? 120 : 100;
            appendFormat(text, "当前游戏为难度%d，NPC攻为原来的%d%%，防为原来的%d%%。", d, p, p);
        }
        break;
    case BUFF_FORMATION:
        if (const char* formation = getFormationText(e.key))
            text = formation;
        break;
    case BUFF_REVIVED:
        text = "已经复活过至少一次。";
        break;
    case BUFF_LOCKOUT:
        break;
    default:
        writeLog("Internal error in genBuffMenu: unknown buff type.\n");
        break;
    }
    return cutOnCharacters(text, kTooltipBytes);
}

} // namespace

// A strict ordering, as std::sort requires: each field decides only where the two differ, and
// entries equal in all four compare false both ways.
bool buffEntryLess(const BuffEntry& a, const BuffEntry& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.beneficial != b.beneficial)
        return a.beneficial > b.beneficial;
    if (a.value != b.value)
        return a.value > b.value;
    return a.name < b.name;
}

std::vector<BuffEntry> collectBuffEntries(const CBattleRole* role)
{
    std::vector<BuffEntry> entries;
    if (!role || !currentBattle)
        return entries;
    // One flag serves both sides, so a call logs the warning at most once, however many talents
    // were capped.
    bool capped = false;
    for (int side = 0; side < 2; ++side)
        collectTeamBuffs(entries, *role, side, capped);
    if (capped)
        logWarning("Warning: more than %d stacks of a team talent; the buff list counts %d.\n", int(kMostStacks),
                   int(kMostStacks));

    const RoleRecord* record = gameData.role(role->roleNumber);
    if (role->guardRounds > 0 && record) {
        const int16_t art = (*record)[RoleField::InternalArt];
        // The guard line needs guard rounds left and an internal art whose grade in the set is
        // exactly 5.
        const double* grade = gameData.internalSkillSet.find(art);
        if (grade && *grade == 5)
            add(entries, art, "神功护体", role->guardRounds, true, BUFF_GUARD_ART, -1, 240);
    }
    for (const auto& [k, v] : role->passiveBuffs) {
        // Arts of this set are skipped here and among the timed buffs below, so they can reach the
        // list only through the team tables.
        if (gameData.teamStatusSkillSet.find(k))
            continue;
        const int16_t n = int16_t(rounded(k));
        if (artInRange(n))
            add(entries, n, nameOfArt(n), 0, true, BUFF_PASSIVE, -1, 207);
    }
    if (role->lightArtMoveBonus != 0 && role->lightArtRounds > 0)
        add(entries, 9, "加移动数", role->lightArtRounds, true, BUFF_TIMED, -1, 240);
    for (const auto& [k, v] : role->timedBuffs) {
        if (gameData.teamStatusSkillSet.find(k))
            continue;
        const int16_t c = int16_t(rounded(k));
        if (!artInRange(c))
            continue;
        // Keys 0 to 8 are the statuses of kStatuses and count as harmful; higher keys are arts and
        // count as helpful.
        if (c > 8)
            add(entries, c, nameOfArt(c), rounded(v), true, BUFF_TIMED, -1, 240);
        else
            add(entries, c, kStatuses[c].name, rounded(v), false, BUFF_TIMED, -1, 70);
    }
    for (const auto& [k, v] : findAllFormations(role->battleIndex))
        add(entries, int16_t(rounded(k)), "阵法加成", 0, true, BUFF_FORMATION, -1, 33);
    if (role->team == 1 && currentBattle->adjustNpc) {
        // The reduction shown is 200 - 10 * count: 200 with no items, 10 with 19. At 20 it would
        // be 0, hence the upper bound.
        if (gameData.noviceItemCount >= 0 && gameData.noviceItemCount <= 19)
            add(entries, 0, "新手光环", 0, false, BUFF_DIFFICULTY, -1, 56);
        // Difficulty 3 leaves attack and defence at 100%, so it gets no line.
        if (gameData.difficulty != 3) {
            const bool up = uint32_t(gameData.difficulty) >= 4;
            add(entries, 0, "攻防调整", 0, up, BUFF_DIFFICULTY, -1, up ? 56 : 80);
        }
    }
    if (role->revived)
        add(entries, 0, "已复活过", 0, false, BUFF_REVIVED, -1, 56);
    if (role->breathRounds != 0)
        add(entries, 0, "不暴内功", role->breathRounds, false, BUFF_LOCKOUT, -1, 56);
    if (role->channelRounds != 0)
        add(entries, 1, "不能运功", role->channelRounds, false, BUFF_LOCKOUT, -1, 56);
    // std::sort is not stable: entries alike in kind, benefit, value and name, such as the stacks
    // of one talent, may come in any order.
    std::sort(entries.begin(), entries.end(), buffEntryLess);
    return entries;
}

CObjMenu* genBuffMenu(const CBattleRole* role)
{
    auto* menu = new CObjMenu(0);
    menu->remove_from_layer();
    for (const BuffEntry& e : collectBuffEntries(role)) {
        std::string label;
        // A value below 1 means there are no rounds to show, so the label is the name alone.
        if (e.value < 1)
            appendFormat(label, "%-8s", e.name.c_str());
        else
            appendFormat(label, "%-8s%d", e.name.c_str(), e.value);
        const std::string tooltip = tooltipOf(e, *role);
        menu->addItem(cutOnCharacters(label, kLabelBytes).c_str(), tooltip.c_str(), &e.colour, 1);
    }
    menu->closeAfterRun = false;
    menu->browseOnly = true;
    if (CObjMsgBox* box = menu->getTooltipBox())
        box->fontSize = 16;
    return menu;
}
