// The pending effect of an action: its stored image byte by byte, what
// counts as empty, its stored size, and clearing.
#include "battle/roles/action_effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks RoleActionEffect against an image built by hand. Filled gives the members distinct values
// and writes the expected bytes beside them, imageOf lets the effect write its own image, and the
// cases compare the two, read the image back and clear it. Emptiness and stored size are tested
// apart because they follow different rules: the one looks at the bytes behind the index and at
// the new buffs, the other grows with the buffs alone. The last case checks the table that names
// the members for scripts.
std::vector<uint8_t> imageOf(const RoleActionEffect& effect)
{
    std::vector<uint8_t> bytes(RoleActionEffect::kImageBytes);
    effect.writeImage(bytes.data());
    return bytes;
}

// Every member a value of its own, and the image that stores them.
struct Filled {
    RoleActionEffect effect;
    std::vector<uint8_t> expected;

    Filled()
    {
        // The list is in image order, because the position gives the offset: number i lies at byte
        // 2 * i, so the 13 numbers fill bytes 0 to 25. A member moved in the list changes the
        // expected image.
        int16_t* numbers[] = {&effect.battleIndex,  &effect.hpChange,     &effect.mpChange,
                              &effect.maxHpChange,  &effect.maxMpChange,  &effect.injuryChange,
                              &effect.poisonChange, &effect.chargeChange, &effect.stolenArt,
                              &effect.stolenTalent, &effect.stolenItem,   &effect.transformedInto,
                              &effect.staminaChange};
        for (int i = 0; i < 13; ++i) {
            // The first value, -300, is 0xFED4 and the second, -557, is 0xFDD3: both bytes go down
            // by one per member, so swapped members or swapped bytes show.
            const int16_t value = int16_t(-300 - 257 * i); // both bytes differ per member
            *numbers[i] = value;
            // Low byte first, so -300 gives D4 and then FE. The cast to unsigned keeps the sign
            // out of the shift.
            expected.push_back(uint8_t(uint16_t(value) & 0xFF));
            expected.push_back(uint8_t(uint16_t(value) >> 8));
        }
        // Flag i lies at byte 26 + i, so the 21 flags end at byte 46.
        uint8_t* flags[] = {&effect.dodged,           &effect.immuneDoubleAttack,    &effect.immuneCritical,
                            &effect.immuneStaminaDamage, &effect.immuneMpDamage,     &effect.immuneMaxHpDamage,
                            &effect.immuneMaxMpDamage, &effect.immunePoison,         &effect.immuneInstantKill,
                            &effect.immuneReflection, &effect.immuneCounter,         &effect.immuneIgnoreEquipment,
                            &effect.immuneHiddenWeapon, &effect.chanceRevived,       &effect.noDamage,
                            &effect.otherImmunity,    &effect.criticalNoHpLoss,      &effect.noDamageUnbroken,
                            &effect.gainsTwoActions,  &effect.instantlyKilled,       &effect.soulCaptured};
        // The values 101 to 121 are neither 0 nor 1, which shows that the bytes are stored as they
        // are and not turned into truth values.
        for (int i = 0; i < 21; ++i) {
            *flags[i] = uint8_t(101 + i);
            expected.push_back(uint8_t(101 + i));
        }
        // The members take 26 + 21 = 47 bytes; the rest of the image is reserved and expected to
        // be zero.
        expected.resize(RoleActionEffect::kImageBytes, 0);
    }
};

TEST(ActionEffect, TheImageHoldsEachMemberAtItsOffsetLittleEndian)
{
    Filled filled;
    EXPECT_EQ(imageOf(filled.effect), filled.expected);
    // The one-byte members in their layout order: 是否其它免疫 (41) before
    // 是否暴击不扣血 (42), although scripts bind them the other way round.
    EXPECT_EQ(filled.expected[41], filled.effect.otherImmunity);
    EXPECT_EQ(filled.expected[42], filled.effect.criticalNoHpLoss);

    RoleActionEffect read;
    read.readImage(filled.expected.data());
    EXPECT_EQ(imageOf(read), filled.expected);
    // The last number (offset 24) and the last flag (offset 46) are compared directly, since a
    // slip in the width or count of earlier members would move them.
    EXPECT_EQ(read.staminaChange, filled.effect.staminaChange);
    EXPECT_EQ(read.soulCaptured, filled.effect.soulCaptured);
}

TEST(ActionEffect, ClearKeepsTheBattleIndexAndEmptiesEverythingElse)
{
    Filled filled;
    RoleActionEffect& effect = filled.effect;
    effect.battleIndex = 7;
    // Filled leaves the reserved bytes, the byte after the image and the buffs alone, so they are
    // set here to show that clear reaches them too.
    effect.reserved[9] = 1;
    effect.reservedAfterImage = 1;
    effect.newBuffs[5] = 3;
    EXPECT_FALSE(effect.isEmpty());
    effect.clear();
    EXPECT_EQ(effect.battleIndex, 7);
    EXPECT_TRUE(effect.newBuffs.empty());
    EXPECT_EQ(effect.reservedAfterImage, 0);
    std::vector<uint8_t> cleared(RoleActionEffect::kImageBytes, 0);
    // The kept index 7 fits in the low byte, so byte 0 is the only one in the image that is not
    // zero.
    cleared[0] = 7;
    EXPECT_EQ(imageOf(effect), cleared);
    EXPECT_TRUE(effect.isEmpty());

    effect.init(2);
    EXPECT_EQ(effect.battleIndex, 2);
    EXPECT_TRUE(effect.isEmpty());
}

TEST(ActionEffect, EmptinessLooksAtBytesTwoToFiftySixAndTheNewBuffs)
{
    RoleActionEffect onlyIndex;
    onlyIndex.init(12);
    EXPECT_TRUE(onlyIndex.isEmpty());
    // An effect without buffs takes 61 bytes, and the one with a single buff below takes 77, so a
    // buff adds 16.
    EXPECT_EQ(onlyIndex.serializedSize(), 61);

    RoleActionEffect oneBuff;
    oneBuff.init(0);
    oneBuff.newBuffs[4] = 2;
    EXPECT_FALSE(oneBuff.isEmpty());
    EXPECT_EQ(oneBuff.serializedSize(), 77);

    // A reserved byte as a replay file may hold it.
    std::vector<uint8_t> bytes(RoleActionEffect::kImageBytes, 0);
    bytes[50] = 1;
    RoleActionEffect reserved;
    reserved.init(0);
    reserved.readImage(bytes.data());
    // Byte 50 lies behind the 47 bytes of named members, yet it makes the effect count as not
    // empty. The size stays at 61, because it depends on the buffs and not on emptiness.
    EXPECT_FALSE(reserved.isEmpty());
    EXPECT_EQ(reserved.serializedSize(), 61);

    // The byte after the image is not looked at.
    RoleActionEffect after;
    after.init(0);
    after.reservedAfterImage = 1;
    EXPECT_TRUE(after.isEmpty());
}

TEST(ActionEffect, ScriptsSeeThirtyFourNumbersInTheirBindingOrder)
{
    // An assertion, because the checks below index the table up to entry 32.
    ASSERT_EQ(std::size(kEffectMembers), 34u);
    EXPECT_STREQ(kEffectMembers[0].scriptName, "战场角色ID");
    EXPECT_EQ(kEffectMembers[2].offset, 6); // 最大生命变化 before 内力变化
    EXPECT_EQ(kEffectMembers[3].offset, 4);
    int twoByte = 0;
    for (const EffectMember& member : kEffectMembers) {
        twoByte += member.width == 2;
        // The last flag, at offset 46 with width 1, ends at 47; the bound keeps the members a
        // script can reach out of the reserved tail.
        EXPECT_LT(member.offset + member.width, RoleActionEffect::kImageBytes - 9) << member.scriptName;
    }
    EXPECT_EQ(twoByte, 13);
    EXPECT_STREQ(kEffectMembers[32].scriptName, "是否暴击不扣血");
    EXPECT_EQ(kEffectMembers[32].offset, 42);
}

} // namespace
