// The commands' small world: a battle field of roles placed by hand, the
// scripts they call (each writes what a case needs; the rest do nothing), a
// replay recording the battle (its current action a round marker), and
// helpers that build commands and read the trace.
#pragma once

#include "battle/battle_fixture.h"
#include "battle/replays/replay_info.h"

#include <cstring>
#include <string>
#include <vector>

// The records of the battle's current action, as its replay keeps them.
class ActionRecords {
public:
    std::vector<attack_info>& records() const { return replay->actions.back().attacks; }

    // The records' commands and flags in short: "1 a0 c2 h1" (command, actor,
    // counter, hitIndex; "s" for a single hit).
    std::vector<std::string> summary() const
    {
        std::vector<std::string> lines;
        for (const attack_info& r : records()) {
            std::string line = std::to_string(r.command) + " a" + std::to_string(r.actor);
            if (r.singleHit)
                line += " s";
            if (r.counter)
                line += " c" + std::to_string(r.counter);
            if (r.singleHit)
                line += " h" + std::to_string(r.hitIndex);
            lines.push_back(line);
        }
        return lines;
    }

    CReplayInfo* replay = nullptr;
};

class CommandGame : public BattleGame {
protected:
    void SetUp() override
    {
        BattleGame::SetUp();
        freshField();
    }
    // A new field of battle 0 without roles, recording into a new record.
    CObjBattle& freshField()
    {
        CObjBattle& f = makeField();
        f.bindBattleVariables();
        f.replay = new CReplayInfo();
        f.replay->newAction(-1);
        recording.replay = f.replay;
        trace.clear();
        return f;
    }

    // Role n on the cell, of team 0 (the player's) or 1, with HP and MP.
    int16_t put(int n, int team, int x, int y, int hp = 100, int mp = 50)
    {
        fighter(n, hp, mp);
        return field().addRole(int16_t(n), team != 0, x, y, team != 0, false);
    }
    CBattleRole& at(int16_t index) { return *field().roles[size_t(index)]; }
    RoleRecord& recordOf(int16_t index) { return role(at(index).roleNumber); }
    int hp(int16_t index) { return recordOf(index)[RoleField::Life]; }

    // An attack of the actor with the art on a cell.
    static attack_info attack(int16_t actor, int16_t art, int x, int y)
    {
        attack_info c(actor);
        c.command = CMD_ATTACK;
        c.art = art;
        c.level = 9;
        c.targetX = int16_t(x);
        c.targetY = int16_t(y);
        return c;
    }
    // An art of damage kind 0 hitting one cell (area type 0, size 0) with
    // reach 3 at the top level.
    static void strikingArt(int n, int kind = ArtKind::Fist)
    {
        art(n)[SkillField::Kind] = int16_t(kind);
        art(n)[SkillField::DamageKind] = 0;
        art(n)[SkillField::AreaType] = 0;
        art(n)[SkillField::AreaSize] = 0;
        art(n)[SkillField::MoveDistance] = 3;
        art(n)[SkillField::Power] = 100;
    }
    // Dispatches a copy of the command.
    static void dispatch(attack_info command) { battleRoleAIControl(command); }

    // The damage script: each receiver loses `damage` HP; the answer table
    // (keys 0-3) as given, e.g. "{0: 1}".
    void damageScript(int damage, const std::string& answer = "{0: 0}")
    {
        script("计算攻击伤害", "#伤 <-- ?S角色受伤资料($参数2)\n$伤.生命变化 <-- $伤.生命变化 - " +
                                   std::to_string(damage) + "\n&结果 <-- " + answer + "\n");
    }
    // The script names the trace saw called, in order.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> names;
        for (const std::string& line : traced("call ")) {
            const size_t end = line.find(' ', 5);
            names.push_back(line.substr(5, end == std::string::npos ? std::string::npos : end - 5));
        }
        return names;
    }
    // The trace lines of calls of one script.
    std::vector<std::string> callsOf(const std::string& name) const { return traced("call " + name); }

    ActionRecords recording;
};
