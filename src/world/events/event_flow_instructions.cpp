// Battle and flow instructions: battles, the fade, the end of the game and of
// a playthrough, the save point, music and sound, skips, and the tests of the
// last comparison, the last battle and the playthrough.
#include "world/events/event_instructions.h"

#include "files/record_files.h"
#include "graphics/graph_interface.h"
#include "platform/audio.h"
#include "platform/sdl_platform.h"
#include "ui/loop/busy_guard.h"
#include "ui/widgets/message_services.h"
#include "ui/objects/ui_messages.h"
#include "ui/objects/zyr_object.h"
#include "world/saves/cycle_profile.h"
#include "world/events/event_callouts.h"
#include "world/events/event_interpreter.h"
#include "world/events/event_variables.h"
#include "world/rules/role_growth.h"
#include "world/maps/map_state.h"
#include "world/world_callouts.h"

#include <algorithm>
#include <cstdio>


namespace {

// Both battle instructions end up here and differ only in noAllies. Word 1 is the battle, word 4
// is handed through as it stands, and words 2 and 3 are the jumps after a win and after a loss.
int battle(const int16_t* instruction, int noAllies)
{
    // An empty call-out ends the event with error 19 before anything is started.
    if (!worldCallouts.events.enterBattle)
        throwUnavailableInstruction(instruction);
    const bool won = worldCallouts.events.enterBattle(instruction[1], instruction[4], noAllies);
    return won ? jumpBy(instruction[2]) : jumpBy(instruction[3]);
}

// Companions whose values a finished playthrough does not keep.
constexpr int kCompanionsNotKept[] = {56, 76, 229, 332, 351, 460, 461};

// Decides whose value recordFinishedPlaythrough stores. Refused are role 0, numbers without a
// record, the listed companions and roles whose Sex is 0; role 76, for example, gets false because
// it is on the list.
bool keepsCompanionValue(int role)
{
    const RoleRecord* record = gameData.role(role);
    return record && role > 0 &&
           std::find(std::begin(kCompanionsNotKept), std::end(kCompanionsNotKept), role) ==
               std::end(kCompanionsNotKept) &&
           (*record)[RoleField::Sex] != 0;
}

} // namespace

int inst_battle(const int16_t* instruction)
{
    return battle(instruction, 0);
}

int inst_battleAlone(const int16_t* instruction)
{
    return battle(instruction, 1);
}

int inst_fadeToBlack(const int16_t*)
{
    // While a skip is requested, neither the drawing nor the wait takes place.
    if (isSkipRequested())
        return 0;
    if (ScreenSurface) {
        // 639 x 479, one short of the screen, as the game always drew it.
        ScreenSurface->fillRect(0, 0, 639, 479, 0, 0, 0, 255);
        ScreenSurface->present();
    }
    busyGuard.wait(50); // a wait, not work
    return 0;
}

int inst_gameOver(const int16_t* instruction)
{
    if (!worldCallouts.events.runTitleScreen)
        throwUnavailableInstruction(instruction);
    // The message goes out before the title screen runs, while the present screen tree is still
    // the one that receives it.
    if (ScreenRoot)
        ScreenRoot->send_message(MSG_GAME, GAME_LOSE, nullptr);
    worldCallouts.events.runTitleScreen();
    return 0;
}

int inst_sexOrComparison(const int16_t* instruction)
{
    // Word 1 selects the test. Above 255 it is the last comparison: a set compareFlag jumps by
    // word 3, a clear one by word 2. Otherwise the lead's Sex is compared with word 1: a mismatch
    // jumps by word 2, a match goes on with the next instruction.
    if (instruction[1] > 255)
        return compareFlag != 0 ? jumpBy(instruction[3]) : jumpBy(instruction[2]);
    const RoleRecord* lead = eventRole(instruction, 0);
    if (!lead)
        return 0;
    return (*lead)[RoleField::Sex] != instruction[1] ? jumpBy(instruction[2]) : 0;
}

int inst_skip(const int16_t* instruction)
{
    // The skip is one word longer than the parameter: 4 skips five words. With -1, jumpBy gives
    // 65535, the sum is 65536, and the interpreter's int16 offset wraps that to no skip at all.
    return jumpBy(instruction[1]) + 1;
}

void recordFinishedPlaythrough()
{
    const int d = gameData.difficulty;
    const int p = int(gameData.playthrough);
    // Besides ending the call without writing a profile, this keeps the index d - 1 below from
    // going negative.
    if (d <= 1)
        return;
    // The profile keeps one set per difficulty, difficulty d at d - 1, as the card browser and
    // the title read them: the set of the highest difficulty is the fifth, which the profile
    // writes.
    if (gameData.DifficultyMetRoles.size() < size_t(d))
        gameData.DifficultyMetRoles.resize(size_t(d));
    // The insertion merges, so companions met in earlier playthroughs of this difficulty stay in
    // the set.
    gameData.DifficultyMetRoles[size_t(d - 1)].insert(gameData.CompanionsMet.thisPlaythrough.begin(),
                                                       gameData.CompanionsMet.thisPlaythrough.end());
    // A playthrough outside 1 to kProfileCycles has no slot in the per-cycle tables, so only the
    // companions met are saved.
    if (p > kProfileCycles || p < 1) {
        writeCycleProfile();
        return;
    }
    const size_t cycle = size_t(p - 1);
    gameData.CycleCompanionValues.resize(kProfileCycles);
    gameData.CycleRoleSnapshots.resize(kProfileCycles);
    gameData.CycleBestDifficulty.resize(kProfileCycles);
    // The clamp keeps the loop inside CompanionList even if the stored count is out of range.
    const int companions = std::clamp(gameData.companionCount, 0, kCompanionSlots);
    std::vector<int16_t>& values = gameData.CycleCompanionValues[cycle];
    // Values stand at the companion's position in CompanionList; those not kept stay 0 so that the
    // later positions do not shift.
    values.assign(size_t(companions), 0);
    for (int k = 0; k < companions; ++k) {
        const int role = gameData.CompanionList[k];
        if (!keepsCompanionValue(role))
            continue;
        // Levelling comes before the points are read and before the role table is copied, so the
        // value, the snapshot and the role file all see its result. The halving drops the
        // remainder: 25 points give 12.
        levelUpRoleTo(role, -1);
        values[size_t(k)] = int16_t(gameData.RoleTable[role][RoleField::AttributePoints] / 2);
    }
    gameData.CycleRoleSnapshots[cycle].assign(gameData.RoleTable, gameData.RoleTable + gameData.roleCount);
    // Finishing again at a lower difficulty does not reduce the record: with 4 stored and d at 3,
    // it stays 4.
    gameData.CycleBestDifficulty[cycle] = std::max<uint32_t>(gameData.CycleBestDifficulty[cycle], uint32_t(d));
    // Only raises the count: finishing playthrough 2 makes it 3, but a count of 5 is left alone.
    if (gameData.unlockedPlaythroughs <= p)
        gameData.unlockedPlaythroughs = p + 1;
    writeCycleProfile();
    char path[64];
    std::snprintf(path, sizeof path, kPlaythroughRoleFile, p);
    writeFileFromBuffer(path, gameData.RoleTable, gameData.roleCount * uint32_t(RoleRecord::kByteSize));
}

int inst_endPlaythrough(const int16_t* instruction)
{
    // Both call-outs are tested before anything is recorded, so an event that fails here leaves
    // the profile and the role file untouched.
    if (!worldCallouts.events.playEnding || !worldCallouts.events.runTitleScreen)
        throwUnavailableInstruction(instruction);
    recordFinishedPlaythrough();
    worldCallouts.events.playEnding(instruction[1]);
    worldCallouts.events.runTitleScreen();
    return 0;
}

int inst_music(const int16_t* instruction)
{
    playMusic(instruction[1]);
    return 0;
}

int inst_sound(const int16_t* instruction)
{
    playSoundEffect(instruction[1]);
    return 0;
}

int inst_savePoint(const int16_t* instruction)
{
    int16_t* header = gameData.GameStateWords;
    if (!worldCallouts.events.chooseAndSaveGame) {
        header[StateWord::resumeEvent] = 0;
        header[StateWord::resumeOffset] = 0;
        throwUnavailableInstruction(instruction);
    }
    // runEvent has just stored this event and the offset after the opcode in the state words (41
    // for an instruction at 40), so a game saved here carries its resume point. They are cleared
    // afterwards, and also before the throw above, so that a later save does not resume this
    // event.
    worldCallouts.events.chooseAndSaveGame();
    header[StateWord::resumeEvent] = 0;
    header[StateWord::resumeOffset] = 0;
    return 0;
}

int inst_battleRounds(const int16_t* instruction)
{
    // Reaching the number exactly counts as enough: with word 1 at 10, ten rounds jump by word 2
    // and nine by word 3.
    return lastBattleRounds < instruction[1] ? jumpBy(instruction[3]) : jumpBy(instruction[2]);
}

int inst_playthroughAtLeast(const int16_t* instruction)
{
    // Widening to int64_t keeps the comparison signed, so a negative word 1 is not turned into a
    // huge unsigned number.
    return int64_t(gameData.playthrough) >= instruction[1] ? jumpBy(instruction[2]) : jumpBy(instruction[3]);
}
