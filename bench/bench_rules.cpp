// Rules that screens and the battle call many times per frame: the power of
// every art of a battle's roles (30 roles x 40 arts, full 500-row weapon and
// art combination tables, 300 suits) and sorting a full bag of 968 items.
#include "world/rules/bag.h"
#include "world/records/game_data.h"
#include "world/rules/suit_rules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int kRoles = 30;
constexpr int kArtsPerRole = 40;

// A game the size a finished one has, with tables filled from a fixed seed.
void fillGame()
{
    // Clears what an earlier benchmark left before the tables are allocated and filled.
    gameData.reset();
    gameData.allocateRecordTables(400, kItemNumbers, 1, 1000, 1);
    gameData.playthrough = 1;
    gameData.recomputeDerivedValues();
    // The fixed seed makes every run measure the same tables. The draws share one sequence, so
    // adding or moving a pick changes all values after it.
    std::mt19937 random(11);
    // Both ends are included: pick(0, 6) takes the remainder by 7 and gives 0 to 6.
    auto pick = [&random](int low, int high) { return int16_t(low + int(random() % uint32_t(high - low + 1))); };

    for (int n = 0; n < 1000; ++n) {
        gameData.SkillTable[n][SkillField::Power] = pick(10, 900);
        gameData.SkillTable[n][SkillField::Kind] = pick(0, 6);
        gameData.SkillTable[n][SkillField::DamageKind] = pick(0, 3);
    }
    for (int n = 0; n < kItemNumbers; ++n) {
        ItemRecord& item = gameData.ItemTable[n];
        item[ItemField::Kind] = pick(0, 4);
        item[ItemField::EquipSlot] = pick(0, 2);
        item[ItemField::Art] = pick(-1, 999);
        item[ItemField::AddFist] = pick(0, 50);
        item[ItemField::AddLightSkill] = pick(0, 50);
    }
    // Every third art gets an entry, 0 to 999 in steps of 3, which is 334 arts.
    for (int n = 0; n < 1000; n += 3)
        gameData.internalSkillSet[n] = pick(0, 7);
    // Values in braces are evaluated left to right, so the order of the draws within a row is
    // fixed too.
    for (WeaponMatchRecord& row : gameData.WeaponMatchTable)
        row = WeaponMatchRecord{{pick(0, 967), pick(1, 999), pick(1, 100)}};
    for (ArtMatchRecord& row : gameData.ArtMatchTable)
        row = ArtMatchRecord{{pick(1, 999), pick(1, 999), pick(1, 100)}};
    for (int s = 0; s < kSuitRows; ++s)
        for (int slot = 0; slot < 3; ++slot)
            gameData.SuitTable[s][SuitField::Weapon + slot] = pick(0, 967);
    gameData.suitCount = kSuitRows;
    // The roles must be filled before row 150 of the suit table, since that row copies role 0's
    // three equipment slots.
    for (int r = 0; r < kRoles; ++r) {
        RoleRecord& role = gameData.RoleTable[r];
        for (int slot = 0; slot < 3; ++slot)
            role[RoleField::Weapon + slot] = pick(-1, 967);
        role[RoleField::InternalArt] = pick(1, 999);
        role[RoleField::LightArt] = pick(1, 999);
        role[RoleField::Talent] = pick(780, 879);
        role[RoleField::SpecialisedArt] = pick(1, 999);
        for (int k = 0; k < kArtsPerRole; ++k)
            role[RoleField::ArtFirst + k] = pick(1, 999);
    }
    // The suit of role 0, so that the suit's attached arts count too.
    for (int slot = 0; slot < 3; ++slot)
        gameData.SuitTable[150][SuitField::Weapon + slot] = gameData.RoleTable[0][RoleField::Weapon + slot];
}

void BM_RoleSkillPowerOfABattle(benchmark::State& state)
{
    fillGame();
    for (auto _ : state) {
        // The sum is handed to DoNotOptimize so that the compiler cannot drop the calls.
        int sum = 0;
        for (int r = 0; r < kRoles; ++r)
            for (int k = 0; k < kArtsPerRole; ++k)
                sum += getRoleSkillPower(r, gameData.RoleTable[r][RoleField::ArtFirst + k]);
        benchmark::DoNotOptimize(sum);
    }
    // One iteration counts as 30 * 40 = 1,200 items, so the rate is per art and not per battle.
    state.SetItemsProcessed(state.iterations() * kRoles * kArtsPerRole);
    gameData.reset();
}
BENCHMARK(BM_RoleSkillPowerOfABattle)->Unit(benchmark::kMicrosecond);

void BM_SortFullBag(benchmark::State& state)
{
    fillGame();
    // Holds each item number once, so after the shuffle no two bag slots share an item.
    std::vector<int> items(kItemNumbers);
    for (int n = 0; n < kItemNumbers; ++n)
        items[n] = n;
    std::shuffle(items.begin(), items.end(), std::mt19937(5));
    BagSlot unsorted[kBagSlots];
    // Counts cycle through 1 to 9: slot 8 gets 9 and slot 9 gets 1 again.
    for (int s = 0; s < kBagSlots; ++s)
        unsorted[s] = {int16_t(items[s]), int16_t(1 + s % 9)};
    for (auto _ : state) {
        // sortBag works on the bag itself, so without this copy every pass after the first would
        // sort an already sorted bag. The copy is part of the measured time.
        std::copy(std::begin(unsorted), std::end(unsorted), gameData.Bag);
        sortBag();
        benchmark::DoNotOptimize(gameData.Bag[0]);
    }
    gameData.reset();
}
BENCHMARK(BM_SortFullBag)->Unit(benchmark::kMicrosecond);

} // namespace
