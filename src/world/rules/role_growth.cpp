/*
 * Changes and describes single role records: growth, caps, learned arts, practice marks and
 * shortcuts. Climbing to a level repeats levelUpRole once per level, and each pass ends by capping
 * the record, after which the lead's talent may advance. To report a change, a caller copies the
 * record, changes the role and hands both states to describeRoleChanges. Learned arts live in the
 * record's slots with their experience, while practice marks live apart in RelationTable, so one
 * can exist without the other.
 */
#include "world/rules/role_growth.h"

#include "base/zyr_color.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/events/dialogue.h"

#include "world/rules/companions.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// A 32-bit result stored in an int16 field: saturated, never wrapped.
int16_t saturated(int64_t value)
{
    // For example 32760 + 10 is stored as 32767 instead of turning negative.
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Caps that depend on the game: the attribute cap (companions: 9999) and the
// martial-knowledge cap.
constexpr int kGrowingCap = -2;
// The marks are negative so that they cannot be mistaken for a real cap; limitRoleData replaces
// them before comparing.
constexpr int kKnowledgeCapMark = -3;

// The cap is either the limit itself or one of the two marks above.
struct FieldCap {
    int field;
    int cap;
};

// Fields 17..60 that have a cap; the others are not capped.
constexpr FieldCap kRoleCaps[] = {
    {RoleField::Life, 9999},           {RoleField::MaxLife, 9999},
    {RoleField::Injury, 99},           {RoleField::Poisoned, 99},
    {RoleField::Stamina, 100},         {RoleField::AttributePoints, 999},
    {RoleField::LimitsBroken, 1},      {RoleField::HiddenFromLegend, 1},
    {RoleField::ForceNature, 2},       {RoleField::Force, 9999},
    {RoleField::MaxForce, 9999},       {RoleField::Attack, kGrowingCap},
    {RoleField::LightSkill, kGrowingCap}, {RoleField::Defence, kGrowingCap},
    {RoleField::Healing, 999},         {RoleField::Poisoning, 999},
    {RoleField::Detoxing, 999},        {RoleField::PoisonResistance, 999},
    {RoleField::Fist, kGrowingCap},    {RoleField::Sword, kGrowingCap},
    {RoleField::Blade, kGrowingCap},   {RoleField::FingerLeg, kGrowingCap},
    {RoleField::HiddenWeapon, kGrowingCap}, {RoleField::Knowledge, kKnowledgeCapMark},
    {RoleField::Morality, 100},        {RoleField::AttackPoison, 999},
    {RoleField::DoubleAttack, 2},      {RoleField::Constitution, 10},
    {RoleField::Aptitude, 100},
};

// The lead's talents that advance at a high level, and what they become.
struct TalentStep {
    int16_t from;
    int16_t to;
};
// None of the resulting talents appears as a starting one, so a talent advances a single step.
constexpr TalentStep kTalentSteps[] = {
    {867, 873}, {865, 791}, {866, 871}, {868, 872}, {869, 870},
    {818, 825}, {804, 860}, {844, 852}, {820, 876}, {787, 817},
};

// Portraits of the lead that may advance its talent.
bool leadPortraitAdvances(int portrait)
{
    // 528 is the value of kOtherLeadFigure in new_playthrough.h; the two have to stay equal.
    return portrait == 0 || portrait == 528;
}

void advanceLeadTalent(RoleRecord& lead)
{
    // Level 60 in playthrough 1, 70 in playthrough 3. The test is repeated at each level-up from
    // there on, so a starting talent gained later still advances at the next one.
    const int64_t threshold = 5 * int64_t(gameData.playthrough) + 55;
    if (lead[RoleField::Level] < threshold || !leadPortraitAdvances(lead[RoleField::Figure]))
        return;
    for (const TalentStep& step : kTalentSteps) {
        if (lead[RoleField::Talent] != step.from)
            continue;
        lead[RoleField::Talent] = step.to;
        const std::string text = talentAdvanceText(step.to);
        CObjMsgBox box(nullptr);
        runDialogue(box, text.c_str(), 0, 0, 0);
        return;
    }
}

// Attribute labels of the change list, in the order they are listed.
constexpr FieldLabel kChangeLabels[] = {
    {RoleField::Life, "当前生命"},       {RoleField::MaxLife, "最大生命"},
    {RoleField::Force, "当前内力"},      {RoleField::MaxForce, "最大内力"},
    {RoleField::Attack, "攻击"},         {RoleField::Defence, "防御"},
    {RoleField::LightSkill, "轻功"},     {RoleField::Healing, "医疗"},
    {RoleField::Poisoning, "用毒"},      {RoleField::Detoxing, "解毒"},
    {RoleField::PoisonResistance, "抗毒"}, {RoleField::AttackPoison, "带毒"},
    {RoleField::Fist, "拳掌"},           {RoleField::Sword, "御剑"},
    {RoleField::Blade, "兵器"},          {RoleField::FingerLeg, "指腿"},
    {RoleField::HiddenWeapon, "暗毒"},   {RoleField::AttributePoints, "根骨"},
    {RoleField::Injury, "受伤程度"},     {RoleField::Poisoned, "中毒程度"},
    {RoleField::Stamina, "体力"},        {RoleField::Knowledge, "武学常识"},
    {RoleField::Morality, "道德指数"},
};
static_assert(std::size(kChangeLabels) == 23);

const char* forceNatureName(int nature)
{
    // Values other than 1 and 2 share the last name.
    return nature == 2 ? "阴阳调和" : nature == 1 ? "阳性" : "阴性";
}

// The number that level -1 stands for, and the highest level a field holds.
int targetLevel(int level)
{
    // Level is an int16 field that saturates, so a target above 32767 could never be reached and
    // raiseRoleAndDescribe would not see the role as finished.
    const int64_t target = level == -1 ? int64_t(gameData.levelCap) : int64_t(level);
    return int(std::min<int64_t>(target, INT16_MAX));
}

} // namespace

void limitRoleData(int role)
{
    RoleRecord* record = gameData.role(role);
    if (!record)
        return;
    // Roles that are neither the lead nor a companion fall under attributeCap as well.
    const bool companion = isCompanionRole(role);
    for (const FieldCap& entry : kRoleCaps) {
        int cap = entry.cap;
        if (cap == kGrowingCap)
            cap = companion ? 9999 : gameData.attributeCap;
        else if (cap == kKnowledgeCapMark)
            cap = int(std::min<int64_t>(gameData.knowledgeCap, INT16_MAX));
        int16_t& value = (*record)[entry.field];
        // Negative values are raised to 0, so the listed fields have a lower bound as well as a
        // cap.
        if (value < 0)
            value = 0;
        else if (value > cap)
            value = int16_t(cap);
    }
    // This comes after the caps because the maxima may just have changed: with life 500 and a
    // maximum of -3, the maximum becomes 0 and life follows it to 0.
    RoleRecord& r = *record;
    if (r[RoleField::Life] > r[RoleField::MaxLife])
        r[RoleField::Life] = r[RoleField::MaxLife];
    if (r[RoleField::Force] > r[RoleField::MaxForce])
        r[RoleField::Force] = r[RoleField::MaxForce];
}

void levelUpRole(int role)
{
    RoleRecord* record = gameData.role(role);
    if (!record)
        return;
    RoleRecord& r = *record;
    const int aptitude = r[RoleField::Aptitude];

    // Constitution 10 adds 100 to 105, constitution 1 adds 10 to 15.
    r[RoleField::MaxLife] = int16_t(std::clamp<int64_t>(
        int64_t(r[RoleField::MaxLife]) + 10 * r[RoleField::Constitution] + rand() % 6, 0, 9999));
    // Integer division makes steps: aptitude 0 gives 24, 79 gives 4 * 7 + 8 = 36, 80 gives 40 and
    // 100 gives 48.
    const int forceGain = 4 * (aptitude <= 79 ? aptitude / 20 + 4 : aptitude / 10) + 8;
    r[RoleField::MaxForce] = saturated(int64_t(r[RoleField::MaxForce]) + forceGain);

    auto grow = [&r](int field, int amount) { r[field] = saturated(int64_t(r[field]) + amount); };
    if (isCompanionRole(role)) {
        // Aptitude 60 gives 2, 80 gives 3 and 100 gives 4.
        const int gain = aptitude > 99 ? 4 : aptitude > 79 ? 3 : aptitude > 59 ? 2 : 1;
        for (int field : {RoleField::Attack, RoleField::Defence, RoleField::LightSkill})
            grow(field, gain);
        // Walks the field numbers from Fist to HiddenWeapon, so those fields must stay next to
        // each other in the record.
        for (int field = RoleField::Fist; field <= RoleField::HiddenWeapon; ++field)
            grow(field, 1);
    } else {
        for (int field : {RoleField::Attack, RoleField::Defence, RoleField::LightSkill})
            grow(field, 2);
        // Aptitude 95 gives 9 points per level; below 10 it gives none.
        grow(RoleField::AttributePoints, aptitude / 10);
    }
    // An ability at 0 stays there: levelling strengthens what the role has but starts nothing new.
    for (int field : {RoleField::Healing, RoleField::Detoxing, RoleField::AttackPoison,
                      RoleField::PoisonResistance, RoleField::Poisoning})
        if (r[field] > 0)
            grow(field, 1);

    grow(RoleField::Level, 1);
    r[RoleField::Stamina] = 100;
    // Filled before the caps apply, which is harmless: a maximum force of 9990 + 48 is cut to
    // 9999, and the current force with it.
    r[RoleField::Life] = r[RoleField::MaxLife];
    r[RoleField::Force] = r[RoleField::MaxForce];
    r[RoleField::Poisoned] = 0;
    r[RoleField::Injury] = 0;
    limitRoleData(role);

    // Runs after the level has risen, so reaching the threshold counts at once. Its dialogue can
    // appear in the middle of a climb over several levels.
    if (role == 0)
        advanceLeadTalent(r);
}

void levelUpRoleTo(int role, int level)
{
    const RoleRecord* record = gameData.role(role);
    if (!record)
        return;
    const int target = targetLevel(level);
    // Counts in its own variable, so the number of passes is fixed at the start: from level 3 to 7
    // there are four.
    for (int current = (*record)[RoleField::Level]; current < target; ++current)
        levelUpRole(role);
}

std::string raiseRoleAndDescribe(int role, int level)
{
    const RoleRecord* record = gameData.role(role);
    // Empty means no level was gained. raiseRoleToLevel depends on this to stay silent, because
    // describeRoleChanges returns text even when nothing differs.
    if (!record || (*record)[RoleField::Level] >= targetLevel(level))
        return std::string();
    const RoleRecord before = *record;
    levelUpRoleTo(role, level);
    const RoleRecord* after = gameData.role(role);
    return after ? describeRoleChanges(before, *after) : std::string();
}

void raiseRoleToLevel(int role, int level)
{
    const std::string changes = raiseRoleAndDescribe(role, level);
    if (!changes.empty())
        showTimedMessage(changes.c_str(), &colorWhite, 0, 0);
}

std::string describeRoleChanges(const RoleRecord& before, const RoleRecord& after)
{
    const std::string label = richColour(33);
    const std::string value = richColour(240);
    std::string text;
    if (before[RoleField::Level] != after[RoleField::Level])
        appendFormat(text, "升到%d级#", after[RoleField::Level]);
    for (const FieldLabel& change : kChangeLabels) {
        // Attack going from 30 to 34 is reported as 增加 4; a loss is shown without its sign, after
        // 减少.
        const int difference = after[change.field] - before[change.field];
        if (difference == 0)
            continue;
        text += label;
        appendFormat(text, "%-8s", change.label);
        text += ' ';
        text += value;
        if (difference > 0)
            appendFormat(text, "增加 %d#", difference);
        else
            appendFormat(text, "减少 %d#", -difference);
    }
    if (before[RoleField::ForceNature] != after[RoleField::ForceNature])
        text += label + "内力性质变为 " + value + forceNatureName(after[RoleField::ForceNature]) + "#";
    // A change back to 0 adds no entry.
    if (before[RoleField::DoubleAttack] != after[RoleField::DoubleAttack]) {
        if (after[RoleField::DoubleAttack] == 1)
            text += label + "习得 " + value + "左右互搏#";
        else if (after[RoleField::DoubleAttack] == 2)
            text += label + "习得 " + value + "两次攻击#";
    }
    // Slots are compared one by one, so an art that replaces another is reported as learned, while
    // a slot that was emptied is passed over.
    for (int k = 0; k < gameData.maxArtsPerRole && k < kLearnedArtSlots; ++k) {
        const int art = after[RoleField::ArtFirst + k];
        if (art > 0 && art != before[RoleField::ArtFirst + k])
            text += label + "习得技能 " + value + std::string(artName(art)) + "#";
    }

    // The heading is added last, since its wording depends on whether an entry was collected.
    const std::string name = shownRoleName(after);
    if (!text.empty())
        return label + name + "：#" + value + text;
    return label + name + " " + value + "的属性没有任何变化";
}

void showRoleChanges(const RoleRecord& before, const RoleRecord& after, int timeoutMs)
{
    const std::string message = describeRoleChanges(before, after);
    showTimedMessage(message.c_str(), &colorWhite, timeoutMs, 0);
}

std::string talentAdvanceText(int art)
{
    return std::string("领悟进阶天赋 ") + richColour(20) + kRichBold + std::string(artName(art));
}

void restoreRole(int role)
{
    RoleRecord* record = gameData.role(role);
    if (!record)
        return;
    RoleRecord& r = *record;
    r[RoleField::Life] = r[RoleField::MaxLife];
    r[RoleField::Force] = r[RoleField::MaxForce];
    r[RoleField::Stamina] = 100;
    r[RoleField::Poisoned] = 0;
    r[RoleField::Injury] = 0;
}

int addSkill(int role, int art)
{
    RoleRecord* record = gameData.role(role);
    // The test on art is needed besides the table lookup, because slots holding 0 or less count as
    // free.
    if (!record || !gameData.skill(art) || art <= 0)
        return 0;
    RoleRecord& r = *record;
    const int slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    // The slots are searched for the art first, so a known art is not entered a second time in an
    // earlier free slot.
    for (int k = 0; k < slots; ++k) {
        if (r[RoleField::ArtFirst + k] != art)
            continue;
        int16_t& experience = r[RoleField::ArtExperienceFirst + k];
        // Experience is lifted to 900 but not lowered, so learning an art again costs nothing.
        if (experience < 900)
            experience = 900;
        return 1;
    }
    for (int k = 0; k < slots; ++k) {
        if (r[RoleField::ArtFirst + k] > 0)
            continue;
        r[RoleField::ArtFirst + k] = int16_t(art);
        r[RoleField::ArtExperienceFirst + k] = 900;
        return 1;
    }
    // Each usable slot is taken by another art; nothing was changed.
    return 0;
}

int getRoleSkillLevel(int role, int art)
{
    const RoleRecord* record = gameData.role(role);
    if (!record || art <= 0)
        return 0;
    const int slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    // A learned art counts as at least level 1, which leaves 0 to mean that the role does not have
    // it.
    for (int k = 0; k < slots; ++k)
        if ((*record)[RoleField::ArtFirst + k] == art)
            return std::clamp(artLevel((*record)[RoleField::ArtExperienceFirst + k]), 1, 10);
    return 0;
}

int practisedSkillLevel(int role, int number)
{
    // The range is checked before the cast, as 65537 would otherwise be looked up as 1.
    if (!gameData.role(role) || number < INT16_MIN || number > INT16_MAX)
        return 0;
    const auto practised = gameData.RelationTable.find(int16_t(role));
    if (practised == gameData.RelationTable.end() || !practised->second.count(int16_t(number)))
        return 0;
    // A mark carries no degree, so the answer is either 10 or 0.
    return 10;
}

void markSkillPractised(int role, int number, int level)
{
    // The level decides just whether a mark is set; its size is not kept.
    if (level <= 0 || !gameData.role(role) || number < INT16_MIN || number > INT16_MAX)
        return;
    gameData.RelationTable[int16_t(role)].insert(int16_t(number));
}

void setRoleSkillHotkey(int role, int slot, int hotkey)
{
    RoleRecord* record = gameData.role(role);
    // Slot -1 is accepted and stores 0, which clears the shortcut; slot 0 stores 1.
    if (!record || hotkey < 1 || hotkey > kShortcutSlots || slot < -1 || slot >= kLearnedArtSlots)
        return;
    (*record)[RoleField::ShortcutFirst + hotkey - 1] = int16_t(slot + 1);
}

int shortcutSlot(const RoleRecord& record, int hotkey)
{
    if (hotkey < 1 || hotkey > kShortcutSlots)
        return -1;
    const int value = record[RoleField::ShortcutFirst + hotkey - 1];
    // A stored 3 means slot 2. A shortcut to a slot beyond the current maxArtsPerRole reads as -1,
    // although setRoleSkillHotkey accepts it.
    const int slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    return value >= 1 && value <= slots ? value - 1 : -1;
}

bool isTalent(int art)
{
    // Both ranges include their ends, which makes 100 and 10 numbers.
    return (art >= 780 && art <= 879) || (art >= 967 && art <= 976);
}
