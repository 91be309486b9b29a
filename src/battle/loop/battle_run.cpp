// One battle from its set-up to what it leaves behind: the timers, the roles,
// the place and the map left behind, the music, the loop (started again while
// a replay rewinds), and afterwards the roles' counters and penalties, the
// state words and the map and music of the place the battle came from.
#include "battle/field/obj_battle.h"

#include "base/headless_mode.h"
#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "base/log.h"
#include "battle/replays/replay_check.h"
#include "battle/replays/replay_digest.h"
#include "battle/replays/replay_info.h"
#include "files/settings.h"
#include "platform/audio.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "world/maps/big_map.h"
#include "world/maps/mode_switching.h"
#include "world/maps/scene_map.h"
#include "world/records/game_data.h"
#include "world/rules/companions.h"
#include "world/rules/role_growth.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kBlinkMs = 300;
// The after-battle counters stop here.
constexpr int32_t kCounterLimit = 32767;
// A fallen player role loses this much max HP and max MP.
constexpr int32_t kFallenLoss = 2;
constexpr int32_t kMostHpMp = 9999;
// Level-ups of a companion fighting beside the party on a hard game: while
// its level is at most this far above its carried level.
constexpr int kHardDifficulty = 3;
constexpr int16_t kGrowingTalent = 858;
constexpr int32_t kGrowingTalentReach = 14;
constexpr int32_t kCompanionReach = 9;
// The script language's errors run from ERR_SCRIPT to this.
constexpr int32_t kLastScriptError = 4136;

// The map object of a place, or null.
CObjMap* mapOfPlace(int16_t place)
{
    if (place == Place::WorldMap)
        return currentWorldMap;
    if (place == Place::Scene)
        return currentSceneMap;
    return nullptr;
}

// field := field + amount, summed in 32 bits and stopped at the int16 range.
void addCounter(int16_t& field, int32_t amount)
{
    field = int16_t(std::clamp(int32_t(field) + amount, -kCounterLimit - 1, kCounterLimit));
}

} // namespace

int32_t CObjBattle::runBattle(bool noXp, bool alone)
{
    uiState = BATTLE_UI_IDLE;
    // A playback leaves the game as it found it, however the battle ends.
    struct PlaybackFinishes {
        CObjBattle& field;
        const uint32_t id;
        ~PlaybackFinishes()
        {
            if (get_object_by_id(id) == &field)
                field.playbackState.finish(field);
        }
    } playbackFinishes{*this, getId()};
    // The game's own state words, before a playback writes a replay's.
    int16_t savedWords[kStateWords];
    std::memcpy(savedWords, gameData.GameStateWords, sizeof savedWords);

    // Any error while a replay plays (a script's, a record that cannot go on,
    // a picture that cannot be shown), in its set-up as in its loop, stops the
    // playback, not the game; only the game's quit goes on.  A live battle's
    // errors go on as they are.
    bool stopped = false;
    bool scriptStop = false;
    std::string fault;
    const auto playbackStep = [&](const auto& step) {
        if (stopped)
            return false;
        if (!playback) {
            step();
            return true;
        }
        try {
            step();
            return true;
        } catch (const ZYR_Exception& e) {
            if (e.errorNumber() == ERR_GAME_QUIT)
                throw;
            stopped = true;
            scriptStop = e.errorNumber() >= ERR_SCRIPT && e.errorNumber() <= kLastScriptError;
            fault = e.message();
            return false;
        }
    };
    bool started = true;
    if (playback && playbackStep([&] { started = playbackState.start(*this); }) && !started)
        return 0;

    delete blinkTimer;
    blinkTimer = new CObjTimer(kBlinkMs, this);
    delete tickTimer;
    tickTimer = new CObjTimer(uint32_t(1000 / std::max(RefreshRate, 1)), this);

    noExperience = noXp ? 1 : 0;
    noAllies = alone ? 1 : 0;
    playbackStep([&] {
        setupRoles();
        // The headless battles draw nothing.
        if (!headlessMode)
            setupPictures();
    });

    // The place the battle came from keeps its map, stopped and hidden.
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    const int16_t placeBefore = savedWords[StateWord::currentPlace];
    CObjMap* mapBefore = mapOfPlace(placeBefore);
    bool mapWasVisible = false;
    if (mapBefore) {
        mapBefore->stopWalk();
        mapWasVisible = mapBefore->isVisible();
        mapBefore->set_visible(false);
    }

    if (!playback) {
        adjustNpc = noAllies ? 0 : 1;
        // The record of this battle starts from the game as it is now and
        // the roles just set up.
        deleteReplay(replay);
        replay = new CReplayInfo();
        replay->snapshotGameState();
    }
    bindBattleVariables();

    // A playback stopped in its set-up shows no field, only why it stopped.
    if (!stopped) {
        cursorShown = 1;
        set_enabled(true);
        set_visible(true);
        set_focus(true);
        playMusic(musicNumber);
        invalidate();
    }

    const int savedSkipButton = EnableSkipButton;
    EnableSkipButton = 0;
    if (SkipDialogueButton)
        SkipDialogueButton->set_visible(false);

    // A replay rewinding restarts the loop while the battle has no result.
    for (bool again = !stopped; again;) {
        again = false;
        playbackStep([&] {
            try {
                runBattleLoop();
            } catch (const ZYR_Exception& e) {
                if (e.errorNumber() != ERR_REPLAY_REWIND)
                    throw;
                again = result == 0;
            }
        });
    }
    if (!playback && replay) {
        // How the battle ended, for a playback to be held against.
        keepEndState(*replay, battleEndState(*this));
    }
    if (stopped)
        stopPlaybackOnError(fault, scriptStop);

    restoreAfterBattle();
    EnableSkipButton = savedSkipButton;
    if (playback) {
        // Nothing of a played battle stays in the game.
        playbackState.finish(*this);
    } else {
        if (replay) {
            if (gameData.battleMode == 2) {
                for (const CBattleRole* role : roles)
                    replay->rounds = std::max(replay->rounds, int32_t(role->ownRounds));
            } else {
                replay->rounds = roundCount;
            }
            replay->result = result;
            autoSaveReplay();
        }
        if (!noExperience)
            settleAfterBattle();
    }

    std::memcpy(gameData.GameStateWords, savedWords, sizeof savedWords);
    if (CObjMap* map = mapOfPlace(placeBefore)) {
        map->set_visible(mapWasVisible);
        map->invalidate();
    }
    if (placeBefore == Place::WorldMap) {
        playMusic(kWorldMusic);
    } else if (placeBefore == Place::Scene) {
        if (const SceneRecord* scene = gameData.scene(gameData.GameStateWords[StateWord::currentScene]))
            playMusic((*scene)[SceneField::EntryMusic]);
    }
    return 0;
}

void CObjBattle::settleAfterBattle()
{
    for (CBattleRole* battleRole : roles) {
        RoleRecord* record = battleRole ? gameData.role(battleRole->roleNumber) : nullptr;
        if (!record)
            continue;
        RoleRecord& r = *record;
        if (!battleRole->isNpc) {
            addCounter(r[RoleField::Battles], 1);
            if (r[RoleField::Battles] % 10 == 0)
                addCounter(r[RoleField::AttributePoints], 1);
            if (!battleRole->alive) {
                addCounter(r[RoleField::Retreats], 1);
                r[RoleField::MaxLife] =
                    int16_t(std::clamp(int32_t(r[RoleField::MaxLife]) - kFallenLoss, 1, kMostHpMp));
                r[RoleField::MaxForce] =
                    int16_t(std::clamp(int32_t(r[RoleField::MaxForce]) - kFallenLoss, 0, kMostHpMp));
                r[RoleField::Life] = std::min(r[RoleField::Life], r[RoleField::MaxLife]);
                r[RoleField::Force] = std::min(r[RoleField::Force], r[RoleField::MaxForce]);
            }
        }
        if (battleRole->kills > 0) {
            const int32_t before = r[RoleField::Kills];
            addCounter(r[RoleField::Kills], battleRole->kills);
            addCounter(r[RoleField::AttributePoints], r[RoleField::Kills] / 10 - before / 10);
        }
        const int16_t number = battleRole->roleNumber;
        if (battleRole->isNpc && isCompanionRole(number) && gameData.difficulty >= kHardDifficulty) {
            const size_t n = size_t(number);
            const int32_t carried = n < gameData.CarriedLevels.size() ? gameData.CarriedLevels[n] : 0;
            const auto above = [&] { return int32_t((*gameData.role(number))[RoleField::Level]) - carried; };
            if (r[RoleField::Talent] == kGrowingTalent) {
                for (int time = 0; time < 2; ++time)
                    if (above() <= kGrowingTalentReach)
                        levelUpRole(number);
            } else if (above() <= kCompanionReach) {
                levelUpRole(number);
            }
        }
    }
}
