/*
 * Writes what a running battle does (walks, commands, effect sets, its ending) into the replay
 * record attached to its field. Each entry point first asks recordingReplay for that record and
 * does nothing when it gets null. A walk made outside a command waits in walkOutsideCommand until
 * a dispatched command, another role's walk or the end of the action settles it. The two scope
 * classes keep plain pointers to field and record, so their destructors look the field up again
 * before writing.
 */
#include "battle/replays/replay_recording.h"

#include "base/log.h"
#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_info.h"
#include "ui/objects/zyr_object.h"

CReplayInfo* recordingReplay(const CObjBattle* field)
{
    return field && !field->playback ? field->replay : nullptr;
}

namespace {

// Records the walk kept, unless `next` (the command about to be dispatched
// first in the action) carries it or the role stands where it started.
void recordKeptWalk(CObjBattle& field, CReplayInfo& replay, const attack_info* next)
{
    const CReplayInfo::KeptWalk walk = replay.walkOutsideCommand;
    if (walk.actor < 0)
        return;
    // Emptied before the tests below, so a kept walk is settled once whichever way this returns.
    replay.walkOutsideCommand = {};
    const CBattleRole* role = field.roleAt(walk.actor);
    if (!role || (role->x == walk.fromX && role->y == walk.fromY))
        return;
    // With a walk from (3,4) to (5,4), a command of the same role whose move-to cell is (5,4)
    // makes a separate record needless. CMD_APPLY_EFFECTS does not count as carrying the walk,
    // even with a matching cell.
    if (next && next->command != CMD_APPLY_EFFECTS && next->actor == walk.actor && next->moveX == role->x &&
        next->moveY == role->y)
        return;
    replay.recordAttack(walkRecord(walk.actor, role->x, role->y));
}

} // namespace

void noteWalkOutsideCommand(CObjBattle* field, int16_t battleIndex, int32_t fromX, int32_t fromY)
{
    CReplayInfo* replay = recordingReplay(field);
    if (!replay)
        return;
    // Another role's walk first goes in as it is.
    if (replay->walkOutsideCommand.actor >= 0 && replay->walkOutsideCommand.actor != battleIndex)
        recordKeptWalk(*field, *replay, nullptr);
    // A second walk of the same role keeps the first start: (3,4) to (5,4) to (5,6) still holds
    // (3,4).
    if (replay->walkOutsideCommand.actor < 0)
        replay->walkOutsideCommand = {battleIndex, int16_t(fromX), int16_t(fromY)};
}

void recordWalkOutsideCommand(CObjBattle* field)
{
    if (CReplayInfo* replay = recordingReplay(field))
        recordKeptWalk(*field, *replay, nullptr);
}

void noteBattleEnding(CObjBattle* field, ReplayEnding where)
{
    if (CReplayInfo* replay = recordingReplay(field))
        replay->ending = where;
}

ReplayDispatchScope::ReplayDispatchScope(CObjBattle* field, const attack_info& command)
{
    replay_ = recordingReplay(field);
    if (!replay_)
        return;
    // Only the outermost dispatch settles the walk, and it does so before recordAttack so that the
    // walk stands ahead of the command.
    if (replay_->runningDispatches.empty())
        recordKeptWalk(*field, *replay_, &command);
    field_ = field;
    fieldId_ = field->getId();
    position_ = replay_->recordAttack(command);
    replay_->beginDispatch(position_);
}

ReplayDispatchScope::~ReplayDispatchScope()
{
    // The field (and with it its record) may have gone while the command ran.
    if (replay_ && get_object_by_id(fieldId_) == field_ && field_->replay == replay_)
        replay_->endDispatch();
}

int32_t recordAppliedEffects(CObjBattle* field)
{
    CReplayInfo* replay = recordingReplay(field);
    if (!replay)
        return 0;
    if (replay->unrecordedScript) {
        logWarning("Battle %d: the effects applied while \"%s\" runs in action %d are not recorded; a replay "
                   "of this battle may play differently.\n",
                   int(field->battleNumber), replay->unrecordedScript, int(replay->actions.size()) - 1);
        return 0;
    }
    return replay->recordEffectSet();
}

UnrecordedScriptScope::UnrecordedScriptScope(CObjBattle* field, const char* script)
{
    replay_ = recordingReplay(field);
    if (!replay_)
        return;
    field_ = field;
    fieldId_ = field->getId();
    // Kept so that nested scopes hand the name back to the outer script, which is still running.
    previous_ = replay_->unrecordedScript;
    replay_->unrecordedScript = script;
}

UnrecordedScriptScope::~UnrecordedScriptScope()
{
    if (replay_ && get_object_by_id(fieldId_) == field_ && field_->replay == replay_)
        replay_->unrecordedScript = previous_;
}
