#include "battle/replays/replay_digest.h"

#include "base/md5.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_info.h"
#include "world/records/game_data.h"

std::string ReplayEndLine::text() const
{
    return "replay: result " + std::to_string(result) + " rounds " + std::to_string(rounds) + " actions " +
           std::to_string(actions) + " commands " + std::to_string(commands) + " state " + state;
}

std::string battleStateDigest(const CObjBattle& field)
{
    MD5 digest;
    for (const CBattleRole* role : field.roles) {
        const int32_t words[] = {role->roleNumber, role->alive, role->team, role->x, role->y, role->charge};
        digest.update(reinterpret_cast<const char*>(words), sizeof words);
        if (const RoleRecord* record = gameData.role(role->roleNumber))
            digest.update(reinterpret_cast<const char*>(record), sizeof *record);
    }
    digest.update(reinterpret_cast<const char*>(gameData.Bag), sizeof gameData.Bag);
    return digest.finalize().hexdigest();
}

int32_t replayCommandsOf(const CReplayInfo& replay, int32_t actions)
{
    int32_t count = 0;
    for (int32_t a = 0; a < actions && size_t(a) < replay.actions.size(); ++a)
        count += int32_t(replay.actions[size_t(a)].attacks.size());
    return count;
}

void takeReplayEndLine(const CObjBattle& field, ReplayEndLine& line)
{
    line.result = field.result;
    line.rounds = field.roundCount;
    line.state = battleStateDigest(field);
    line.taken = true;
    const CReplayInfo* replay = field.replay;
    if (!replay)
        return;
    if (line.playback) {
        line.actions = replay->actionCursor + 1;
        line.commands = replayCommandsOf(*replay, replay->actionCursor) + replay->attackCursor + 1;
    } else {
        line.actions = int32_t(replay->actions.size());
        line.commands = replayCommandsOf(*replay, line.actions);
    }
}
