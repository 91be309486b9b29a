// The computer's small world: the commands' field (roles placed by hand on
// open grass), the AI's draws fed by the test (every draw not fed is 99: no
// percentage test below 100 passes, and a pick among n takes 99 % n), and
// helpers that give roles arts, items and modes.
#pragma once

#include "battle/battle_seams.h"
#include "battle/ai/battle_ai.h"
#include "battle/ai/battle_random.h"
#include "battle/commands/command_fixture.h"
#include "battle/field/attack_area.h"
#include "support/log_guard.h"

#include <deque>
#include <initializer_list>

class AiGame : public CommandGame {
protected:
    void SetUp() override
    {
        CommandGame::SetUp();
        if (gameData.maxArtsPerRole <= 0)
            gameData.maxArtsPerRole = 10;
        battleRandomSource = [this] {
            ++drawsTaken;
            if (draws.empty())
                return otherwise;
            const int32_t value = draws.front();
            draws.pop_front();
            return value;
        };
    }
    void TearDown() override
    {
        battleRandomSource = nullptr;
        gameData.lightSkillSet.clear();
        gameData.statusSkillSet.clear();
        gameData.commonDefenceSkillSet.clear();
        CommandGame::TearDown();
    }

    // The next draws, in order.
    void feed(std::initializer_list<int32_t> values) { draws.insert(draws.end(), values); }

    // A computer-led role of the side on the cell (NPC, mode 2 unless given).
    int16_t npc(int n, int team, int x, int y, int mode = AI_BALANCED, int hp = 100, int mp = 50)
    {
        const int16_t index = put(n, team, x, y, hp, mp);
        at(index).isNpc = 1;
        at(index).aiType = uint8_t(mode);
        return index;
    }
    // A damaging art of a kind: area type 0, reach, power, fully trained.
    static void damagingArt(int n, int kind, int reach, int power, int areaType = 0, int size = 0)
    {
        art(n)[SkillField::Kind] = int16_t(kind);
        art(n)[SkillField::DamageKind] = 0;
        art(n)[SkillField::AreaType] = int16_t(areaType);
        art(n)[SkillField::AreaSize] = int16_t(size);
        art(n)[SkillField::MoveDistance] = int16_t(reach);
        art(n)[SkillField::Power] = int16_t(power);
    }
    // Role n knows the arts in its first slots, fully trained.
    static void knows(int n, std::initializer_list<int> arts)
    {
        int slot = 0;
        for (int a : arts)
            learn(n, slot++, a, 900);
    }
    // A medicine item with its HP, MP and stamina gains.
    static void medicine(int n, int hp, int mp, int stamina)
    {
        item(n)[ItemField::Kind] = ItemKind::Medicine;
        item(n)[ItemField::AddLife] = int16_t(hp);
        item(n)[ItemField::AddForce] = int16_t(mp);
        item(n)[ItemField::AddStamina] = int16_t(stamina);
    }
    // The decision for the role.
    attack_info decide(int16_t actor)
    {
        attack_info c(actor);
        c.extraArea = uint8_t(at(actor).extraAttackArea);
        selecteSkillAI(field(), c);
        return c;
    }

    std::deque<int32_t> draws;
    int32_t otherwise = 99;
    int32_t drawsTaken = 0;
};
