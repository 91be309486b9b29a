// The commands the battle runners (and the battle benchmark) give a battle
// in place of the command menu and the computer: the lines of a commands
// file, and after them (or without one) the step: the actor steps one free
// cell towards the nearest living enemy, then the command "apply the
// effects" (0), which with nothing pending does nothing (the walk goes into
// the battle's record as a walk of its own, command 0 not walking in
// playback, so that its replay plays back the steps).  Nobody strikes, so
// such a battle runs to its round limit unless its scripts end it.  With
// striking on, a role that stands next to a living enemy strikes it instead
// with its first learned art at that art's level (the lowest battle index
// among the enemies around).
//
// A commands file holds one action per line, used in order whoever acts:
//
//   CODE [move X Y] [target X Y] [art A] [item I] [level L] [receiver R]
//
// CODE is the command's number (0 effects, 1 attack, 9 rest, 11 wait ...);
// with `move` the actor walks there first.  Empty lines and lines starting
// with '#' are skipped.  With the computer on, the battle's AI plays every
// role once the lines are used up.
#pragma once

#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"
#include "battle/battle_seams.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace battle_commands {

// One line of a commands file.
struct Line {
    int16_t code = CMD_APPLY_EFFECTS;
    int16_t moveX = -1, moveY = -1;
    int16_t targetX = -1, targetY = -1;
    int16_t art = -1, item = -1, level = 0, receiver = -1;
};

// The line's action; nullopt (with the reason) for a line that is not one.
inline std::optional<Line> parseLine(const std::string& text, std::string& error)
{
    std::istringstream words(text);
    Line line;
    int code = 0;
    if (!(words >> code)) {
        error = "no command number";
        return std::nullopt;
    }
    line.code = int16_t(code);
    for (std::string key; words >> key;) {
        int a = 0, b = 0;
        if ((key == "move" || key == "target") && (words >> a >> b)) {
            (key == "move" ? line.moveX : line.targetX) = int16_t(a);
            (key == "move" ? line.moveY : line.targetY) = int16_t(b);
        } else if ((key == "art" || key == "item" || key == "level" || key == "receiver") && (words >> a)) {
            (key == "art" ? line.art : key == "item" ? line.item : key == "level" ? line.level : line.receiver) =
                int16_t(a);
        } else {
            error = "unknown word " + key;
            return std::nullopt;
        }
    }
    return line;
}

// The actions of a commands file; false (with the line number and reason)
// when it cannot be read.
inline bool readFile(const std::string& path, std::deque<Line>& lines, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        if (text.find_first_not_of(" \t\r") == std::string::npos || text[text.find_first_not_of(" \t")] == '#')
            continue;
        std::string reason;
        std::optional<Line> line = parseLine(text, reason);
        if (!line) {
            error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        lines.push_back(*line);
    }
    return true;
}

// Plays one line for the actor.
inline void play(CObjBattle& field, int16_t actor, const Line& line)
{
    if (line.moveX >= 0 && line.moveY >= 0)
        field.walkRoleTo(actor, line.moveX, line.moveY);
    if (currentBattle != &field)
        return;
    attack_info command(actor);
    command.command = line.code;
    command.targetX = line.targetX;
    command.targetY = line.targetY;
    command.art = line.art;
    command.item = line.item;
    command.level = line.level;
    command.receiver = line.receiver;
    battleRoleAIControl(command);
}

// The step: one free cell towards the nearest living enemy (directions up,
// right, left, down on ties), then command 0.
inline void step(CObjBattle& field, int16_t actor)
{
    const CBattleRole& role = *field.roleAt(actor);
    const auto nearestEnemy = [&](int32_t x, int32_t y) {
        int32_t best = -1;
        for (const CBattleRole* other : field.roles)
            if (other->alive && other->team != role.team && onBattleGrid(other->x, other->y)) {
                const int32_t d = std::abs(other->x - x) + std::abs(other->y - y);
                best = best < 0 ? d : std::min(best, d);
            }
        return best;
    };
    static const int32_t dx[4] = {0, 1, -1, 0};
    static const int32_t dy[4] = {-1, 0, 0, 1};
    int32_t bestCell = -1, bestDistance = 0;
    for (int d = 0; d < 4; ++d) {
        const int32_t x = role.x + dx[d], y = role.y + dy[d];
        if (!field.canWalk(x, y) || field.livingRoleOn(x, y))
            continue;
        const int32_t distance = nearestEnemy(x, y);
        if (bestCell < 0 || distance < bestDistance) {
            bestCell = d;
            bestDistance = distance;
        }
    }
    if (bestCell >= 0)
        field.walkRoleTo(actor, role.x + dx[bestCell], role.y + dy[bestCell]);
    if (currentBattle != &field)
        return;
    attack_info rest(actor);
    rest.command = CMD_APPLY_EFFECTS;
    battleRoleAIControl(rest);
}

// Striking: the first learned art on a living enemy next to the actor;
// false when there is none (or no art).
inline bool strike(CObjBattle& field, int16_t actor)
{
    const CBattleRole& role = *field.roleAt(actor);
    const RoleRecord* record = gameData.role(role.roleNumber);
    if (!record || (*record)[RoleField::ArtFirst] <= 0)
        return false;
    for (const CBattleRole* other : field.roles) {
        if (!other->alive || other->team == role.team || std::abs(other->x - role.x) + std::abs(other->y - role.y) != 1)
            continue;
        attack_info command(actor);
        command.command = CMD_ATTACK;
        command.art = (*record)[RoleField::ArtFirst];
        command.level = int16_t(artLevel((*record)[RoleField::ArtExperienceFirst]) - 1);
        command.targetX = int16_t(other->x);
        command.targetY = int16_t(other->y);
        battleRoleAIControl(command);
        return true;
    }
    return false;
}

// The command source of the runners: the lines first, then the step (or a
// strike, when striking), or with the computer on every role computer-led
// (the party in the battle's automatic mode 2 unless it has one).
inline BattleCommandSource source(std::deque<Line> lines, bool striking = false, bool computer = false)
{
    return [lines = std::move(lines), striking, computer](CObjBattle& field, int16_t actor) mutable {
        if (lines.empty() && computer) {
            if (field.autoBattleAi == 0)
                field.autoBattleAi = 2;
            return false;
        }
        if (lines.empty()) {
            if (!striking || !strike(field, actor))
                step(field, actor);
        } else {
            const Line line = lines.front();
            lines.pop_front();
            play(field, actor, line);
        }
        return true;
    };
}

} // namespace battle_commands
