/*
 * Clears, tests, compares and stores one role's effect record by treating its leading bytes as a
 * flat block. The stored form is that block as it lies in memory, then a buff count, then 16 bytes
 * per buff, so the struct's layout and the machine's byte order are the file format. serialize
 * checks no bounds and needs a buffer of serializedSize bytes, while parse tests its input against
 * `end`. The member table lets other code reach the same bytes by script name.
 */
#include "battle/roles/action_effect.h"

#include <algorithm>
#include <cstring>

// An offset is added to a record's start to get the member's address, so each width must equal the
// member's real size: 2 for the int16_t values, 1 for the flags. The order differs from the
// layout: maximum HP (offset 6) comes before MP (offset 4).
const EffectMember kEffectMembers[34] = {
    {"战场角色ID", offsetof(RoleActionEffect, battleIndex), 2},
    {"生命变化", offsetof(RoleActionEffect, hpChange), 2},
    {"最大生命变化", offsetof(RoleActionEffect, maxHpChange), 2},
    {"内力变化", offsetof(RoleActionEffect, mpChange), 2},
    {"最大内力变化", offsetof(RoleActionEffect, maxMpChange), 2},
    {"受伤变化", offsetof(RoleActionEffect, injuryChange), 2},
    {"中毒变化", offsetof(RoleActionEffect, poisonChange), 2},
    {"气槽变化", offsetof(RoleActionEffect, chargeChange), 2},
    {"偷取技能", offsetof(RoleActionEffect, stolenArt), 2},
    {"偷取天赋", offsetof(RoleActionEffect, stolenTalent), 2},
    {"被偷物品", offsetof(RoleActionEffect, stolenItem), 2},
    {"被变动物", offsetof(RoleActionEffect, transformedInto), 2},
    {"体力变化", offsetof(RoleActionEffect, staminaChange), 2},
    {"是否闪避", offsetof(RoleActionEffect, dodged), 1},
    {"是否免疫双击", offsetof(RoleActionEffect, immuneDoubleAttack), 1},
    {"是否免疫暴击", offsetof(RoleActionEffect, immuneCritical), 1},
    {"是否免疫杀体", offsetof(RoleActionEffect, immuneStaminaDamage), 1},
    {"是否免疫杀内", offsetof(RoleActionEffect, immuneMpDamage), 1},
    {"是否免疫杀命", offsetof(RoleActionEffect, immuneMaxHpDamage), 1},
    {"是否免疫杀内力上限", offsetof(RoleActionEffect, immuneMaxMpDamage), 1},
    {"是否免疫中毒", offsetof(RoleActionEffect, immunePoison), 1},
    {"是否免疫秒杀", offsetof(RoleActionEffect, immuneInstantKill), 1},
    {"是否免疫反弹", offsetof(RoleActionEffect, immuneReflection), 1},
    {"是否免疫反击", offsetof(RoleActionEffect, immuneCounter), 1},
    {"是否免疫无视装备", offsetof(RoleActionEffect, immuneIgnoreEquipment), 1},
    {"是否免疫暗器", offsetof(RoleActionEffect, immuneHiddenWeapon), 1},
    {"是否其它免疫", offsetof(RoleActionEffect, otherImmunity), 1},
    {"是否概率复活", offsetof(RoleActionEffect, chanceRevived), 1},
    {"是否不受伤害", offsetof(RoleActionEffect, noDamage), 1},
    {"是否不破防不受伤害", offsetof(RoleActionEffect, noDamageUnbroken), 1},
    {"获得两次行动", offsetof(RoleActionEffect, gainsTwoActions), 1},
    {"是否被秒杀", offsetof(RoleActionEffect, instantlyKilled), 1},
    {"是否暴击不扣血", offsetof(RoleActionEffect, criticalNoHpLoss), 1},
    {"是否被摄魂", offsetof(RoleActionEffect, soulCaptured), 1},
};

namespace {

// The record's bytes from offset 2 up to and including the reserved byte
// after the image.
constexpr size_t kClearedFrom = offsetof(RoleActionEffect, hpChange);
// 57 + 1 - 2 = 56 bytes, offsets 2 to 57.
constexpr size_t kClearedBytes = offsetof(RoleActionEffect, reservedAfterImage) + 1 - kClearedFrom;

const uint8_t* bytesOf(const RoleActionEffect& effect)
{
    return reinterpret_cast<const uint8_t*>(&effect);
}

} // namespace

void RoleActionEffect::init(int16_t index)
{
    newBuffs = VELTCollection();
    battleIndex = index;
    clear();
}

void RoleActionEffect::clear()
{
    // The range must end before newBuffs: zeroing that object's bytes would destroy its internal
    // state, so it is emptied through its own clear.
    std::memset(reinterpret_cast<uint8_t*>(this) + kClearedFrom, 0, kClearedBytes);
    newBuffs.clear();
}

bool RoleActionEffect::isEmpty() const
{
    const uint8_t* bytes = bytesOf(*this);
    // battleIndex lies before the tested range, so a record for role 3 with no changes is still
    // empty.
    return std::all_of(bytes + kClearedFrom, bytes + kImageBytes, [](uint8_t b) { return b == 0; }) &&
           newBuffs.empty();
}

void RoleActionEffect::writeImage(uint8_t* out) const
{
    std::memcpy(out, bytesOf(*this), kImageBytes);
}

void RoleActionEffect::readImage(const uint8_t* in)
{
    std::memcpy(reinterpret_cast<uint8_t*>(this), in, kImageBytes);
}

// Two buffs give 57 + 4 + 2 * 16 = 93 bytes. The buffs go out in the collection's own order, which
// sameEffect also compares.
void RoleActionEffect::serialize(uint8_t*& cursor) const
{
    writeImage(cursor);
    cursor += kImageBytes;
    const uint32_t count = uint32_t(newBuffs.size());
    std::memcpy(cursor, &count, 4);
    cursor += 4;
    for (const VELTCollection::Entry& entry : newBuffs) {
        std::memcpy(cursor, &entry.first, 8);
        std::memcpy(cursor + 8, &entry.second, 8);
        cursor += 16;
    }
}

// Too short a fixed part returns false with nothing touched. A bad count returns false after the
// image has been read and the cursor moved 61 bytes, so a caller must not use the record or cursor
// after a failure.
bool RoleActionEffect::parse(const uint8_t*& cursor, const uint8_t* end)
{
    if (end - cursor < kImageBytes + 4)
        return false;
    readImage(cursor);
    reservedAfterImage = 0;
    cursor += kImageBytes;
    int32_t count = 0;
    std::memcpy(&count, cursor, 4);
    cursor += 4;
    // Dividing the bytes left avoids overflow in count * 16: with 40 bytes left, 40 / 16 = 2, so a
    // count of 3 fails. The sign test catches stored counts of 2^31 and above, which read as
    // negative.
    if (count < 0 || count > kMostBuffKeys || (end - cursor) / 16 < count)
        return false;
    newBuffs.clear();
    for (int32_t i = 0; i < count; ++i, cursor += 16) {
        double key = 0, value = 0;
        std::memcpy(&key, cursor, 8);
        std::memcpy(&value, cursor + 8, 8);
        newBuffs[key] = value;
    }
    return true;
}

// The sizes are compared first, so `at` cannot run past the end of b's buffs.
bool sameEffect(const RoleActionEffect& a, const RoleActionEffect& b)
{
    if (std::memcmp(bytesOf(a), bytesOf(b), RoleActionEffect::kImageBytes) != 0 || a.newBuffs.size() != b.newBuffs.size())
        return false;
    auto at = b.newBuffs.begin();
    for (const VELTCollection::Entry& entry : a.newBuffs) {
        // Compares bits, not numbers: 0.0 and -0.0 differ, while two NaNs with the same bits
        // match.
        if (std::memcmp(&entry, &*at, sizeof entry) != 0)
            return false;
        ++at;
    }
    return true;
}
