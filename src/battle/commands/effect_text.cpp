/*
 * Turns one role's pending effect into coloured lines of rich text. Most number changes are first
 * fitted to the role's record and charge, then EffectLines appends numbers, flag labels and buff
 * lines in that order and counts one line for each '#' it ends with. Record and effect are only
 * read, so the fitting alters the shown numbers and nothing else.
 */
#include "battle/commands/effect_text.h"

#include "script/velt_variable.h"
#include "world/records/description_texts.h"

#include <algorithm>
#include <string_view>

// The index is the timed-buff key, so the order is fixed. The extern declaration in the header
// gives this const array external linkage; without it the array would be local to this source.
const char* const kStateNames[9] = {"重伤", "虚弱", "盲目", "内伤", "剧毒", "厌食", "定身", "点穴", "封气"};

namespace {

constexpr uint8_t kColourCode = 0x1B;
// Ends with the colour code, so the palette byte must be the very next byte appended.
constexpr char kLabelStart[] = "\x1C\x0E\x1B";

constexpr uint8_t kHpGainColour = 240;
constexpr uint8_t kHpLossColour = 20;
constexpr uint8_t kMpColour = 80;
constexpr uint8_t kPoisonColour = 56;
constexpr uint8_t kStaminaColour = 70;
constexpr uint8_t kInjuryColour = 207;
constexpr uint8_t kChargeColour = 6;
constexpr uint8_t kLabelColour = 240;
constexpr uint8_t kStateAddedColour = 48;

// The flags with their labels, in the order they are shown.
struct FlagLabel {
    const char* label;
    uint8_t RoleActionEffect::*flag;
};
// Each set flag gives a line of its own, so several labels can show for one effect.
const FlagLabel kFlagLabels[] = {
    {"闪避", &RoleActionEffect::dodged},
    {"免疫双击", &RoleActionEffect::immuneDoubleAttack},
    {"免疫暴击", &RoleActionEffect::immuneCritical},
    {"免疫杀体", &RoleActionEffect::immuneStaminaDamage},
    {"免疫杀内", &RoleActionEffect::immuneMpDamage},
    {"免疫扣生命上限", &RoleActionEffect::immuneMaxHpDamage},
    {"免疫扣内力上限", &RoleActionEffect::immuneMaxMpDamage},
    {"免疫秒杀", &RoleActionEffect::immuneInstantKill},
    {"免疫反弹", &RoleActionEffect::immuneReflection},
    {"免疫中毒", &RoleActionEffect::immunePoison},
    {"免疫反击", &RoleActionEffect::immuneCounter},
    {"免疫无视装备", &RoleActionEffect::immuneIgnoreEquipment},
    {"免疫暗器", &RoleActionEffect::immuneHiddenWeapon},
    {"逆天煌烈", &RoleActionEffect::chanceRevived},
    {"逆啸天潮", &RoleActionEffect::noDamage},
    {"免疫", &RoleActionEffect::otherImmunity},
    {"两次行动", &RoleActionEffect::gainsTwoActions},
    {"菩提金身", &RoleActionEffect::criticalNoHpLoss},
    {"不动明王", &RoleActionEffect::noDamageUnbroken},
    {"摄魂", &RoleActionEffect::soulCaptured},
};

// A change kept so that value + change stays within low..high.
int32_t keptWithin(int32_t value, int32_t change, int32_t low, int32_t high)
{
    // Value 95 with change 10 in 0..100 gives 100 - 95 = 5. A value already outside the range
    // yields the step back into it, even for a change of 0.
    return std::clamp(value + change, low, high) - value;
}

// MP costs are not worth a line: a loss of 5, or of 50 to 300 in steps of 50.
bool mpCost(int32_t change)
{
    // The remainder of a negative multiple is 0, so -150 counts as a cost, while -120 (remainder
    // -20) and -350 (out of range) are shown.
    return change == -5 || (change <= -50 && change >= -300 && change % 50 == 0);
}

class EffectLines {
public:
    void number(uint8_t colour, int32_t value)
    {
        text_ += char(kColourCode);
        text_ += char(colour);
        // Only a gain needs its sign added; to_string writes the minus of a loss itself.
        if (value > 0)
            text_ += '+';
        text_ += std::to_string(value);
        end();
    }
    void label(uint8_t colour, std::string_view words)
    {
        text_ += kLabelStart;
        text_ += char(colour);
        text_ += words;
        end();
    }
    void buff(bool stateAdded, int32_t rounds, std::string_view name)
    {
        text_ += kLabelStart;
        text_ += char(stateAdded ? kStateAddedColour : kLabelColour);
        // Zero or fewer rounds means removal: the removal word goes before the name and no count
        // follows. With 3 rounds the name comes first, then "3回合".
        if (rounds <= 0)
            text_ += "解除";
        text_ += name;
        if (rounds > 0)
            text_ += std::to_string(rounds) + "回合";
        end();
    }
    const std::string& text() const { return text_; }
    int32_t lines() const { return lines_; }

private:
    void end()
    {
        text_ += '#';
        ++lines_;
    }
    std::string text_;
    int32_t lines_ = 0;
};

std::string buffName(int32_t key)
{
    // Keys 0-8 are states; any other key is taken as an art number and named after that art.
    if (key >= 0 && key < 9)
        return kStateNames[key];
    return artName(key);
}

} // namespace

std::string effectDisplayText(const RoleRecord& record, int32_t charge, const VELTCollection& timedBuffs,
                              const RoleActionEffect& effect, bool detailed, int32_t* lineCount)
{
    const int32_t mp = record[RoleField::Force];
    int32_t mpChange = effect.mpChange == INT16_MIN ? -INT16_MAX : effect.mpChange;
    // With MP 480 of 500, a gain of 50 shows as +20, and at full MP the line vanishes. Losses pass
    // through without a limit.
    if (mpChange > 0)
        mpChange = std::min(mpChange, int32_t(record[RoleField::MaxForce]) - mp);
    const int32_t poisonChange = keptWithin(record[RoleField::Poisoned], effect.poisonChange, 0, 99);
    const int32_t staminaChange = keptWithin(record[RoleField::Stamina], effect.staminaChange, 0, 100);
    const int32_t injuryChange = keptWithin(record[RoleField::Injury], effect.injuryChange, 0, 100);
    const int32_t chargeChange = keptWithin(charge, effect.chargeChange, 0, 10);

    EffectLines lines;
    // HP is shown as it stands, with no limit taken from the record, unlike the changes worked out
    // above.
    if (effect.hpChange != 0)
        lines.number(effect.hpChange > 0 ? kHpGainColour : kHpLossColour, effect.hpChange);
    if (mpChange != 0 && !mpCost(mpChange))
        lines.number(kMpColour, mpChange);
    if (poisonChange != 0)
        lines.number(kPoisonColour, poisonChange);
    if (detailed) {
        if (staminaChange != 0)
            lines.number(kStaminaColour, staminaChange);
        if (injuryChange != 0)
            lines.number(kInjuryColour, injuryChange);
        if (chargeChange != 0)
            lines.number(kChargeColour, chargeChange);
    }
    for (const FlagLabel& flag : kFlagLabels)
        if (effect.*(flag.flag))
            lines.label(kLabelColour, flag.label);
    for (const auto& entry : effect.newBuffs) {
        // Script tables hold keys and rounds as doubles, so both are rounded before the tests and
        // the lookup below compare them.
        const double key = roundHalfAway(entry.first);
        const double rounds = roundHalfAway(entry.second);
        if (rounds <= 0 && !timedBuffs.count(key))
            continue;
        // Only a state being gained gets the state colour; a state removed, or any other buff,
        // gets the label colour.
        const bool state = key >= 0 && key < 9;
        // The clamp comes before the cast because converting a double beyond the int32 range is
        // undefined.
        lines.buff(state && rounds > 0, int32_t(std::clamp(rounds, -1e9, 1e9)),
                   buffName(int32_t(std::clamp(key, -1e9, 1e9))));
    }
    if (lineCount)
        *lineCount = lines.lines();
    return lines.text();
}
