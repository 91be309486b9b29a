// RoleActionEffect: what the current action does to one battle role, waiting
// to be shown and applied: changes of HP, MP and the other values, what was
// stolen, which immunities fired, the buffs to add.  Scripts write it through
// the role's effect table ("S角色受伤资料"); replays store its first 57 bytes
// as they are, so that image is a file layout: little-endian, every offset
// fixed, the reserved bytes 47-56 always 0.
#pragma once

#include "script/velt_collection.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// A buff's key is a state (0-8) or, from 9 on, an art: a role gains at most
// one buff of each at once, and art numbers are int16.
constexpr int32_t kBuffStates = 9;
constexpr int32_t kMostBuffKeys = 32768;

struct RoleActionEffect {
    static constexpr int kImageBytes = 57;

    int16_t battleIndex = 0;        // 0: the role the effect belongs to; never cleared
    int16_t hpChange = 0;           // 2
    int16_t mpChange = 0;           // 4
    int16_t maxHpChange = 0;        // 6
    int16_t maxMpChange = 0;        // 8
    int16_t injuryChange = 0;       // 10
    int16_t poisonChange = 0;       // 12
    int16_t chargeChange = 0;       // 14
    int16_t stolenArt = 0;          // 16
    int16_t stolenTalent = 0;       // 18
    int16_t stolenItem = 0;         // 20
    int16_t transformedInto = 0;    // 22: the role number this role turns into
    int16_t staminaChange = 0;      // 24
    uint8_t dodged = 0;             // 26
    uint8_t immuneDoubleAttack = 0; // 27
    uint8_t immuneCritical = 0;     // 28
    uint8_t immuneStaminaDamage = 0; // 29
    uint8_t immuneMpDamage = 0;     // 30
    uint8_t immuneMaxHpDamage = 0;  // 31
    uint8_t immuneMaxMpDamage = 0;  // 32
    uint8_t immunePoison = 0;       // 33
    uint8_t immuneInstantKill = 0;  // 34
    uint8_t immuneReflection = 0;   // 35
    uint8_t immuneCounter = 0;      // 36
    uint8_t immuneIgnoreEquipment = 0; // 37
    uint8_t immuneHiddenWeapon = 0; // 38
    uint8_t chanceRevived = 0;      // 39
    uint8_t noDamage = 0;           // 40
    uint8_t otherImmunity = 0;      // 41
    uint8_t criticalNoHpLoss = 0;   // 42
    uint8_t noDamageUnbroken = 0;   // 43
    uint8_t gainsTwoActions = 0;    // 44
    uint8_t instantlyKilled = 0;    // 45
    uint8_t soulCaptured = 0;       // 46
    uint8_t reserved[10] = {};      // 47-56: stored with the image
    uint8_t reservedAfterImage = 0; // 57: cleared, never set, not stored
    VELTCollection newBuffs;        // buff key (art, or state 0-8) -> rounds

    // An empty record of that role, with an empty buff map.
    void init(int16_t index);
    // Every byte from offset 2 through the reserved byte after the image 0,
    // no new buffs; battleIndex stays.
    void clear();
    // Bytes 2-56 all 0 and no new buff.
    bool isEmpty() const;
    // The stored snapshot: the image, an int32 count and 16 bytes per buff.
    int32_t serializedSize() const { return 61 + 16 * int32_t(newBuffs.size()); }

    // The 57-byte image, as replays store it.
    void writeImage(uint8_t* out) const;
    void readImage(const uint8_t* in);

    // The stored snapshot (replays): the image, the buff count, the buffs;
    // the cursor advances by serializedSize.
    void serialize(uint8_t*& cursor) const;
    // Reads a snapshot; false when the bytes cannot hold what its count says
    // or it counts more buffs than there are keys (kMostBuffKeys).  The byte
    // after the image is 0; a later duplicate buff key overwrites.
    bool parse(const uint8_t*& cursor, const uint8_t* end);
};

// The image is the record's first 57 bytes, member by member at the offsets
// replays store; nothing may move.
static_assert(std::is_standard_layout_v<RoleActionEffect>);
static_assert(offsetof(RoleActionEffect, battleIndex) == 0);
static_assert(offsetof(RoleActionEffect, hpChange) == 2);
static_assert(offsetof(RoleActionEffect, mpChange) == 4);
static_assert(offsetof(RoleActionEffect, maxHpChange) == 6);
static_assert(offsetof(RoleActionEffect, maxMpChange) == 8);
static_assert(offsetof(RoleActionEffect, injuryChange) == 10);
static_assert(offsetof(RoleActionEffect, poisonChange) == 12);
static_assert(offsetof(RoleActionEffect, chargeChange) == 14);
static_assert(offsetof(RoleActionEffect, stolenArt) == 16);
static_assert(offsetof(RoleActionEffect, stolenTalent) == 18);
static_assert(offsetof(RoleActionEffect, stolenItem) == 20);
static_assert(offsetof(RoleActionEffect, transformedInto) == 22);
static_assert(offsetof(RoleActionEffect, staminaChange) == 24);
static_assert(offsetof(RoleActionEffect, dodged) == 26);
static_assert(offsetof(RoleActionEffect, immuneDoubleAttack) == 27);
static_assert(offsetof(RoleActionEffect, immuneCritical) == 28);
static_assert(offsetof(RoleActionEffect, immuneStaminaDamage) == 29);
static_assert(offsetof(RoleActionEffect, immuneMpDamage) == 30);
static_assert(offsetof(RoleActionEffect, immuneMaxHpDamage) == 31);
static_assert(offsetof(RoleActionEffect, immuneMaxMpDamage) == 32);
static_assert(offsetof(RoleActionEffect, immunePoison) == 33);
static_assert(offsetof(RoleActionEffect, immuneInstantKill) == 34);
static_assert(offsetof(RoleActionEffect, immuneReflection) == 35);
static_assert(offsetof(RoleActionEffect, immuneCounter) == 36);
static_assert(offsetof(RoleActionEffect, immuneIgnoreEquipment) == 37);
static_assert(offsetof(RoleActionEffect, immuneHiddenWeapon) == 38);
static_assert(offsetof(RoleActionEffect, chanceRevived) == 39);
static_assert(offsetof(RoleActionEffect, noDamage) == 40);
static_assert(offsetof(RoleActionEffect, otherImmunity) == 41);
static_assert(offsetof(RoleActionEffect, criticalNoHpLoss) == 42);
static_assert(offsetof(RoleActionEffect, noDamageUnbroken) == 43);
static_assert(offsetof(RoleActionEffect, gainsTwoActions) == 44);
static_assert(offsetof(RoleActionEffect, instantlyKilled) == 45);
static_assert(offsetof(RoleActionEffect, soulCaptured) == 46);
static_assert(offsetof(RoleActionEffect, reserved) == 47);
static_assert(offsetof(RoleActionEffect, reservedAfterImage) == RoleActionEffect::kImageBytes);

// A member of the record as scripts see it: its script name, offset and
// width in bytes.
struct EffectMember {
    const char* scriptName;
    uint8_t offset;
    uint8_t width;
};
// The 34 number members in the order the effect table binds them (not the
// layout's order); the new-buff map "新加buff" is bound after them.
extern const EffectMember kEffectMembers[34];

// Same image and the same new buffs in the same order.
bool sameEffect(const RoleActionEffect& a, const RoleActionEffect& b);
