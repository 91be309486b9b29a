// Fuzz target of the battle set-up: a battle record and a battle map from the
// input, the field built and filled with the record's roles on a small game
// (120 roles, every item, 1,000 arts, the lead alone in the party), then
// attack areas of fuzzed arguments on it and the grid rebuilt.  A field is
// built or refused with the game's ZYR_Exception; it must not crash, trip a
// sanitizer or leave the grid naming a role that is not there.
//
// Nothing here has a player: the battle runs without the party, so that no
// menu waits for a choice of fighters.
//
// Input: a 16-bit length and that many bytes of battle record (870 bytes
// make a whole one; a shorter one is filled with empty slots); a 16-bit length
// and the battle map (16,384 bytes make its two layers); then areas of 12
// bytes each: x, y, area type, size and direction (16-bit little-endian
// each), the extra area, and a byte whose low bit asks for the default area
// of a command (type the command, size the art, direction the actor, x the
// level) instead.
#include "fuzz_support.h"

#include "base/zyr_exception.h"
#include "battle/field/attack_area.h"
#include "battle/field/obj_battle.h"
#include "files/record_files.h"
#include "files/record_layouts.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kRoles = 120;
constexpr int kMostAreas = 64;

void setUpGame(const std::string& record, const std::string& map)
{
    gameData.reset();
    gameData.allocateRecordTables(kRoles, kItemNumbers, 1, 1000, 1);
    for (int n = 0; n < kRoles; ++n) {
        RoleRecord& role = gameData.RoleTable[n];
        for (int slot = 0; slot < 3; ++slot)
            role[RoleField::Weapon + slot] = int16_t(n % 7 == 0 ? 30 + slot : -1);
        role[RoleField::MaxLife] = int16_t(100 + n);
        role[RoleField::Life] = int16_t(n % 5 == 0 ? 0 : 50 + n);
    }
    for (int item = 30; item < 33; ++item) {
        gameData.ItemTable[item][ItemField::Kind] = ItemKind::Equipment;
        gameData.ItemTable[item][ItemField::AddLife] = int16_t(20000 * (item - 31));
        gameData.ItemTable[item][ItemField::AddMaxLife] = 30;
    }
    for (int art = 0; art < 1000; ++art) {
        gameData.SkillTable[art][SkillField::AreaType] = int16_t(art % 17);
        gameData.SkillTable[art][SkillField::AreaSize] = int16_t(art % 9 - 2);
    }
    gameData.TeamList[0] = 0;
    gameData.playthrough = 1;
    gameData.difficulty = 1;
    gameData.battleMode = 1 + int(record.size() % 2);
    gameData.recomputeDerivedValues();
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;

    uint8_t* table = new uint8_t[2 * sizeof(BattleRecord)]();
    std::memset(table, 0xFF, sizeof(BattleRecord));
    std::memcpy(table, record.data(), std::min(record.size(), sizeof(BattleRecord)));
    gameData.BattleTable = reinterpret_cast<BattleRecord*>(table);
    gameData.battleCount = 1;
    const int32_t end = int32_t(map.size());
    splitIdxGrp(reinterpret_cast<const uint8_t*>(&end), 4, reinterpret_cast<const uint8_t*>(map.data()),
                uint32_t(map.size()), gameData.BattleFieldMaps, "resource/warfld.idx", "resource/warfld.grp");
    srand(99);
}

int16_t signed16(fuzz::InputParts& input)
{
    return int16_t(input.le16());
}

void markAreas(CObjBattle& field, fuzz::InputParts& input)
{
    uint8_t mask[kBattleCells];
    for (int n = 0; n < kMostAreas && input.remaining() >= 12; ++n) {
        const int16_t x = signed16(input), y = signed16(input), type = signed16(input), size = signed16(input);
        const int16_t direction = signed16(input);
        const uint8_t extra = input.byte();
        if (input.byte() & 1) {
            attack_info command(direction);
            command.command = type;
            command.art = size;
            command.level = int16_t(x & 15);
            command.targetX = x;
            command.targetY = y;
            command.extraArea = extra;
            try {
                field.computeCommandArea(command, n % 2 ? mask : nullptr);
            } catch (const ZYR_Exception&) {
            }
        } else {
            markAreaCells(&field, x, y, type, size, direction, extra, mask);
        }
    }
}

// The grid names only roles of the field, which stand on their cells.
void checkGrid(const CObjBattle& field)
{
    if (field.roles.size() != size_t(field.roleCount) || field.actionOrder.size() != field.roles.size())
        abort();
    for (int cell = 0; cell < kBattleCells; ++cell) {
        const int16_t index = field.cellRoles[cell];
        if (index < -1 || index >= field.roleCount)
            abort();
        if (index >= 0 && battleCell(field.roles[size_t(index)]->x, field.roles[size_t(index)]->y) != cell)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool setUp = [] {
        fuzz::enterWorkFolder();
        fuzz::watchReach("a field filled with its roles");
        return true;
    }();
    (void)setUp;

    fuzz::InputParts input(data, size);
    const std::string record = input.part();
    const std::string map = input.part();
    try {
        setUpGame(record, map);
    } catch (const ZYR_Exception&) {
        gameData.reset();
        return 0;
    }
    try {
        std::unique_ptr<CObjBattle> field(new CObjBattle(int16_t(0)));
        currentBattle = field.get();
        field->noAllies = true;
        field->setupRoles();
        checkGrid(*field);
        fuzz::reached();
        markAreas(*field, input);
        field->rebuildRoleGrid();
        checkGrid(*field);
        field->restoreAfterBattle();
    } catch (const ZYR_Exception&) {
    }
    if (currentBattle)
        abort();
    gameData.reset();
    return 0;
}
