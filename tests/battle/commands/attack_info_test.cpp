// The 50-byte command record: its bytes as replays store them and what its
// constructor fills in.
#include "battle/battle_fixture.h"

#include <cstring>
#include <vector>

namespace {

// Pins the memory layout of attack_info, since a replay stores the record as raw bytes. bytesOf()
// copies the object as it lies in memory, and the tests compare it with bytes written out by hand,
// first with the fields filled, then as the constructor leaves it outside and inside a battle.
std::vector<uint8_t> bytesOf(const attack_info& command)
{
    std::vector<uint8_t> bytes(attack_info::kBytes);
    std::memcpy(bytes.data(), &command, bytes.size());
    return bytes;
}

// Little-endian int16 bytes.
void put16(std::vector<uint8_t>& bytes, size_t at, int16_t value)
{
    // The value goes through uint16_t so that the shift brings in zeros and not the sign: 0x1234
    // is stored as 34 12, and -1 as FF FF.
    bytes[at] = uint8_t(uint16_t(value) & 0xFF);
    bytes[at + 1] = uint8_t(uint16_t(value) >> 8);
}

TEST(AttackInfo, EachFieldLiesAtItsOffset)
{
    attack_info command(-1);
    std::vector<uint8_t> expected(attack_info::kBytes, 0);
    int16_t* numbers[] = {&command.actor, &command.receiver, &command.command, &command.art, &command.item,
                          &command.level, &command.moveX,    &command.moveY,   &command.targetX, &command.targetY};
    for (size_t i = 0; i < std::size(numbers); ++i) {
        *numbers[i] = int16_t(0x1234 + 0x0101 * int(i));
        put16(expected, 2 * i, *numbers[i]);
    }
    uint8_t* flags[] = {&command.extraArea,  &command.fullStrike,  &command.assist,     &command.singleHit,
                        &command.greatMove,  &command.kindSecret,  &command.kindBurst,  &command.kindGuard,
                        &command.reserved28, &command.counter,     &command.hitIndex,   &command.attackIndex,
                        &command.reflected,  &command.attacksTwice, &command.hits,      &command.critical,
                        &command.holyFlame,  &command.ignoreArmour, &command.reverseMeridian};
    for (size_t i = 0; i < std::size(flags); ++i) {
        *flags[i] = uint8_t(200 + i);
        // Nineteen single bytes with the values 200 to 218 at the offsets 20 to 38. The bytes 39
        // to 49 have no field in this list and must stay 0.
        expected[20 + i] = uint8_t(200 + i);
    }
    EXPECT_EQ(bytesOf(command), expected);
}

TEST(AttackInfo, ANewRecordIsZeroWithItsSixNoneFields)
{
    // actor 5, receiver 0, command -1, art -1, item 0, level 0, move -1 -1,
    // target -1 -1, and 30 zero bytes.
    std::vector<uint8_t> expected = {5,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0,    0,
                                     0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    expected.resize(attack_info::kBytes, 0);
    EXPECT_EQ(bytesOf(attack_info(5)), expected); // no battle runs

    // Without an actor the first two bytes are FF FF, and the default constructor gives the same
    // record.
    expected[0] = expected[1] = 0xFF;
    EXPECT_EQ(bytesOf(attack_info(-1)), expected);
    EXPECT_EQ(bytesOf(attack_info()), expected);
}

class AttackInfoInBattle : public BattleWorld {};

// In a running battle a record of one of its roles acts from the role's cell.
TEST_F(AttackInfoInBattle, TheMoveToCellIsTheActorsCellForARoleOfTheBattle)
{
    CObjBattle& field = makeField();
    field.addRole(1, true, 10, 12, true, false);
    const attack_info own(0);
    EXPECT_EQ(own.moveX, 10);
    EXPECT_EQ(own.moveY, 12);
    EXPECT_EQ(own.targetX, -1);
    const attack_info stranger(1); // no role 1 in this battle
    EXPECT_EQ(stranger.moveX, -1);
    EXPECT_EQ(stranger.moveY, -1);
    const attack_info none(-1);
    EXPECT_EQ(none.moveX, -1);
    // Bytes without a use are stored too, so they must be zero; leftovers from memory would make
    // equal commands differ in a replay.
    EXPECT_EQ(bytesOf(own)[28], 0);
    for (size_t b = 39; b < 50; ++b)
        EXPECT_EQ(bytesOf(own)[b], 0) << b;
}

} // namespace
