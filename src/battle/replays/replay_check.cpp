/*
 * Checks a recorded battle against the loaded game tables, so that a number from the file can be
 * refused before a playback uses it as an index. The header check covers battle, map,
 * participants, bag, crafted items and party; the full check runs it first and then walks the
 * turns, handing each command and effect snapshot to a small helper. The checks stop at the first
 * misfit, whose text travels back through `fault` while false passes up the calls. The record is
 * taken as const, and the tables are only consulted, through the global gameData.
 */
#include "battle/replays/replay_check.h"

#include "battle/field/obj_battle.h"
#include "battle/replays/replay_info.h"
#include "files/record_references.h"
#include "world/records/game_data.h"
#include "world/records/strike_frames.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace {

// A number of a table, or a "none" (0 and -1) where the record has none.
bool inTableOrNone(int32_t value, uint32_t count)
{
    // The sign is tested before the cast, since a negative value turned unsigned would become a
    // huge number. With a count of 100, 99 passes while 100 and -2 fail; 0 and -1 pass even for an
    // empty table.
    return value == 0 || value == -1 || (value > 0 && uint32_t(value) < count);
}

// The attribute lets the compiler check the arguments against the format: parameter 2 is the
// format, and the values start at parameter 3.
bool fail(std::string& fault, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns false in every case, so a check can set the text and leave in one statement: return
// fail(...).
bool fail(std::string& fault, const char* format, ...)
{
    // A message longer than 199 characters is cut, not overrun: vsnprintf keeps within the buffer
    // and ends the text with a zero.
    char text[200];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    fault = text;
    return false;
}

// `action` and `k` serve the messages alone; they are the positions of the turn and of the command
// within it.
bool commandFits(const attack_info& command, int action, int k, std::string& fault)
{
    // What a live battle records: command 0 of anybody (-1 or a role), a
    // command with an executor of a role, no command only as a walk of a role.
    if (command.command < CMD_NONE || command.command > CMD_CHANGE_LIGHT_ART)
        return fail(fault, "action %d, command %d has the code %d, which no command has", action, k, command.command);
    // An actor of -1 passes only with CMD_APPLY_EFFECTS; anything below -1 fails for every
    // command.
    if (command.actor < -1 || (command.command != CMD_APPLY_EFFECTS && command.actor < 0))
        return fail(fault, "action %d, command %d is given by battle role %d, which no battle has", action, k,
                    command.actor);
    if (command.command == CMD_NONE && !onBattleGrid(command.moveX, command.moveY))
        return fail(fault, "action %d, command %d has no code and no cell to walk to", action, k);
    // Only the upper bound is tested here, so a command that has a code may carry negative move
    // cells, for instance when it moves nobody.
    if (command.moveX >= kBattleGridSize || command.moveY >= kBattleGridSize)
        return fail(fault, "action %d, command %d moves to a cell beyond 63", action, k);
    // Only -1 means no art here. Number 0 is looked up like the others, unlike the stolen art of a
    // snapshot, where 0 also counts as none.
    if (command.art != -1 && !gameData.skill(command.art))
        return fail(fault, "action %d, command %d names art %d outside the art table", action, k, command.art);
    if (command.item != -1 && !gameData.item(command.item))
        return fail(fault, "action %d, command %d names item %d outside the item table", action, k, command.item);
    return true;
}

// The table numbers are checked for separators too, but those pass easily: what matters for battle
// index -1 is that the snapshot is empty.
bool snapshotFits(const RoleActionEffect& effect, int action, std::string& fault)
{
    // One buff of each state and art at most.
    if (effect.newBuffs.size() > size_t(kBuffStates) + gameData.skillCount)
        return fail(fault, "action %d holds an effect of %d new buffs, more than the %d states and %u arts", action,
                    int(effect.newBuffs.size()), kBuffStates, gameData.skillCount);
    if (effect.battleIndex < -1)
        return fail(fault, "action %d holds a snapshot of battle index %d, which no battle has", action,
                    effect.battleIndex);
    if (effect.battleIndex == -1 && !effect.isEmpty())
        return fail(fault, "action %d holds a snapshot of battle index -1 with content", action);
    if (!inTableOrNone(effect.stolenArt, gameData.skillCount))
        return fail(fault, "action %d steals art %d outside the art table", action, effect.stolenArt);
    if (!inTableOrNone(effect.stolenTalent, gameData.skillCount))
        return fail(fault, "action %d steals talent %d outside the art table", action, effect.stolenTalent);
    if (!inTableOrNone(effect.stolenItem, gameData.itemCount))
        return fail(fault, "action %d steals item %d outside the item table", action, effect.stolenItem);
    if (!inTableOrNone(effect.transformedInto, gameData.roleCount))
        return fail(fault, "action %d turns a role into role %d outside the role table", action,
                    effect.transformedInto);
    return true;
}

// An empty list fits. The first snapshot that fails ends the walk, so its message is not
// overwritten by a later one.
bool listFits(const ReplayAction::EffectList& list, int action, std::string& fault)
{
    for (const RoleActionEffect& effect : list)
        if (!snapshotFits(effect, action, fault))
            return false;
    return true;
}

} // namespace

bool replayHeaderFitsGame(const CReplayInfo& replay, std::string& fault)
{
    // Either flag is enough, because a record of which just the header was read can be judged here
    // as well.
    if (!replay.loaded && !replay.headerRead) {
        fault = "not loaded";
        return false;
    }
    if (!gameData.BattleTable || replay.battleNumber < 0 || replay.battleNumber >= gameData.battleCount)
        return fail(fault, "battle %d is outside the battle table (%d battles)", replay.battleNumber,
                    gameData.battleCount);
    if (!battleMapLoaded(replay.battleMap))
        return fail(fault, "battle map %d is not among the %d battle maps", replay.battleMap,
                    gameData.BattleFieldMaps.count);
    // The rules ask for battle role 0 as soon as a battle starts, and each
    // participant takes a cell of its own.
    if (replay.participantRoles.empty())
        return fail(fault, "the battle has no participants");
    if (replay.participantRoles.size() > size_t(kBattleCells))
        return fail(fault, "the battle has %d participants, more than the %d cells of its field",
                    int(replay.participantRoles.size()), kBattleCells);
    const RecordTableSizes tables{gameData.roleCount, gameData.itemCount, gameData.skillCount};
    // A participant's role number is checked before its record. Of the three record checks, the
    // first non-empty text in the order references, strike frames, action sets is the one
    // reported. A participant beyond the end of participantRecords has no record to check and is
    // judged by role and team alone.
    for (size_t k = 0; k < replay.participantRoles.size(); ++k) {
        if (!gameData.role(replay.participantRoles[k]))
            return fail(fault, "participant %d is role %d, outside the role table", int(k),
                        replay.participantRoles[k]);
        if (replay.participantTeams[k] > 1)
            return fail(fault, "participant %d is in team %d", int(k), int(replay.participantTeams[k]));
        // The playback writes the participants' records into the role table.
        if (k < replay.participantRecords.size())
            for (const std::string& why : {roleReferenceFault(replay.participantRecords[k], tables),
                                           strikeFramesFault(replay.participantRecords[k]),
                                           missingActionSetFault(replay.participantRecords[k])})
                if (!why.empty())
                    return fail(fault, "participant %d (role %d) %s", int(k), replay.participantRoles[k],
                                why.c_str());
    }
    // The text goes through "%s" so that a percent sign in it is not taken for a format.
    if (const std::string why = bagReferenceFault(replay.bag, tables); !why.empty())
        return fail(fault, "%s", why.c_str());
    // Any negative number means nothing was crafted; 0 is looked up as an item.
    if (replay.craftedItem >= 0 && !gameData.item(replay.craftedItem))
        return fail(fault, "the crafted item %d is outside the item table", replay.craftedItem);
    for (const int16_t art : {replay.craftedArmourInternalArt, replay.craftedArmourLightArt})
        if (art >= 0 && !gameData.skill(art))
            return fail(fault, "the crafted armour's art %d is outside the art table", art);
    if (replay.team.size() > size_t(kTeamSlots))
        return fail(fault, "the party holds %d members, more than its %d slots", int(replay.team.size()),
                    kTeamSlots);
    // No number is exempt as an empty slot: each entry of the party must be found as a role.
    for (size_t k = 0; k < replay.team.size(); ++k)
        if (!gameData.role(replay.team[k]))
            return fail(fault, "party slot %d is role %d, outside the role table", int(k), replay.team[k]);
    return true;
}

bool replayFitsGame(const CReplayInfo& replay, std::string& fault)
{
    // Stricter than the header check: a record with headerRead alone is refused, as its turns have
    // not been read.
    if (!replay.loaded) {
        fault = "not loaded";
        return false;
    }
    if (!replayHeaderFitsGame(replay, fault))
        return false;
    // A battle that lasted rounds had turns.
    if (replay.actions.empty() && replay.rounds > 0)
        return fail(fault, "the record holds no turns for its %d rounds", replay.rounds);
    // The record's pause point (CReplayInfo::readPause) after every
    // kReplayReadPauseSteps commands and effects checked.
    size_t sincePause = 0;
    for (size_t a = 0; a < replay.actions.size(); ++a) {
        const ReplayAction& action = replay.actions[a];
        // The 1 makes turns without content count too. A turn with 3 commands, 2 base states and
        // damage lists of 4 and 5 effects adds 1 + 3 + 2 + 9 = 15.
        sincePause += 1 + action.attacks.size() + action.baseStates.size();
        for (const ReplayAction::EffectList& list : action.damageLists)
            sincePause += list.size();
        // The pause comes before the turn just counted is checked, and at most once per turn
        // however large it is. Without a readPause the walk runs through uninterrupted.
        if (sincePause >= size_t(kReplayReadPauseSteps) && replay.readPause) {
            sincePause = 0;
            if (!replay.readPause()) {
                fault = "its check was stopped";
                return false;
            }
        }
        // -1 marks a round.
        if (action.actor < -1)
            return fail(fault, "action %d is the turn of battle role %d, which no battle has", int(a), action.actor);
        for (size_t k = 0; k < action.attacks.size(); ++k)
            if (!commandFits(action.attacks[k], int(a), int(k), fault))
                return false;
        if (!listFits(action.baseStates, int(a), fault))
            return false;
        for (const ReplayAction::EffectList& list : action.damageLists)
            if (!listFits(list, int(a), fault))
                return false;
    }
    // `fault` is left as it came in on success, so callers must go by the result and not by an
    // empty text.
    return true;
}
