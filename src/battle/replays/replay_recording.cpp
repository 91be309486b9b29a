#include "battle/replays/replay_recording.h"

#include "base/log.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_info.h"
#include "ui/objects/zyr_object.h"

CReplayInfo* recordingReplay(const CObjBattle* field)
{
    return field && !field->playback ? field->replay : nullptr;
}

ReplayDispatchScope::ReplayDispatchScope(CObjBattle* field, const attack_info& command)
{
    replay_ = recordingReplay(field);
    if (!replay_)
        return;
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
    previous_ = replay_->unrecordedScript;
    replay_->unrecordedScript = script;
}

UnrecordedScriptScope::~UnrecordedScriptScope()
{
    if (replay_ && get_object_by_id(fieldId_) == field_ && field_->replay == replay_)
        replay_->unrecordedScript = previous_;
}
