// The art a role uses without a menu (a partner's follow-up, a pre-emptive
// counter of its own choice) and where it aims it; and the distance to the
// nearest role of a side, which the computer's position choice uses.
//
// Whether an area covers the target: areas are the same shape wherever they
// stand, cut only at the map's edge, so a shape is marked once per
// direction around the middle of a spare grid and each candidate centre
// looks its offset to the target up there.  Offsets the spare grid cannot
// hold are marked in full at the candidate.
#include "battle/field/attack_area.h"
#include "battle/field/obj_battle.h"
#include "battle/rules/art_records.h"
#include "world/bindings/script_skills.h"
#include "world/records/game_data.h"
#include "world/records/game_helpers.h"
#include "world/rules/suit_rules.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kBestDistanceStart = 999;
constexpr int32_t kTopExperience = 900;
constexpr int16_t kTopLevelIndex = 9;
constexpr int32_t kMiddle = kBattleGridSize / 2;
constexpr int32_t kSpareReach = kMiddle - 1;

bool turnedArea(int32_t type)
{
    return type == AREA_LINE || type == AREA_WIDENING_FAN || type == AREA_NARROWING_FAN || type == AREA_WIDE_LINE;
}

// One shape (type, size, extra) in its four directions, marked on demand.
class ShapeLookup {
public:
    ShapeLookup(const CObjMap* map, int32_t type, int32_t size, uint8_t extra)
        : map_(map), type_(type), size_(size), extra_(extra)
    {
    }
    // Whether the shape centred on (cx, cy), turned, covers (tx, ty), a
    // cell of the map.
    bool covers(int32_t cx, int32_t cy, int32_t direction, int32_t tx, int32_t ty)
    {
        const int32_t dx = tx - cx, dy = ty - cy;
        if (std::abs(dx) > kSpareReach || std::abs(dy) > kSpareReach) {
            markAreaCells(map_, cx, cy, type_, size_, direction, extra_, full_);
            return full_[battleCell(tx, ty)] != 0;
        }
        if (!marked_[direction]) {
            markAreaCells(nullptr, kMiddle, kMiddle, type_, size_, direction, extra_, shapes_[direction]);
            marked_[direction] = true;
        }
        return shapes_[direction][battleCell(kMiddle + dx, kMiddle + dy)] != 0;
    }

private:
    const CObjMap* map_;
    int32_t type_, size_;
    uint8_t extra_;
    bool marked_[4] = {};
    uint8_t shapes_[4][kBattleCells];
    uint8_t full_[kBattleCells];
};

} // namespace

GridPoint CObjBattle::findCellToHit(int16_t actorIndex, int16_t artNumber, int32_t tx, int32_t ty)
{
    GridPoint result{-1, -1};
    const CBattleRole* actor = roleAt(actorIndex);
    const SkillRecord* art = battleArt(artNumber);
    if (!actor || !art || !onBattleGrid(actor->x, actor->y) || !onBattleGrid(tx, ty) || !containsCell(tx, ty))
        return result;
    const int32_t type = (*art)[SkillField::AreaType];
    const int32_t reach = type == AREA_SELF ? 0 : (*art)[SkillField::MoveDistance] + actor->extraAttackReach;
    if (reach < 0)
        return result;
    ShapeLookup shape(this, type, (*art)[SkillField::AreaSize], uint8_t(actor->extraAttackArea));
    const int32_t ax = actor->x, ay = actor->y;
    int32_t best = kBestDistanceStart;
    for (int32_t cx = std::max(ax - reach, 0); cx <= std::min(ax + reach, kBattleGridSize - 1); ++cx)
        for (int32_t cy = std::max(ay - reach, 0); cy <= std::min(ay + reach, kBattleGridSize - 1); ++cy) {
            const int32_t d = std::abs(cx - ax) + std::abs(cy - ay);
            if (d > reach || (turnedArea(type) && d != 1) || d >= best)
                continue;
            if (shape.covers(cx, cy, directionBetween(ax, ay, cx, cy), tx, ty)) {
                best = d;
                result = {cx, cy};
            }
        }
    return result;
}

int32_t CObjBattle::chooseArtAgainst(attack_info& command, int32_t tx, int32_t ty)
{
    const CBattleRole* actor = roleAt(command.actor);
    const RoleRecord* record = actor ? gameData.role(actor->roleNumber) : nullptr;
    const int32_t slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    if (!record || slots <= 0)
        return 1;
    // Arts of one shape and reach aim at the same cell.
    struct Aim {
        int32_t type, size, reach;
        GridPoint cell;
    };
    Aim aims[kLearnedArtSlots];
    int32_t aimCount = 0;
    int16_t bestArt = 0;
    int32_t bestPower = -1;
    GridPoint bestCell{-1, -1};
    for (int32_t slot = 0; slot < slots; ++slot) {
        const int16_t number = (*record)[RoleField::ArtFirst + slot];
        if ((*record)[RoleField::ArtExperienceFirst + slot] < kTopExperience || number <= 0)
            continue;
        const SkillRecord* art = battleArt(number);
        if (!art || !artHarms(*art) || isSpecialSkill(number))
            continue;
        const int32_t type = (*art)[SkillField::AreaType], size = (*art)[SkillField::AreaSize];
        const int32_t reach = (*art)[SkillField::MoveDistance];
        Aim* known = std::find_if(aims, aims + aimCount, [&](const Aim& a) {
            return a.type == type && a.size == size && (a.reach == reach || type == AREA_SELF);
        });
        if (known == aims + aimCount) {
            *known = {type, size, reach, findCellToHit(command.actor, number, tx, ty)};
            ++aimCount;
        }
        if (known->cell.x < 0)
            continue;
        const int32_t power = getRoleSkillPower(actor->roleNumber, number);
        if (power > bestPower) {
            bestPower = power;
            bestArt = number;
            bestCell = known->cell;
        }
    }
    if (bestPower < 0)
        return 1;
    command.level = kTopLevelIndex;
    command.art = bestArt;
    command.targetX = int16_t(bestCell.x);
    command.targetY = int16_t(bestCell.y);
    return 0;
}

int32_t CObjBattle::distanceToNearest(int16_t actorIndex, int32_t team, int32_t x, int32_t y)
{
    if (x < 0 || y < 0) {
        const CBattleRole* actor = roleAt(actorIndex);
        if (!actor)
            return 0;
        x = actor->x;
        y = actor->y;
    }
    bool found = false;
    int32_t nearest = 0;
    for (const CBattleRole* role : roles) {
        if (!role || role->battleIndex == actorIndex || !role->alive || role->team != team ||
            !onBattleGrid(role->x, role->y))
            continue;
        const int32_t d = std::abs(role->x - x) + std::abs(role->y - y);
        if (!found || d < nearest) {
            nearest = d;
            found = true;
        }
    }
    return nearest;
}
