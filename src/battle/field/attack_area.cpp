#include "battle/field/attack_area.h"

#include "base/zyr_exception.h"
#include "battle/field/obj_battle.h"
#include "world/bindings/script_skills.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Cells are marked here, then the whole mask is copied out.
uint8_t scratch[kBattleCells];

// The marked region: the map's cells that lie on the grid.
struct Bounds {
    int32_t width;
    int32_t height;
};

// Marks cells relative to the centre, skipping those outside the bounds.
class AreaPainter {
public:
    AreaPainter(int32_t x, int32_t y, Bounds bounds) : cx_(x), cy_(y), bounds_(bounds) {}

    void mark(int64_t dx, int64_t dy)
    {
        const int64_t x = cx_ + dx, y = cy_ + dy;
        if (x >= 0 && x < bounds_.width && y >= 0 && y < bounds_.height)
            scratch[battleCell(int32_t(x), int32_t(y))] = 1;
    }
    // Offsets -reach..reach of one axis that keep the cell inside the bounds
    // (an empty range for a negative reach).
    int64_t lowX(int64_t reach) const { return std::max<int64_t>(-reach, -cx_); }
    int64_t highX(int64_t reach) const { return std::min<int64_t>(reach, bounds_.width - 1 - cx_); }
    int64_t lowY(int64_t reach) const { return std::max<int64_t>(-reach, -cy_); }
    int64_t highY(int64_t reach) const { return std::min<int64_t>(reach, bounds_.height - 1 - cy_); }
    // A row dy of offsets |dx| <= reach, set in one stroke.
    void row(int64_t dy, int64_t reach)
    {
        const int64_t y = cy_ + dy, first = cx_ + lowX(reach), last = cx_ + highX(reach);
        if (y < 0 || y >= bounds_.height || first > last)
            return;
        std::memset(scratch + battleCell(int32_t(first), int32_t(y)), 1, size_t(last - first + 1));
    }
    // A column dx of offsets |dy| <= reach.
    void column(int64_t dx, int64_t reach)
    {
        for (int64_t dy = lowY(reach); dy <= highY(reach); ++dy)
            mark(dx, dy);
    }
    // A ray from the centre by steps (a, b), 1 <= i <= reach; it ends where it
    // leaves the bounds, since it never comes back.
    void ray(int64_t a, int64_t b, int64_t reach)
    {
        const int64_t limit = std::min<int64_t>(reach, kBattleGridSize);
        for (int64_t i = 1; i <= limit; ++i)
            mark(i * a, i * b);
    }
    // Rows 0 <= i < length along the direction (ux, uy), each with the cross
    // offsets low(i)..high(i) along (vx, vy).  A row beyond the bounds ends it.
    template <class Low, class High>
    void band(int32_t direction, int64_t length, Low low, High high)
    {
        static const int kStep[4][2] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};
        const int64_t ux = kStep[direction][0], uy = kStep[direction][1];
        const int64_t vx = uy == 0 ? 0 : 1, vy = uy == 0 ? 1 : 0;
        const int64_t limit = std::min<int64_t>(length, kBattleGridSize);
        for (int64_t i = 0; i < limit; ++i) {
            const int64_t first = std::max<int64_t>(low(i), -kBattleGridSize);
            const int64_t last = std::min<int64_t>(high(i), kBattleGridSize);
            for (int64_t c = first; c <= last; ++c)
                mark(i * ux + c * vx, i * uy + c * vy);
        }
    }

private:
    int64_t cx_;
    int64_t cy_;
    Bounds bounds_;
};

Bounds boundsOf(const CObjMap* map)
{
    if (!map)
        return {kBattleGridSize, kBattleGridSize};
    return {std::min(map->mapWidth, kBattleGridSize), std::min(map->mapHeight, kBattleGridSize)};
}

bool turned(int32_t type)
{
    return type == AREA_LINE || type == AREA_WIDENING_FAN || type == AREA_NARROWING_FAN || type == AREA_WIDE_LINE;
}

// Shapes that would degenerate at size 0.
bool needsSize(int32_t type)
{
    switch (type) {
    case AREA_CROSS:
    case AREA_SQUARE:
    case AREA_DIAMOND:
    case AREA_GRID:
    case AREA_DOUBLE_BARS:
    case AREA_STAR:
    case AREA_WIDENING_FAN:
    case AREA_PINWHEEL:
    case AREA_DISC:
        return true;
    default:
        return false;
    }
}

void markCross(AreaPainter& area, int64_t reach)
{
    area.ray(1, 0, reach);
    area.ray(-1, 0, reach);
    area.ray(0, 1, reach);
    area.ray(0, -1, reach);
}

void markShape(AreaPainter& area, Bounds bounds, int32_t type, int64_t s, int32_t direction, int64_t extra)
{
    switch (type) {
    case AREA_POINT:
        markCross(area, extra);
        break;
    case AREA_LINE:
        area.band(direction, s, [](int64_t) { return 0; }, [](int64_t) { return 0; });
        break;
    case AREA_CROSS:
        markCross(area, s);
        break;
    case AREA_SQUARE:
        for (int64_t dy = area.lowY(s); dy <= area.highY(s); ++dy)
            area.row(dy, s);
        break;
    case AREA_DIAMOND:
        for (int64_t dy = area.lowY(s); dy <= area.highY(s); ++dy)
            area.row(dy, s - std::abs(dy));
        break;
    case AREA_WHOLE_MAP:
        if (bounds.width == kBattleGridSize)
            std::memset(scratch, 1, size_t(kBattleGridSize) * size_t(bounds.height));
        else
            for (int32_t y = 0; y < bounds.height; ++y)
                std::memset(scratch + battleCell(0, y), 1, size_t(bounds.width));
        break;
    case AREA_GRID:
        for (int64_t dy : {-s, int64_t(0), s})
            area.row(dy, s);
        for (int64_t dx : {-s, int64_t(0), s})
            area.column(dx, s);
        break;
    case AREA_DOUBLE_BARS:
        area.row(-1, s);
        area.row(1, s);
        area.column(-1, s);
        area.column(1, s);
        break;
    case AREA_STAR:
        for (int a = -1; a <= 1; ++a)
            for (int b = -1; b <= 1; ++b)
                if (a != 0 || b != 0)
                    area.ray(a, b, s);
        break;
    case AREA_WIDENING_FAN:
        area.band(direction, s, [](int64_t i) { return -i; }, [](int64_t i) { return i; });
        break;
    case AREA_NARROWING_FAN:
        area.band(direction, s, [s](int64_t i) { return -(s - 1 - i); }, [s](int64_t i) { return s - 1 - i; });
        break;
    case AREA_PINWHEEL: {
        markCross(area, s);
        // The hooks at the arms' ends: the upper arm turns left, the right arm
        // up, the lower arm right, the left arm down.
        const int64_t limit = std::min<int64_t>(s, kBattleGridSize);
        for (int64_t k = 0; k <= limit; ++k) {
            area.mark(-k, -s);
            area.mark(s, -k);
            area.mark(k, s);
            area.mark(-s, k);
        }
        break;
    }
    case AREA_WIDE_LINE:
        area.band(direction, s, [](int64_t) { return -1; }, [](int64_t) { return 1; });
        break;
    case AREA_DISC:
        // Each row: the widest dx with dx^2 + dy^2 <= s^2.
        for (int64_t dy = area.lowY(std::abs(s)); dy <= area.highY(std::abs(s)); ++dy) {
            const int64_t room = s * s - dy * dy;
            int64_t half = int64_t(std::sqrt(double(room)));
            while (half * half > room)
                --half;
            while ((half + 1) * (half + 1) <= room)
                ++half;
            area.row(dy, half);
        }
        break;
    case AREA_WIDE_CROSS:
        for (int64_t dy = -1; dy <= 1; ++dy)
            area.row(dy, s);
        for (int64_t dx = -1; dx <= 1; ++dx)
            area.column(dx, s);
        break;
    default: // the self and the unknown types: the centre alone
        break;
    }
}

uint8_t* runningAreaMask()
{
    return currentBattle ? currentBattle->areaMask : nullptr;
}

} // namespace

void clearAreaMask(uint8_t* mask)
{
    if (!mask)
        mask = runningAreaMask();
    if (mask)
        std::memset(mask, 0, kBattleCells);
}

void markAreaCells(const CObjMap* map, int32_t x, int32_t y, int32_t areaType, int32_t size, int32_t direction,
                   uint8_t extra, uint8_t* out)
{
    if (!out)
        out = runningAreaMask();
    if (!out)
        return;
    std::memset(scratch, 0, sizeof scratch);
    const Bounds bounds = boundsOf(map);
    AreaPainter area(x, y, bounds);
    area.mark(0, 0);

    int32_t type = areaType;
    int32_t wider = extra;
    if (wider > 0 && type == AREA_LINE) {
        type = AREA_WIDE_LINE;
        --wider;
    } else if (wider > 0 && type == AREA_CROSS) {
        type = AREA_WIDE_CROSS;
        --wider;
    }
    const int64_t s = int64_t(size) + wider;
    const bool directionless = direction < 0 || direction > 3;
    if (!(s == 0 && needsSize(type)) && !(turned(type) && directionless))
        markShape(area, bounds, type, s, direction, wider);
    std::memcpy(out, scratch, sizeof scratch);
}

// ---------------------------------------------------------------------------
// The areas of the battle's actions

void CObjBattle::computeAttackArea(int32_t actor, int32_t x, int32_t y, int32_t areaType, int32_t size,
                                   uint8_t extra, uint8_t* out)
{
    int32_t direction = -1;
    if (const CBattleRole* role = roleAt(actor))
        if (role->x != x || role->y != y)
            direction = role->directionTo(x, y);
    markAreaCells(this, x, y, areaType, size, direction, extra, out ? out : areaMask);
}

void CObjBattle::computeCommandArea(const attack_info& command, uint8_t* out)
{
    int32_t type = AREA_POINT, size = 0;
    uint8_t extra = 0;
    switch (command.command) {
    case CMD_ATTACK:
        // Below the top level an art reaches the target cell alone.
        if (const SkillRecord* art = command.level >= 9 ? gameData.skill(command.art) : nullptr) {
            type = (*art)[SkillField::AreaType];
            size = (*art)[SkillField::AreaSize];
            extra = isSpecialSkill(command.art) ? 0 : command.extraArea;
        } else {
            type = AREA_SELF;
        }
        break;
    case CMD_HEAL:
    case CMD_POISON:
    case CMD_DETOX:
    case CMD_HIDDEN_WEAPON:
        break;
    case CMD_HEAL_GROUP:
        type = AREA_DIAMOND;
        size = 3;
        break;
    default:
        throw ZYR_Exception(ERR_INTERNAL, "错误：未知的攻击类型%d", int(command.command));
    }
    computeAttackArea(command.actor, command.targetX, command.targetY, type, size, extra, out);
}
