// Where a computer-led role does what it chose: the cells it can reach this
// turn, and for each the target cells within the action's reach, scored by
// what the action's area would hit; with nothing in reach, the way towards
// the nearest enemy.  Roles never block a path, but nobody stops on a cell
// another living role holds.
#include "battle/ai/battle_ai.h"

#include "base/log.h"
#include "battle/ai/battle_random.h"
#include "battle/field/attack_area.h"
#include "battle/field/obj_battle.h"
#include "battle/rules/art_records.h"
#include "script/velt_variable.h"
#include "world/bindings/script_skills.h"
#include "world/records/game_data.h"
#include "world/records/game_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Marks in a distance grid: a reached cell holds its steps plus one, so the start is 1 and stays
// distinct from 0, not yet visited.
constexpr int32_t kUnvisited = 0;
constexpr int32_t kBarred = -1;
constexpr int32_t kWeakestBase = 30000;
constexpr int32_t kEstimateNoise = 30;
constexpr int32_t kDirections = 4;
// Neighbours in the order up, down, left, right.
constexpr int32_t kStepX[kDirections] = {0, 0, -1, 1};
constexpr int32_t kStepY[kDirections] = {-1, 1, 0, 0};

struct ActionShape {
    int32_t reach = 0, type = AREA_POINT, size = 0;
    uint8_t extra = 0;
};

// The action's reach and area, false (warned) for a command without one.
bool actionShape(const CBattleRole& actor, const attack_info& c, ActionShape& shape)
{
    switch (c.command) {
    case CMD_ATTACK: {
        const SkillRecord* art = battleArt(c.art);
        if (!art || gameData.statusSkillSet.count(c.art) || gameData.lightSkillSet.count(c.art)) {
            shape = {0, AREA_SELF, 0, 0};
            break;
        }
        shape.type = (*art)[SkillField::AreaType];
        shape.reach = (*art)[SkillField::MoveDistance] + actor.extraAttackReach;
        shape.size = shape.type == AREA_POINT ? 0 : (*art)[SkillField::AreaSize];
        shape.extra = isSpecialSkill(c.art) ? 0 : uint8_t(actor.extraAttackArea);
        break;
    }
    case CMD_HEAL:
    case CMD_HEAL_GROUP:
    case CMD_DETOX:
    case CMD_MEDICINE_SELF:
        shape = {0, AREA_SELF, 0, 0};
        break;
    case CMD_POISON:
        shape = {actor.poisonReach, AREA_POINT, 0, 0};
        break;
    case CMD_HIDDEN_WEAPON:
        shape = {actor.hiddenWeaponReach, AREA_POINT, 0, 0};
        break;
    case CMD_REST:
    case CMD_CHARGE:
        shape = {0, AREA_POINT, 0, 0};
        break;
    default:
        logWarning("Warning: unknown attack type in selectAttackPosAI.\n");
        return false;
    }
    // A directed shape takes its direction from the step between standing cell and target, so the
    // target has to be a direct neighbour whatever the art's move distance says.
    if (shape.type == AREA_LINE || shape.type == AREA_WIDE_LINE || shape.type == AREA_WIDENING_FAN ||
        shape.type == AREA_NARROWING_FAN)
        shape.reach = 1;
    if (shape.type == AREA_WHOLE_MAP) {
        shape.reach = 0;
        shape.extra = 0;
    }
    shape.reach = std::max(shape.reach, 0);
    return true;
}

bool turned(int32_t type)
{
    return type == AREA_LINE || type == AREA_WIDE_LINE || type == AREA_WIDENING_FAN || type == AREA_NARROWING_FAN;
}

int32_t remainingSteps(const CBattleRole& role)
{
    return std::max(int32_t(role.totalMoveSteps) - role.stepsWalked, 0);
}

// One position search.
class PositionSearch {
public:
    PositionSearch(CObjBattle& battle, attack_info& command, CBattleRole& actor)
        : battle_(battle), c_(command), actor_(actor), distance_(kBattleCells, kUnvisited)
    {
    }
    int32_t run(int32_t searchMode);

private:
    bool heldByOther(int32_t x, int32_t y) const
    {
        const CBattleRole* role = battle_.livingRoleOn(x, y);
        return role && role != &actor_;
    }
    int32_t otherTeam() const { return actor_.team == 0 ? 1 : 0; }
    void reachableCells();
    // The standing cell that is best by the two distances (first in scan
    // order on a tie); false when there is none.
    bool bestBy(bool fleeing, int32_t& bx, int32_t& by);
    int32_t scoringSearch(int32_t searchMode, const ActionShape& shape);
    int32_t areaScore(int32_t searchMode, const ActionShape& shape, int32_t tx, int32_t ty, int32_t direction);
    int32_t estimatedDamage(int16_t enemy);

    CObjBattle& battle_;
    attack_info& c_;
    CBattleRole& actor_;
    std::vector<int32_t> distance_;
    std::vector<GridPoint> standing_;
    std::vector<int32_t> scores_;
    std::vector<int32_t> damage_;
    std::vector<const CBattleRole*> enemies_; // living, on the grid, rows then columns
    uint8_t mask_[kBattleCells];
};

// Flood fill from the actor's cell into distance_, then a second pass that fills standing_. Other
// roles do not stop the fill. An actor off the grid starts nothing and leaves standing_ empty.
void PositionSearch::reachableCells()
{
    const int32_t steps = remainingSteps(actor_);
    std::deque<int32_t> qx, qy;
    if (onBattleGrid(actor_.x, actor_.y)) {
        distance_[size_t(battleCell(actor_.x, actor_.y))] = 1;
        qx.push_back(actor_.x);
        qy.push_back(actor_.y);
    }
    while (!qx.empty()) {
        const int32_t x = qx.front(), y = qy.front();
        qx.pop_front();
        qy.pop_front();
        int32_t& d = distance_[size_t(battleCell(x, y))];
        // A cell one step too far is queued by its neighbour and barred here. With 3 steps left,
        // cells marked 4 still spread, and the 5 they hand on fails because 5 - 1 > 3.
        if (d == kBarred || d - 1 > steps || !battle_.canWalk(x, y)) {
            d = kBarred;
            continue;
        }
        for (int32_t k = 0; k < kDirections; ++k) {
            const int32_t nx = x + kStepX[k], ny = y + kStepY[k];
            if (!onBattleGrid(nx, ny) || distance_[size_t(battleCell(nx, ny))] != kUnvisited)
                continue;
            if (battle_.canWalk(nx, ny)) {
                distance_[size_t(battleCell(nx, ny))] = d + 1;
                qx.push_back(nx);
                qy.push_back(ny);
            } else {
                distance_[size_t(battleCell(nx, ny))] = kBarred;
            }
        }
    }
    // Occupied cells are barred only now, because barring them during the fill would close the
    // paths that lead through them. The x-then-y scan fixes the order of standing_, which decides
    // ties in the searches below.
    for (int32_t x = 0; x < kBattleGridSize; ++x)
        for (int32_t y = 0; y < kBattleGridSize; ++y) {
            int32_t& d = distance_[size_t(battleCell(x, y))];
            if (d == kUnvisited)
                continue;
            if (d - 1 > steps || heldByOther(x, y) || !battle_.canWalk(x, y))
                d = kBarred;
            if (d >= 1)
                standing_.push_back({x, y});
        }
}

// Leaves bx and by untouched when there is no cell to stand on, so callers preset them with the
// actor's own cell.
bool PositionSearch::bestBy(bool fleeing, int32_t& bx, int32_t& by)
{
    const int32_t own = actor_.team, other = otherTeam();
    bool found = false;
    int32_t bestFirst = 0, bestSecond = 0;
    for (const GridPoint& s : standing_) {
        const int32_t toOther = battle_.distanceToNearest(actor_.battleIndex, other, s.x, s.y);
        const int32_t toOwn = battle_.distanceToNearest(actor_.battleIndex, own, s.x, s.y);
        // Flight: farthest from the enemy, then from its own side.  Support:
        // farthest from its own side, then nearest the enemy.
        const int32_t first = fleeing ? toOther : toOwn;
        const int32_t second = fleeing ? toOwn : -toOther;
        if (!found || first > bestFirst || (first == bestFirst && second > bestSecond)) {
            found = true;
            bestFirst = first;
            bestSecond = second;
            bx = s.x;
            by = s.y;
        }
    }
    return found;
}

// Damage of the pending command against one enemy, kept for the rest of the search; -1 in damage_
// means not yet known. The receiver is set on a copy, so the caller's command keeps its own. A
// table without an entry 0 counts as no damage.
int32_t PositionSearch::estimatedDamage(int16_t enemy)
{
    int32_t& known = damage_[size_t(enemy)];
    if (known < 0) {
        attack_info scratch = c_;
        scratch.receiver = enemy;
        const VELTCollection table = battle_.computeDamageTable(scratch, true);
        const double* value = table.find(0);
        known = value ? int32_t(roundHalfAway(*value)) : 0;
    }
    return known;
}

// Scores the enemies inside the area for one target cell and direction. The cached result also
// fixes the noise of mode 1: a target reached from two standing cells scores the same from both,
// and the distances then decide between them.
int32_t PositionSearch::areaScore(int32_t searchMode, const ActionShape& shape, int32_t tx, int32_t ty,
                                  int32_t direction)
{
    // Four slots per cell, one per direction: cell 10 with direction 3 is slot 43. Shapes without
    // a direction use the first of the four.
    int32_t& cached = scores_[size_t(battleCell(tx, ty) * kDirections + direction)];
    if (cached >= 0)
        return cached;
    markAreaCells(&battle_, tx, ty, shape.type, shape.size, direction, shape.extra, mask_);
    int32_t score = 0;
    bool seen = false;
    int32_t lowest = 0;
    for (const CBattleRole* enemy : enemies_) {
        if (!mask_[battleCell(enemy->x, enemy->y)])
            continue;
        switch (searchMode) {
        case AI_COUNT_ENEMIES:
            ++score;
            break;
        case AI_ESTIMATE_DAMAGE:
            score += estimatedDamage(enemy->battleIndex);
            // Adds 0 to 29 for each enemy hit, so close estimates can fall either way. Each
            // addition uses up a draw, which makes the order of enemies_ part of the outcome.
            score += battleRand() % kEstimateNoise;
            break;
        case AI_WEAKEST_ENEMY: {
            const RoleRecord* record = gameData.role(enemy->roleNumber);
            const int32_t hp = record ? (*record)[RoleField::Life] : 0;
            // Only the lowest life in the area counts, not how many are hit: enemies with 120 and
            // 450 give 30000 - 120 = 29880.
            if (!seen || hp < lowest) {
                seen = true;
                lowest = hp;
                score = kWeakestBase - hp;
            }
            break;
        }
        default: // a probe: one enemy is enough
            return cached = 1;
        }
    }
    return cached = score;
}

// Tries the targets within reach of each standing cell. The probe stops at the first that hits an
// enemy; the other modes go through them all and keep the best.
int32_t PositionSearch::scoringSearch(int32_t searchMode, const ActionShape& shape)
{
    scores_.assign(size_t(kBattleCells * kDirections), -1);
    damage_.assign(battle_.roles.size(), -1);
    for (int32_t y = 0; y < kBattleGridSize; ++y)
        for (int32_t x = 0; x < kBattleGridSize; ++x)
            if (const CBattleRole* role = battle_.livingRoleOn(x, y); role && role->team != actor_.team)
                enemies_.push_back(role);

    bool kept = false;
    int32_t bestScore = 0, bestA = 0, bestB = 0;
    GridPoint bestS{-1, -1}, bestT{-1, -1};
    const int32_t reach = shape.reach;
    for (const GridPoint& s : standing_) {
        const int32_t a = battle_.distanceToNearest(actor_.battleIndex, actor_.team, s.x, s.y);
        const int32_t b = battle_.distanceToNearest(actor_.battleIndex, otherTeam(), s.x, s.y);
        for (int32_t tx = std::max(s.x - reach, 0); tx <= std::min(s.x + reach, kBattleGridSize - 1); ++tx)
            for (int32_t ty = std::max(s.y - reach, 0); ty <= std::min(s.y + reach, kBattleGridSize - 1); ++ty) {
                // Reach is counted in straight steps: at reach 3 a target 2 across and 1 down is
                // in, 2 and 2 is out. A directed shape also leaves out the standing cell itself,
                // which gives no direction.
                const int32_t d = std::abs(tx - s.x) + std::abs(ty - s.y);
                if (d > reach || (turned(shape.type) && d != 1))
                    continue;
                const int32_t direction = turned(shape.type) ? directionBetween(s.x, s.y, tx, ty) : 0;
                const int32_t score = areaScore(searchMode, shape, tx, ty, direction & 3);
                if (searchMode == AI_PROBE) {
                    if (score > 0) {
                        c_.moveX = int16_t(s.x);
                        c_.moveY = int16_t(s.y);
                        c_.targetX = int16_t(tx);
                        c_.targetY = int16_t(ty);
                        return 0;
                    }
                    continue;
                }
                // Equal scores go to the cell farther from the actor's own side, then to the one
                // nearer the enemy; if still equal, the first found stays.
                if (!kept || score > bestScore || (score == bestScore && (a > bestA || (a == bestA && b < bestB)))) {
                    kept = true;
                    bestScore = score;
                    bestA = a;
                    bestB = b;
                    bestS = s;
                    bestT = {tx, ty};
                }
            }
    }
    if (searchMode == AI_ESTIMATE_DAMAGE)
        battle_.clearActionEffects();
    if (!kept)
        return 1;
    // The move is written even when nothing can be hit. If all scores are 0, the tie rule above
    // has picked the cell, and the answer 1 tells the caller that no target was set.
    c_.moveX = int16_t(bestS.x);
    c_.moveY = int16_t(bestS.y);
    if (bestScore < 1)
        return 1;
    c_.targetX = int16_t(bestT.x);
    c_.targetY = int16_t(bestT.y);
    return 0;
}

// Sorts the command into flight, no target, self and scored search, in that order, and the first
// that fits answers. Flight therefore overrides even an attack.
int32_t PositionSearch::run(int32_t searchMode)
{
    ActionShape shape;
    if (!actionShape(actor_, c_, shape))
        return 1;
    reachableCells();
    const int16_t ownX = int16_t(actor_.x), ownY = int16_t(actor_.y);
    const bool writes = searchMode != AI_PROBE;
    // A fleeing role targets the cell it runs to, or -1 for rest and charge. The answer is 0 in
    // every search mode, the probe included.
    if (actor_.aiType == AI_FLEEING) {
        int32_t x = ownX, y = ownY;
        bestBy(true, x, y);
        c_.moveX = int16_t(x);
        c_.moveY = int16_t(y);
        const bool noTarget = c_.command == CMD_REST || c_.command == CMD_CHARGE;
        c_.targetX = noTarget ? -1 : int16_t(x);
        c_.targetY = noTarget ? -1 : int16_t(y);
        return 0;
    }
    // These aim at nothing, so the role uses its move to close in on the enemy. The answer is 1
    // although the move is set, and the target stays as the caller left it.
    if (c_.command == CMD_REST || c_.command == CMD_CHARGE ||
        (c_.command == CMD_ATTACK && gameData.lightSkillSet.count(c_.art))) {
        if (writes) {
            const GridPoint cell = battle_.approachNearestEnemy(actor_.battleIndex);
            c_.moveX = int16_t(cell.x);
            c_.moveY = int16_t(cell.y);
        }
        return 1;
    }
    // The target is the cell the role will stand on, not the one it leaves, so move and target are
    // written together.
    if (c_.command == CMD_HEAL || c_.command == CMD_HEAL_GROUP || c_.command == CMD_DETOX ||
        c_.command == CMD_MEDICINE_SELF || shape.type == AREA_SELF) {
        int32_t x = ownX, y = ownY;
        bestBy(false, x, y);
        c_.moveX = c_.targetX = int16_t(x);
        c_.moveY = c_.targetY = int16_t(y);
        return 0;
    }
    if (standing_.empty()) {
        if (writes) {
            c_.moveX = ownX;
            c_.moveY = ownY;
        }
        return 1;
    }
    return scoringSearch(searchMode, shape);
}

} // namespace

int32_t selectAttackPosAI(CObjBattle& battle, attack_info& command, int32_t searchMode)
{
    CBattleRole* actor = battle.roleAt(command.actor);
    if (!actor)
        return 1;
    auto search = std::make_unique<PositionSearch>(battle, command, *actor);
    return search->run(searchMode);
}

// Finds the nearest enemy by walking distance, then traces the path back towards the actor to a
// cell it can stop on. If no enemy can be walked to, it settles for a cell in range that is close
// to one. It only computes the cell; the role is not moved.
GridPoint CObjBattle::approachNearestEnemy(int16_t actorIndex)
{
    const CBattleRole* actor = roleAt(actorIndex);
    if (!actor || !onBattleGrid(actor->x, actor->y))
        return {actor ? actor->x : -1, actor ? actor->y : -1};
    const GridPoint own{actor->x, actor->y};
    const int32_t steps = remainingSteps(*actor);
    std::vector<int32_t> distance(kBattleCells, kUnvisited);
    auto at = [&](int32_t x, int32_t y) -> int32_t& { return distance[size_t(battleCell(x, y))]; };
    auto heldByOther = [&](int32_t x, int32_t y) {
        const CBattleRole* role = livingRoleOn(x, y);
        return role && role != actor;
    };

    // The fill spreads in rings, so the first enemy taken from the queue is the nearest in steps.
    // It ignores the step limit, since the enemy may be farther than one turn's walk.
    std::deque<int32_t> qx{own.x}, qy{own.y};
    at(own.x, own.y) = 1;
    bool found = false;
    GridPoint enemy{-1, -1};
    while (!qx.empty()) {
        const int32_t x = qx.front(), y = qy.front();
        qx.pop_front();
        qy.pop_front();
        if (const CBattleRole* role = livingRoleOn(x, y); role && role->team != actor->team) {
            found = true;
            enemy = {x, y};
            break;
        }
        for (int32_t k = 0; k < kDirections; ++k) {
            const int32_t nx = x + kStepX[k], ny = y + kStepY[k];
            if (!onBattleGrid(nx, ny) || at(nx, ny) != kUnvisited)
                continue;
            if (canWalk(nx, ny)) {
                at(nx, ny) = at(x, y) + 1;
                qx.push_back(nx);
                qy.push_back(ny);
            } else {
                at(nx, ny) = kBarred;
            }
        }
    }

    if (found) {
        const int32_t g = at(enemy.x, enemy.y);
        const int32_t limit = std::min(steps + 1, g - 1);
        GridPoint current = enemy;
        int32_t d = g;
        while (d > 1) {
            // Tries the directions in random order without repeats, so each of several equally
            // short paths can come up. Each try costs a draw: a pick of 1 from {0, 1, 2, 3} takes
            // direction 1 and closes the gap to {0, 2, 3}.
            int32_t left[kDirections] = {0, 1, 2, 3};
            int32_t count = kDirections;
            bool stepped = false;
            while (count > 0 && !stepped) {
                const int32_t pick = battleRand() % count;
                const int32_t k = left[pick];
                std::copy(left + pick + 1, left + count, left + pick);
                --count;
                const int32_t nx = current.x + kStepX[k], ny = current.y + kStepY[k];
                if (onBattleGrid(nx, ny) && at(nx, ny) == d - 1) {
                    current = {nx, ny};
                    --d;
                    stepped = true;
                }
            }
            if (!stepped)
                break;
            // The walk back ends on the actor's own cell (mark 1) or on a free cell strictly below
            // the limit. With g 6 and 3 steps left the limit is 4, and a free cell marked 3 is the
            // first that passes.
            if (d <= limit && (d == 1 || (d < limit && !heldByOther(current.x, current.y))))
                break;
        }
        return heldByOther(current.x, current.y) ? own : current;
    }

    std::vector<GridPoint> nearest;
    int32_t best = 0;
    // No enemy was met, so the fill has covered all the ground that can be walked to. As no path
    // leads to an enemy, closeness is measured with distanceToNearest instead of the marks.
    for (int32_t x = 0; x < kBattleGridSize; ++x)
        for (int32_t y = 0; y < kBattleGridSize; ++y) {
            const int32_t d = at(x, y);
            if (d < 1 || d - 1 > steps || !canWalk(x, y) || heldByOther(x, y))
                continue;
            const int32_t toEnemy = distanceToNearest(actorIndex, actor->team == 0 ? 1 : 0, x, y);
            if (nearest.empty() || toEnemy < best) {
                nearest.clear();
                best = toEnemy;
            }
            if (toEnemy == best)
                nearest.push_back({x, y});
        }
    if (nearest.empty())
        return own;
    // Draws even when a single cell is left.
    return nearest[size_t(battleRand()) % nearest.size()];
}
