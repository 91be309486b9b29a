// Replay records for the tests: one with something in every container, made
// in memory without a battle.
#pragma once

#include "battle/replays/replay_info.h"

#include <algorithm>
#include <memory>
#include <string>

// The first offset where two byte strings differ, for a failing round trip.
inline size_t firstDifferingOffset(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// The game's record tables as bytes (compared whole: a refused or checked
// record changes none of them).
inline std::string recordTables()
{
    return std::string(reinterpret_cast<const char*>(gameData.recordBlock), gameData.recordBlockSize);
}

// Takes every participant out of the record (a battle the check refuses).
inline void clearParticipants(CReplayInfo& r)
{
    r.participantRoles.clear();
    r.participantTeams.clear();
    r.participantNpc.clear();
    r.participantX.clear();
    r.participantY.clear();
    r.participantRecords.clear();
    r.roleCount = 0;
}

// A record of two participants (roles 3 and 7), won in 4 rounds of the
// turn-based mode, that parses as it is.  With tables, every table member
// holds entries; `actions` turns alternate round markers and turns with
// commands, base states and lists (new buffs included).
inline std::unique_ptr<CReplayInfo> sampleReplay(bool tables, int actions)
{
    auto replay = std::make_unique<CReplayInfo>();
    CReplayInfo& r = *replay;
    r.version = "V3.30";
    r.build = "Build20121125";
    r.tablesIncluded = tables ? 1 : 0;
    r.recordedAt = 1700000000;
    r.battleMode = 1;
    r.playthrough = 2;
    r.difficulty = 3;
    r.knowledgeCap = 230;
    r.playthroughBonus = 30;
    r.battleNumber = 1;
    r.battleMap = 1;
    r.adjustNpc = 1;
    r.roleCount = 2;
    r.rounds = 4;
    r.result = 1;
    for (int slot = 0; slot < kBagSlots; ++slot)
        r.bag[slot] = slot < 3 ? BagSlot{int16_t(10 + slot), int16_t(slot + 1)} : BagSlot{-1, 0};
    r.craftedItem = 15;
    r.craftedArmourInternalArt = 16;
    r.craftedArmourLightArt = 17;
    for (int f = 0; f < BattleRecord::kFieldCount; ++f)
        r.battleRecord[f] = int16_t(f % 40 - 1);
    r.itemsObtained = {4, 10, 11};
    r.team = {0, 3};
    r.participantRoles = {3, 7};
    r.participantTeams = {0, 1};
    r.participantNpc = {0, 1};
    r.participantX = {10, 20};
    r.participantY = {11, 21};
    r.participantRecords.resize(2);
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < RoleRecord::kFieldCount; ++f)
            r.participantRecords[size_t(k)][f] = int16_t(k * 300 + f); // items and arts of the tables
    // Without strike frames: a role with them needs its action set in the
    // data folder (the checks of the frames have cases of their own).
    for (RoleRecord& record : r.participantRecords)
        std::fill_n(&record[RoleField::ActionFramesFirst], 5, int16_t(0));
    if (tables) {
        uint8_t* lists = reinterpret_cast<uint8_t*>(&r.listTables);
        for (size_t i = 0; i < sizeof r.listTables; ++i)
            lists[i] = uint8_t(i * 7);
        r.listTables.suitCount = 12;
        ItemRecord item{};
        item[0] = 55;
        r.itemRecords[10] = item;
        r.itemRecords[4] = item;
        SkillRecord art{};
        art[1] = 66;
        r.artRecords[16] = art;
        r.spareTexts1[2] = "spare";
        r.internalArts[16] = 3;
        r.internalArts[2] = 1;
        r.lightArts[17] = 2;
        r.stateArts[21] = 21;
        r.teamStateArts[0.5] = -4;
        r.stateSkillTable[21] = StateSkillEntry{21, 100, 7, -8};
    }
    for (int a = 0; a < actions; ++a) {
        ReplayAction action(a % 2 ? int16_t(a % 3 == 0) : int16_t(-1), int16_t(a / 2 + 1), uint8_t(a % 3 == 2));
        if (a % 2) {
            for (int k = 0; k < 3; ++k) {
                attack_info command(int16_t(a % 2));
                command.command = CMD_ATTACK;
                command.art = int16_t(16 + k);
                command.receiver = 1;
                command.targetX = 20;
                command.targetY = 21;
                command.hits = uint8_t(k);
                action.attacks.push_back(command);
            }
        }
        RoleActionEffect effect;
        effect.init(0);
        effect.hpChange = int16_t(-10 * (a + 1));
        action.baseStates.push_back(effect);
        if (a % 2) {
            action.damageLists.resize(2);
            effect.init(1);
            effect.poisonChange = 5;
            effect.newBuffs[3] = 2;
            effect.newBuffs[900] = 1.5;
            action.damageLists[1].push_back(effect);
        }
        r.actions.push_back(std::move(action));
    }
    r.loaded = true;
    return replay;
}
