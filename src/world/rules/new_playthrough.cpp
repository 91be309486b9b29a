/*
 * Prepares the role table for a new game or a further playthrough. startPlaythrough first sets the
 * playthrough and difficulty, then brings over the previous cycle's levels and attribute points,
 * and last resets the party, the lead and the companions' supplies. The recorded cycles, the role
 * table and the companion set must be loaded before it is called, since the carrying steps read
 * them. applyLegendPreset works apart from this and touches just the lead's record and the stored
 * surname length.
 */
#include "world/rules/new_playthrough.h"

#include "world/rules/companions.h"
#include "world/records/game_data.h"
#include "world/maps/lead_role.h"
#include "world/rules/role_growth.h"

#include <algorithm>
#include <cstring>

namespace {

// The rows below fill these members by position, so a member added or moved here has to be added
// or moved in each row too.
struct LegendPreset {
    const char* name;  // GBK, at most 9 bytes; its first characters are the surname
    // Counted in characters, not bytes: 2 for 端木青岚, 1 for 林听涛.
    int16_t surnameLength;
    int16_t sex;
    int16_t lifeAndForce;  // HP, max HP, MP and max MP
    int16_t attack, lightSkill, defence;
    int16_t healing, poisoning, detoxing, poisonResistance;
    int16_t fist, sword, blade, fingerLeg, hiddenWeapon;
    int16_t doubleAttack, constitution;
    // The talents used lie in the ranges isTalent accepts, 780..879 and 967..976.
    int16_t internalArt, lightArt, talent;
};

// The preset number is the row index. A missing row would be zero-filled, and its null name would
// then reach strlen.
constexpr LegendPreset kPresets[kLegendPresets] = {
    {"端木青岚", 2, 2, 5000, 300, 600, 300, 100, 200, 100, 200, 200, 200, 200, 200, 200, 2, 1, 269, 750, 781},
    {"林听涛", 1, 0, 5000, 300, 300, 600, 200, 200, 200, 200, 200, 200, 200, 200, 200, 0, 10, 266, 735, 794},
    {"沈一苇", 1, 0, 1000, 300, 300, 300, 50, 100, 100, 100, 100, 100, 100, 100, 100, 0, 10, 917, 922, 796},
    {"上官寒舟", 2, 0, 5000, 600, 200, 400, 100, 100, 100, 300, 100, 300, 100, 100, 100, 0, 10, 921, 926, 785},
    {"司徒明镜", 2, 0, 5000, 400, 400, 400, 300, 300, 300, 300, 200, 200, 200, 200, 200, 0, 10, 290, 746, 830},
    {"南宫望月", 2, 0, 5000, 500, 500, 500, 300, 300, 300, 300, 200, 200, 200, 200, 200, 0, 10, 268, 751, 792},
    {"顾砚秋", 1, 0, 5000, 500, 400, 300, 100, 100, 100, 100, 100, 100, 300, 100, 100, 0, 10, 760, 748, 975},
    {"苏落雁", 1, 2, 5000, 400, 400, 400, 100, 100, 100, 100, 200, 200, 200, 200, 200, 2, 10, 266, 925, 786},
};

// Cycles the profile keeps: a playthrough P reads cycle P - 1 of them.
bool hasRecordedCycle(uint32_t playthrough)
{
    // Playthrough 1 has no cycle before it. Cycle P - 1 stands at index P - 2, so playthrough 3
    // reads index 1.
    return playthrough >= 2 && playthrough <= uint32_t(kProfileCycles) + 1;
}

void carryLevels(uint32_t playthrough)
{
    // hasRecordedCycle must be tested first: playthrough is unsigned, and for 0 or 1 the
    // subtraction of 2 would wrap to a huge index.
    const std::vector<RoleRecord>* snapshot =
        hasRecordedCycle(playthrough) && gameData.CycleRoleSnapshots.size() > playthrough - 2
            ? &gameData.CycleRoleSnapshots[playthrough - 2]
            : nullptr;
    // Without a snapshot the carried levels simply mirror the current ones and no role is raised.
    if (!snapshot || snapshot->empty()) {
        gameData.CarriedLevels.resize(gameData.roleCount);
        for (uint32_t i = 0; i < gameData.roleCount; ++i)
            gameData.CarriedLevels[i] = gameData.RoleTable[i][RoleField::Level];
        return;
    }
    gameData.CarriedLevels.resize(snapshot->size());
    for (size_t i = 0; i < snapshot->size(); ++i)
        gameData.CarriedLevels[i] = (*snapshot)[i][RoleField::Level];

    // The snapshot may hold more or fewer roles than the current table, so the loop stops at the
    // shorter of the two.
    const uint32_t roles = std::min<uint32_t>(gameData.roleCount, uint32_t(snapshot->size()));
    for (uint32_t i = 0; i < roles; ++i) {
        if (!isCompanionRole(int(i)))
            continue;
        // levelUpRole raises both maxima, so they are saved here and put back after the climb. A
        // companion with 300 max HP and constitution 5 would gain 50 to 55 per level, yet starts
        // the playthrough at 300 again.
        const int16_t maxLife = gameData.RoleTable[i][RoleField::MaxLife];
        const int16_t maxForce = gameData.RoleTable[i][RoleField::MaxForce];
        // The level is a target, not an increment, so a companion already there stays as it is.
        // The test also keeps out -1, which levelUpRoleTo would take as the level cap.
        if (gameData.CarriedLevels[i] >= 1)
            levelUpRoleTo(int(i), gameData.CarriedLevels[i]);
        RoleRecord& r = gameData.RoleTable[i];
        r[RoleField::Life] = r[RoleField::MaxLife] = maxLife;
        r[RoleField::Force] = r[RoleField::MaxForce] = maxForce;
        // The 30 points are added even when no level was gained, and the sum stops at 32767.
        r[RoleField::Knowledge] = int16_t(std::min(r[RoleField::Knowledge] + 30, int(INT16_MAX)));
    }
}

void carryCompanionValues(uint32_t playthrough)
{
    if (!hasRecordedCycle(playthrough) || gameData.CycleCompanionValues.size() <= playthrough - 2)
        return;
    // These values are ordered by position in CompanionList, unlike the level snapshot, which is
    // ordered by role number.
    const std::vector<int16_t>& values = gameData.CycleCompanionValues[playthrough - 2];
    const size_t count = std::min<size_t>(size_t(std::clamp(gameData.companionCount, 0, kCompanionSlots)),
                                          values.size());
    for (size_t i = 0; i < count; ++i)
        if (RoleRecord* companion = gameData.role(gameData.CompanionList[i]))
            (*companion)[RoleField::AttributePoints] = values[i];
}

// Companions carry D - 1 of each medicine and hidden weapon.
void setCarriedSupplies(int difficulty)
{
    // Difficulty 1 gives 0 and difficulty 3 gives 2. The subtraction is done in 64 bits so that
    // the lowest int cannot overflow.
    const int16_t count = int16_t(std::clamp(int64_t(difficulty) - 1, int64_t(0), int64_t(INT16_MAX)));
    for (uint32_t i = 0; i < gameData.roleCount; ++i) {
        if (!isCompanionRole(int(i)))
            continue;
        RoleRecord& r = gameData.RoleTable[i];
        for (int j = 0; j < kCarriedItemSlots; ++j) {
            // A reference, so that setting it to -1 below empties the slot in the record itself.
            int16_t& item = r[RoleField::CarriedItemFirst + j];
            const ItemRecord* record = item > 0 ? gameData.item(item) : nullptr;
            if (!record)
                continue;
            const int kind = (*record)[ItemField::Kind];
            // Carried items of other kinds keep their count.
            if (kind != ItemKind::Medicine && kind != ItemKind::HiddenWeapon)
                continue;
            // The old count is replaced, not added to.
            r[RoleField::CarriedCountFirst + j] = count;
            if (count == 0)
                item = -1;
        }
    }
}

} // namespace

void applyLegendPreset(int preset)
{
    RoleRecord* lead = gameData.role(0);
    if (!lead || preset < 0 || preset >= kLegendPresets)
        return;
    const LegendPreset& p = kPresets[preset];
    RoleRecord r = *lead;
    char* name = r.text(RoleField::Name);
    // The whole field is cleared first, so no tail of a longer earlier name remains, and copying
    // one byte less than its size keeps a terminating zero.
    memset(name, 0, kRoleNameBytes);
    memcpy(name, p.name, std::min(strlen(p.name), size_t(kRoleNameBytes - 1)));
    gameData.GameStateWords[StateWord::surnameLength] = p.surnameLength;

    r[RoleField::Sex] = p.sex;
    for (int field : {RoleField::Life, RoleField::MaxLife, RoleField::Force, RoleField::MaxForce})
        r[field] = p.lifeAndForce;
    // Fields that are not listed, such as the level and the learned arts, keep what the lead had.
    const std::pair<int, int16_t> values[] = {
        {RoleField::Attack, p.attack},
        {RoleField::LightSkill, p.lightSkill},
        {RoleField::Defence, p.defence},
        {RoleField::Healing, p.healing},
        {RoleField::Poisoning, p.poisoning},
        {RoleField::Detoxing, p.detoxing},
        {RoleField::PoisonResistance, p.poisonResistance},
        {RoleField::Fist, p.fist},
        {RoleField::Sword, p.sword},
        {RoleField::Blade, p.blade},
        {RoleField::FingerLeg, p.fingerLeg},
        {RoleField::HiddenWeapon, p.hiddenWeapon},
        {RoleField::DoubleAttack, p.doubleAttack},
        {RoleField::Constitution, p.constitution},
        {RoleField::InternalArt, p.internalArt},
        {RoleField::LightArt, p.lightArt},
        {RoleField::Talent, p.talent},
        {RoleField::ForceNature, 2},
        {RoleField::Knowledge, 0},
        {RoleField::AttackPoison, 0},
        {RoleField::Aptitude, 100},
    };
    for (const auto& [field, value] : values)
        r[field] = value;
    *lead = r;
}

void startPlaythrough(uint32_t playthrough, int difficulty)
{
    gameData.difficulty = difficulty;
    gameData.playthrough = playthrough;
    gameData.recomputeDerivedValues();

    carryLevels(playthrough);
    // This follows the level-ups because each of them ends in limitRoleData, which would cut
    // attribute points above 999.
    carryCompanionValues(playthrough);

    // Clears the whole array, including slots beyond the current team capacity.
    std::fill(std::begin(gameData.TeamList), std::end(gameData.TeamList), int16_t(-1));
    gameData.TeamList[0] = 0;
    gameData.teamMemberCount = 1;

    RoleRecord* lead = gameData.role(0);
    // A figure other than 0 was given on purpose or by an earlier start and is left alone.
    if (lead && (*lead)[RoleField::Sex] != 0 && (*lead)[RoleField::Figure] == 0) {
        (*lead)[RoleField::Figure] = kOtherLeadFigure;
        (*lead)[RoleField::ActionFramesFirst] = kOtherLeadFirstFrames;
        std::fill(&(*lead)[RoleField::ActionFramesFirst + 1], &(*lead)[RoleField::ActionFramesFirst + 1] + 4,
                  int16_t(0));
    }
    setCarriedSupplies(difficulty);
    updateLeadFigureBase();
    if (lead) {
        // The lead's attribute points are cleared here too, so unspent ones do not carry over.
        for (int field : {RoleField::AttributePoints, RoleField::Battles, RoleField::Retreats, RoleField::Kills})
            (*lead)[field] = 0;
    }
}
