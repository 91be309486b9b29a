// Playing a record back: the cursors over turns and commands, the recorded
// effects at the cursors, one set per apply where playback looks, the
// whole battle played again from its record (hooks applying effects
// included), seeks and stops rewinding at the pause points, and the player's
// game written back however the playback ends.
#include "battle/battle_seams.h"
#include "battle/battle_fixture.h"
#include "battle/replays/replay_digest.h"
#include "battle/replays/replay_info.h"
#include "battle/screens/playback_ctrl.h"

#include "base/product.h"
#include "platform/quit_signal.h"
#include "support/log_guard.h"
#include "ui/ui_callouts.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

RoleActionEffect effect(int index, int hp, bool dodged = false)
{
    RoleActionEffect e;
    e.init(int16_t(index));
    e.hpChange = int16_t(hp);
    e.dodged = dodged ? 1 : 0;
    return e;
}

RoleActionEffect separator()
{
    RoleActionEffect e;
    e.init(-1);
    return e;
}

attack_info command(int actor)
{
    attack_info c{int16_t(actor)};
    c.command = CMD_REST;
    return c;
}

// A record of three turns: turn 0 without commands (base [5]), turn 1 with
// three commands and lists [[7], [8]], turn 2 with one command and no list.
CReplayInfo& sampleRecord(CReplayInfo& r)
{
    r.actions.emplace_back(int16_t(0), int16_t(1), uint8_t(0));
    r.actions[0].baseStates = {effect(0, 5)};
    r.actions.emplace_back(int16_t(1), int16_t(1), uint8_t(0));
    r.actions[1].attacks = {command(1), command(1), command(1)};
    r.actions[1].damageLists = {{effect(1, 7)}, {effect(1, 8)}};
    r.actions.emplace_back(int16_t(0), int16_t(2), uint8_t(1));
    r.actions[2].attacks = {command(0)};
    return r;
}

std::vector<int> hps(std::span<const RoleActionEffect> set)
{
    std::vector<int> out;
    for (const RoleActionEffect& e : set)
        out.push_back(e.hpChange);
    return out;
}

TEST(ReplayCursors, TurnsAndCommandsMoveAsTheRecordHoldsThem)
{
    CReplayInfo empty;
    EXPECT_EQ(empty.nextAction(), nullptr);
    EXPECT_EQ(empty.actionCursor, -1);

    CReplayInfo r;
    sampleRecord(r);
    // A turn without commands: no command, its base states.
    ASSERT_EQ(r.nextAction(), &r.actions[0]);
    EXPECT_EQ(r.nextAttack(), nullptr);
    EXPECT_EQ(hps(r.comingSet()), std::vector<int>{5});
    // Three commands with two lists.
    ASSERT_EQ(r.nextAction(), &r.actions[1]);
    EXPECT_EQ(r.attackCursor, -1);
    EXPECT_EQ(r.nextAttack(), &r.actions[1].attacks[0]);
    EXPECT_EQ(r.currentDamageList, &r.actions[1].damageLists[0]);
    EXPECT_EQ(r.nextAttack(), &r.actions[1].attacks[1]);
    EXPECT_EQ(hps(r.comingSet()), std::vector<int>{8});
    EXPECT_TRUE(r.comingSetRecorded());
    // The third command has no list: nothing is loaded, and the fault is
    // told once, however often that place is asked.
    EXPECT_EQ(r.nextAttack(), &r.actions[1].attacks[2]);
    EXPECT_EQ(r.currentDamageList, nullptr);
    EXPECT_FALSE(r.comingSetRecorded());
    {
        ExpectLogged missing("Warning: Replay中attack数目多于damage数目。");
        showStatusMessage(1, "%s", "");
        EXPECT_EQ(r.loadComingSet(false), 0);
        EXPECT_EQ(r.loadComingSet(true), 0);
        EXPECT_EQ(r.loadComingSet(true), 0);
        EXPECT_EQ(missing.count(), 1);
        EXPECT_STREQ(statusMessageText(), "录像有错误，请将replay发送给作者。");
    }
    // After the last command the cursor stays on it.
    EXPECT_EQ(r.nextAttack(), nullptr);
    EXPECT_EQ(r.attackCursor, 2);
    ASSERT_EQ(r.nextAction(), &r.actions[2]);
    EXPECT_EQ(r.nextAttack(), &r.actions[2].attacks[0]);
    // The end: nothing moves, however often asked.
    EXPECT_EQ(r.nextAction(), nullptr);
    EXPECT_EQ(r.nextAction(), nullptr);
    EXPECT_EQ(r.actionCursor, 2);
    r.rewind();
    EXPECT_EQ(r.actionCursor, -1);
    EXPECT_EQ(r.currentAction, nullptr);
    EXPECT_EQ(r.nextAction(), &r.actions[0]);
}

// The set rule: where an apply looks, and which set it loads.
TEST(ReplaySets, EachApplyTakesTheNextSetAtItsPlace)
{
    struct Row {
        const char* what;
        ReplayAction::EffectList list;
        std::vector<std::vector<int>> sets; // as successive applies load them
    };
    const std::vector<Row> rows = {
        {"two applies at one place", {effect(0, 1), separator(), effect(1, 2), effect(0, 3)}, {{1}, {2, 3}, {}}},
        {"an empty first set", {separator(), effect(0, 4)}, {{}, {4}, {}}},
        {"an old file's list, one set", {effect(0, 1), effect(1, 2)}, {{1, 2}, {}}},
        {"an empty list", {}, {{}, {}}},
        {"three empty sets", {separator(), separator()}, {{}, {}, {}, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CReplayInfo r;
        r.actions.emplace_back(int16_t(0), int16_t(1), uint8_t(0));
        r.actions[0].attacks = {command(0)};
        r.actions[0].damageLists = {row.list};
        r.nextAction();
        r.nextAttack();
        for (size_t k = 0; k < row.sets.size(); ++k) {
            EXPECT_EQ(hps(r.comingSet()), row.sets[k]);
            // The last apply asks for a set beyond the list's.
            EXPECT_EQ(r.comingSetRecorded(), k + 1 < row.sets.size()) << k;
            ++r.setsRead[r.playbackPlace()];
        }
        // Every rewind starts every place from its first set again.
        r.rewind();
        r.nextAction();
        r.nextAttack();
        EXPECT_EQ(hps(r.comingSet()), row.sets.front());
    }
}

TEST(ReplaySets, PlacesBeforeTheFirstTurnAndBetweenPaddedLists)
{
    CReplayInfo r;
    r.actions.emplace_back(int16_t(-1), int16_t(1), uint8_t(0));
    r.actions[0].baseStates = {effect(0, 1), separator(), effect(0, 2)};
    r.actions[0].attacks = {command(0), command(0)};
    // A list made by padding only, then the second command's.
    r.actions[0].damageLists = {{}, {effect(1, 9)}};
    // Before the first turn: that turn's base states.
    EXPECT_EQ(r.playbackPlace().action, 0);
    EXPECT_EQ(r.playbackPlace().list, -1);
    EXPECT_EQ(hps(r.comingSet()), std::vector<int>{1});
    ++r.setsRead[r.playbackPlace()];
    r.nextAction();
    EXPECT_EQ(hps(r.comingSet()), std::vector<int>{2}) << "the same place as before the turn";
    r.nextAttack();
    EXPECT_EQ(hps(r.comingSet()), std::vector<int>{});
    r.nextAttack();
    EXPECT_EQ(hps(r.comingSet()), std::vector<int>{9});
    EXPECT_EQ(r.comingEffectOf(1)->hpChange, 9);
    EXPECT_EQ(r.comingEffectOf(0), nullptr);
}

// ---------------------------------------------------------------------------
// Whole battles

class ReplayPlayback : public BattleGame {
protected:
    void SetUp() override
    {
        BattleGame::SetUp();
        playbackPausePointHook = nullptr;
        pausePoint = nullptr;
        lineUp(0, {1}, {3});
        // Every hook books an effect and applies it: the start, each round's
        // start and end, each turn's start, and after each attack.
        const std::string hurtTwo = "#伤 <-- ?S角色受伤资料(1)\n$伤.生命变化 <-- -2\n?S显示伤害(0)\n";
        script("每场战斗开始前的处理", hurtTwo);
        script("每回合后的处理", hurtTwo);
        script("角色行动前的处理", "#伤 <-- ?S角色受伤资料(0)\n$伤.生命变化 <-- -1\n?S显示伤害(0)\n");
        script("每回合前的处理", "#伤 <-- ?S角色受伤资料(0)\n$伤.内力变化 <-- -1\n?S显示伤害(0)\n");
        // Both sides hurt whoever stands across for 9, through a command.
        onAction = [](CObjBattle& field, int16_t actor) {
            const int16_t other = actor == 0 ? 1 : 0;
            field.roleAt(other)->actionEffect.hpChange = -9;
            attack_info apply(actor);
            apply.command = CMD_APPLY_EFFECTS;
            battleRoleAIControl(apply);
        };
    }
    void TearDown() override
    {
        playbackPausePointHook = nullptr;
        pausePoint = nullptr;
        BattleGame::TearDown();
    }

    // Records battle 0 live and gives its record.
    std::unique_ptr<CReplayInfo> record()
    {
        CObjBattle& live = makeField(0);
        live.runBattle(false, false);
        std::unique_ptr<CReplayInfo> kept(live.replay);
        live.replay = nullptr;
        liveHp = {role(1)[RoleField::Life], role(3)[RoleField::Life]};
        liveResult = lastBattleResult;
        liveRounds = lastBattleRounds;
        delete releaseField();
        currentBattle = nullptr;
        return kept;
    }
    // Plays a record back, its HP at the loop's end kept; the field deleted.
    void playBack(CReplayInfo& replay)
    {
        CObjBattle* field = new CObjBattle(&replay);
        currentBattle = field;
        struct Gone {
            CObjBattle* field;
            ~Gone()
            {
                currentBattle = nullptr;
                delete field;
            }
        } gone{field};
        battleTraceSink = [this](const std::string& line) {
            trace.push_back(line);
            if (line.rfind("result ", 0) == 0) {
                playedHp = {role(1)[RoleField::Life], role(3)[RoleField::Life]};
                playedResult = currentBattle->result;
                playedRounds = currentBattle->roundCount;
                playedDigest = battleStateDigest(*currentBattle);
            }
        };
        if (pausePoint)
            playbackPausePointHook = [](CObjBattle& f) { (*current)(f); };
        current = &pausePoint;
        field->runBattle(false, false);
    }
    // The tables a playback must leave as it found them.
    std::string gameBytes() const
    {
        std::string bytes(reinterpret_cast<const char*>(gameData.RoleTable), gameData.roleCount * sizeof(RoleRecord));
        bytes.append(reinterpret_cast<const char*>(gameData.Bag), sizeof gameData.Bag);
        bytes.append(reinterpret_cast<const char*>(gameData.TeamList), sizeof gameData.TeamList);
        return bytes + GameVersion + GameBuild + std::to_string(lastBattleResult) + std::to_string(lastBattleRounds) +
               std::to_string(gameData.battleMode);
    }

    std::vector<int> liveHp, playedHp;
    int liveResult = 0, liveRounds = 0, playedResult = 0, playedRounds = 0;
    // The roles' cells, records and the bag as the played loop ended.
    std::string playedDigest;
    std::function<void(CObjBattle&)> pausePoint;
    static inline std::function<void(CObjBattle&)>* current = nullptr;
};

TEST_F(ReplayPlayback, ABattleWithHooksApplyingEffectsPlaysBackAsRecordedAndLeavesTheGame)
{
    std::unique_ptr<CReplayInfo> replay = record();
    ASSERT_TRUE(replay && replay->loaded);
    EXPECT_EQ(liveResult, 1);
    // Hooks and actions now apply more: only what was recorded counts.
    script("每回合后的处理", "#伤 <-- ?S角色受伤资料(1)\n$伤.生命变化 <-- -50\n?S显示伤害(0)\n");
    lastBattleResult = 7;
    lastBattleRounds = 8;
    GameVersion = "V9.99";
    const std::string before = gameBytes();
    playBack(*replay);
    EXPECT_EQ(playedHp, liveHp);
    EXPECT_EQ(playedResult, liveResult);
    EXPECT_EQ(playedRounds, liveRounds);
    EXPECT_EQ(gameBytes(), before);
    EXPECT_FALSE(replaySeeking || animationPause || messagePause);
    EXPECT_EQ(replay->actionCursor, int32_t(replay->actions.size()) - 1) << "every action played";
}

// A record whose turn lost the effect list of its last command: that
// command's apply loads nothing, the log and the status bar say once that the
// record is faulty, and the battle plays on to its recorded end.
TEST_F(ReplayPlayback, ACommandWhoseListIsCutIsToldOnceAndTheBattlePlaysOn)
{
    std::unique_ptr<CReplayInfo> replay = record();
    // The first role's turn: its last command's list goes.
    int32_t cut = -1;
    for (size_t k = 0; k < replay->actions.size() && cut < 0; ++k)
        if (replay->actions[k].actor >= 0 && replay->actions[k].damageLists.size() >= 2)
            cut = int32_t(k);
    ASSERT_GE(cut, 0);
    replay->actions[size_t(cut)].damageLists.pop_back();
    showStatusMessage(1, "%s", "");
    ExpectLogged missing("Warning: Replay中attack数目多于damage数目。");
    playBack(*replay);
    EXPECT_EQ(missing.count(), 1);
    EXPECT_STREQ(statusMessageText(), "录像有错误，请将replay发送给作者。");
    EXPECT_EQ(replay->actionCursor, int32_t(replay->actions.size()) - 1) << "every action played";
    EXPECT_EQ(playedResult, liveResult);
    EXPECT_EQ(playedRounds, liveRounds);
}

// Every command of a crafted record without its list: the first place is
// told at once, the others by their number in one line when the playback ends.
TEST_F(ReplayPlayback, ManyCutListsAreToldOnceWithTheirNumber)
{
    std::unique_ptr<CReplayInfo> replay = record();
    int cut = 0;
    for (ReplayAction& action : replay->actions)
        if (action.actor >= 0 && !action.damageLists.empty()) {
            action.damageLists.clear();
            ++cut;
        }
    ASSERT_GE(cut, 3);
    ExpectLogged first("Warning: Replay中attack数目多于damage数目。");
    ExpectLogged rest("Warning: Replay中另有");
    LoggedSince logged;
    playBack(*replay);
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(rest.count(), 1);
    ASSERT_GE(replay->missingSetsReported.size(), size_t(cut));
    const std::string line = "另有" + std::to_string(replay->missingSetsReported.size() - 1) + "处";
    EXPECT_NE(logged.text().find(line), std::string::npos) << logged.consoleText();
}

TEST_F(ReplayPlayback, ASeekRunsAgainFromTheStartAndEndsTheSame)
{
    std::unique_ptr<CReplayInfo> replay = record();
    ASSERT_GE(replay->actions.size(), 4u);
    int seeks = 0;
    pausePoint = [&](CObjBattle& f) {
        if (f.replay->actionCursor == 3 && seeks == 0) {
            ++seeks;
            f.seekReplay(1, -1);
        }
    };
    const std::string before = gameBytes();
    playBack(*replay);
    EXPECT_EQ(seeks, 1);
    EXPECT_EQ(traced("call 每场战斗开始前的处理").size(), 3u) << "live, then two passes";
    EXPECT_EQ(playedHp, liveHp);
    EXPECT_EQ(playedRounds, liveRounds);
    EXPECT_EQ(gameBytes(), before);
}

// A seek made at the playback's first pause point (the battle-start hook
// shows its effects before the replay's help) restarts the loop like any
// other: the silent pass runs to its action without the help waiting for a
// key, and the playback ends as the battle did.
TEST_F(ReplayPlayback, ASeekAtTheFirstPausePointRunsToItsActionWithoutTheHelp)
{
    std::unique_ptr<CReplayInfo> replay = record();
    ASSERT_GE(replay->actions.size(), 6u);
    UserConfig->setInt("ShowHelpWhenReplay", 1, "");
    const auto helpShown = [](const LoggedSince& logged) {
        return logged.text().find("Battle help mirel/text/replay_help.txt") != std::string::npos;
    };
    {
        LoggedSince logged;
        playBack(*replay);
        ASSERT_TRUE(helpShown(logged)) << "a playback shows its help at its start";
    }
    // (action cursor, seeking) at each pause point.
    std::vector<std::pair<int32_t, bool>> points;
    pausePoint = [&](CObjBattle& f) {
        if (points.empty())
            f.seekReplay(4, -1);
        points.emplace_back(f.replay->actionCursor, f.playbackState.seeking);
    };
    trace.clear();
    LoggedSince logged;
    playBack(*replay);
    ASSERT_FALSE(points.empty());
    EXPECT_FALSE(helpShown(logged)) << "the help waited with the seek on";
    EXPECT_EQ(traced("call 每场战斗开始前的处理").size(), 2u) << "the first pass, then the pass the seek restarted";
    const auto reached = std::find_if(points.begin() + 1, points.end(), [](const auto& p) { return !p.second; });
    ASSERT_NE(reached, points.end()) << "the seek never ended";
    EXPECT_EQ(reached->first, 4);
    EXPECT_EQ(playedHp, liveHp);
    EXPECT_EQ(playedResult, liveResult);
    EXPECT_EQ(playedRounds, liveRounds);
    EXPECT_EQ(replay->actionCursor, int32_t(replay->actions.size()) - 1) << "every action played";
}

// A walk made outside a command (the menu's move, the runners' step) is in
// the record: carried by the command after it when that command walks the
// role there, else as a walk of its own before it or at the action's end.  A
// battle given up (the result set with no command, in an action or before
// one) ends its playback at the same place: the turn's end hook, which hurts
// here, or the next turn's start does not run there.
TEST_F(ReplayPlayback, WalksOutsideACommandAndAGivenUpBattlePlayBackAsTheyWereMade)
{
    script("角色行动后的处理", "#伤 <-- ?S角色受伤资料(1)\n$伤.生命变化 <-- -1\n?S显示伤害(0)\n");
    int walks = 0;
    // One cell towards the other side, when that cell is free.
    const auto step = [&walks](CObjBattle& f, int16_t actor) {
        const CBattleRole& r = *f.roleAt(actor);
        const int32_t y = r.y + (r.team == 0 ? 1 : -1);
        if (!f.canWalk(r.x, y) || f.livingRoleOn(r.x, y))
            return false;
        f.walkRoleTo(actor, r.x, y);
        ++walks;
        return true;
    };
    const auto hurt = [](CObjBattle& f, int16_t actor, int16_t code) {
        f.roleAt(actor == 0 ? 1 : 0)->actionEffect.hpChange = -9;
        attack_info command(actor);
        command.command = code;
        battleRoleAIControl(command);
    };
    struct Case {
        const char* name;
        std::function<void(CObjBattle&, int16_t)> act;
        // The walks of their own the record holds: all, none, or all but the
        // last action's.
        enum { All, None } walkRecords;
        // Where a given-up battle ended; the others end where a side falls.
        ReplayEnding ending = ReplayEnding::Unknown;
        bool givesUpBeforeAnAction = false;
    };
    const Case cases[] = {
        {"a step, then the effects", [&](CObjBattle& f, int16_t a) { step(f, a), hurt(f, a, CMD_APPLY_EFFECTS); },
         Case::All},
        {"a step carried by the command after it",
         [&](CObjBattle& f, int16_t a) {
             step(f, a);
             attack_info rest(a);
             rest.command = CMD_REST;
             battleRoleAIControl(rest);
             hurt(f, a, CMD_APPLY_EFFECTS);
         },
         Case::None},
        {"a step taken back",
         [&](CObjBattle& f, int16_t a) {
             const CBattleRole& r = *f.roleAt(a);
             const int32_t x = r.x, y = r.y;
             if (step(f, a))
                 f.walkRoleTo(a, x, y);
             hurt(f, a, CMD_APPLY_EFFECTS);
         },
         Case::None},
        {"a step, then the battle given up",
         [&](CObjBattle& f, int16_t a) {
             step(f, a);
             if (f.roundCount >= 3)
                 f.result = 2;
             else
                 hurt(f, a, CMD_APPLY_EFFECTS);
         },
         Case::All, ReplayEnding::AfterLastCommands},
        {"the battle given up before an action",
         [&](CObjBattle& f, int16_t a) { step(f, a), hurt(f, a, CMD_APPLY_EFFECTS); }, Case::All,
         ReplayEnding::BeforeLastAction, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lineUp(0, {1}, {3});
        walks = 0;
        battleCommandSource = [&c](CObjBattle& f, int16_t actor) {
            c.act(f, actor);
            return true;
        };
        if (c.givesUpBeforeAnAction)
            battleTraceSink = [this](const std::string& line) {
                trace.push_back(line);
                if (line == "actor 0 round 3" && currentBattle)
                    currentBattle->result = 2;
            };
        std::unique_ptr<CReplayInfo> replay = record();
        battleTraceSink = [this](const std::string& line) { trace.push_back(line); };
        ASSERT_GT(walks, 2);
        int walkRecords = 0;
        for (const ReplayAction& action : replay->actions)
            for (const attack_info& command : action.attacks)
                walkRecords += command.command == CMD_NONE;
        EXPECT_EQ(walkRecords, c.walkRecords == Case::All ? walks : 0);
        ReplayEndState kept;
        ASSERT_TRUE(keptEndState(*replay, kept));
        if (c.ending != ReplayEnding::Unknown) {
            EXPECT_EQ(kept.ending, c.ending);
            EXPECT_EQ(liveResult, 2);
        }
        trace.clear();
        playBack(*replay);
        const std::vector<std::string> commands = traced("command ");
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const std::string& line) { return line.ends_with(" (walk)"); }),
                  walkRecords);
        EXPECT_EQ(playedDigest, kept.digest) << "the roles end on other cells or with other records";
        EXPECT_EQ(playedHp, liveHp);
        EXPECT_EQ(playedResult, liveResult);
        EXPECT_EQ(playedRounds, liveRounds);
        EXPECT_EQ(replay->actionCursor, int32_t(replay->actions.size()) - 1) << "every action played";
    }
}

// A script's change of the running battle's map (修改战场贴图 at each round's
// end) is undone by a rewind, so the field after a seek back shows the
// picture of the battle's start; after the playback the map is as before.
TEST_F(ReplayPlayback, ASeekBackPutsBackTheBattleMapAScriptChanged)
{
    std::unique_ptr<CReplayInfo> replay = record();
    ASSERT_GE(replay->actions.size(), 7u);
    const int32_t map = replay->battleMap;
    ASSERT_TRUE(battleMapLoaded(map));
    const auto tile = [map](int layer) {
        uint16_t value;
        std::memcpy(&value, gameData.BattleFieldMaps.entries[map] + 2 * (layer * kBattleCells + battleCell(5, 6)), 2);
        return int(value);
    };
    const std::string mapBefore(reinterpret_cast<const char*>(gameData.BattleFieldMaps.entries[map]), kBattleMapBytes);
    const int ground = tile(0), building = tile(1);
    script("每回合后的处理", "#伤 <-- ?S角色受伤资料(1)\n$伤.生命变化 <-- -2\n?S显示伤害(0)\n"
                           "?S修改战场贴图(-1, 0, 5, 6, 9)\n?S修改战场贴图(-1, 1, 5, 6, 4)\n");
    // (pass, action cursor, ground, building) at each pause point.
    std::vector<std::array<int, 4>> seen;
    int pass = 0;
    pausePoint = [&](CObjBattle& f) {
        seen.push_back({pass, f.replay->actionCursor, tile(0), tile(1)});
        if (f.replay->actionCursor == 6 && pass == 0) {
            ++pass;
            f.seekReplay(0, -1);
        }
    };
    playBack(*replay);
    ASSERT_EQ(pass, 1);
    // Before the seek the round's end had changed the map.
    const auto changed = std::find_if(seen.begin(), seen.end(), [](const auto& s) { return s[0] == 0 && s[2] == 18; });
    std::string points;
    for (const auto& s : seen)
        points += " " + std::to_string(s[0]) + "/" + std::to_string(s[1]) + "/" + std::to_string(s[2]) + "/" +
                  std::to_string(s[3]);
    ASSERT_NE(changed, seen.end()) << "the script changed no tile:" << points;
    EXPECT_EQ((*changed)[3], 8);
    // The first pause point of the pass after the seek: the map of the start.
    const auto again = std::find_if(seen.begin(), seen.end(), [](const auto& s) { return s[0] == 1; });
    ASSERT_NE(again, seen.end());
    EXPECT_LE((*again)[1], 0);
    EXPECT_EQ((*again)[2], ground);
    EXPECT_EQ((*again)[3], building);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(gameData.BattleFieldMaps.entries[map]), kBattleMapBytes) ==
                mapBefore)
        << "the played battle's tile changes stay in the game";
}

// Ctrl+Right held at the last action: its repeats reach the field through
// the playback bar, find nothing ahead and start no seek, so the playback
// ends after that action.
TEST_F(ReplayPlayback, RightHeldAtTheLastActionStartsNoSeekAndThePlaybackEnds)
{
    std::unique_ptr<CReplayInfo> replay = record();
    const int32_t last = int32_t(replay->actions.size()) - 1;
    ASSERT_GE(last, 2);
    int visits = 0, seeks = 0;
    pausePoint = [&](CObjBattle& f) {
        ASSERT_NE(f.playbackState.playbackBar, nullptr);
        if (f.replay->actionCursor != last || ++visits > 3)
            return; // a playback that would never end ends after three
        for (int repeat = 0; repeat < 5; ++repeat)
            for (int modifiers : {int(KMOD_LCTRL), 0}) {
                KeyMessageData data{SDLK_RIGHT, modifiers};
                f.send_message(MSG_KEY, KEY_PRESS, &data);
                seeks += f.playbackState.seeking ? 1 : 0;
            }
    };
    playBack(*replay);
    EXPECT_GE(visits, 1);
    EXPECT_EQ(seeks, 0);
    EXPECT_EQ(traced("call 每场战斗开始前的处理").size(), 2u) << "live, then one pass";
    EXPECT_EQ(playedHp, liveHp);
}

TEST_F(ReplayPlayback, SeekTargetsAreLimitedAndALongOneShowsAHint)
{
    std::unique_ptr<CReplayInfo> replay = record();
    const int32_t last = int32_t(replay->actions.size()) - 1;
    struct Row {
        int32_t action, attack, seekAction, seekAttack;
        bool hint;
    };
    for (const Row& row : {Row{-5, -7, 0, -1, false}, Row{10, 2, std::min(10, last), 2, false},
                           Row{1000, -1, last, -1, true}}) {
        CObjBattle field(replay.get());
        currentBattle = &field;
        field.seekReplay(row.action, row.attack);
        EXPECT_EQ(field.playbackState.seekAction, row.seekAction);
        EXPECT_EQ(field.playbackState.seekAttack, row.seekAttack);
        EXPECT_TRUE(field.playbackState.seeking && replaySeeking && field.playbackState.rewindPending);
        EXPECT_EQ(field.battleLogText.find("快进快退") != std::string::npos, row.hint) << row.action;
        field.stopSeeking();
        EXPECT_FALSE(field.playbackState.seeking || replaySeeking);
        // The field has not started playing: the seek ends paused.
        EXPECT_TRUE(animationPause && messagePause);
        animationPause = messagePause = false;
        currentBattle = nullptr;
    }
}

// A long seek takes input at its pause points, on the game's clock (which
// moves 100 ms here at each pause point where the playback could hold):
// Escape stops it within half a second where it has come and asks the
// playback's stop question, which ends the playback or lets it go on from
// there; a closed window asks the quit question while the seek goes
// on; the signal ends the game; every other press and pointer move is taken
// out of the queue and left unanswered (their releases stay queued).
TEST_F(ReplayPlayback, ALongSeekTakesEscapeTheQuitQuestionAndTheSignalAtItsPausePoints)
{
    // Nobody is hurt: the battle runs to its round limit.
    for (const char* name : kScripts)
        script(name, "; 不做什么\n");
    onAction = nullptr;
    const std::unique_ptr<CReplayInfo> replay = record();
    const int32_t last = int32_t(replay->actions.size()) - 1;
    ASSERT_GT(last, 400);
    ASSERT_EQ(liveRounds, 151);
    static int quitAsked = 0;
    quitAsked = 0;
    uiCallouts.quitRequest = [] { ++quitAsked; };
    struct Row {
        const char* name;
        std::function<void(UiHarness&)> input;
        char answer;            // to the stop question; 0 none comes
        bool playedToTheEnd;    // the recorded battle's end reached
        int quitQuestions;
        bool quits;             // the game's quit leaves the battle
    };
    const Row rows[] = {
        {"Escape, then yes", [](UiHarness& ui) { ui.tapKey(SDLK_ESCAPE); }, 'y', false, 0, false},
        {"Escape, then no", [](UiHarness& ui) { ui.tapKey(SDLK_ESCAPE); }, 'n', true, 0, false},
        {"Alt+Escape, a space and a click",
         [](UiHarness& ui) {
             ui.tapKey(SDLK_ESCAPE, KMOD_LALT);
             ui.tapKey(SDLK_SPACE);
             ui.clickButton(1, 100, 408);
         },
         0, true, 0, false},
        {"the window closed", [](UiHarness& ui) { ui.closeWindow(); }, 0, true, 1, false},
        {"the signal", [](UiHarness&) { quitSignalReceived = 1; }, 0, false, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        quitAsked = 0;
        trace.clear();
        playedRounds = 0;
        uint32_t pressedAt = 0, lastSeekingAt = 0;
        int32_t stoppedAt = -1, lastSeekingCursor = -1;
        pausePoint = [&](CObjBattle& f) {
            if (!f.playbackState.seeking) {
                if (pressedAt == 0 && f.replay->actionCursor <= 0) {
                    f.seekReplay(last, -1);
                } else if (pressedAt != 0 && stoppedAt < 0) {
                    stoppedAt = f.replay->actionCursor;
                }
                return;
            }
            ui().advance(100);
            lastSeekingAt = getTicks();
            lastSeekingCursor = f.replay->actionCursor;
            if (pressedAt == 0 && f.replay->actionCursor >= 50) {
                pressedAt = getTicks();
                row.input(ui());
                if (row.answer)
                    after(100, [this, &row] { ui().tapKey(row.answer); });
            }
        };
        bool quit = false;
        try {
            playBack(*replay);
        } catch (const ZYR_Exception& e) {
            quit = e.errorNumber() == ERR_GAME_QUIT;
        }
        quitSignalReceived = 0;
        EXPECT_EQ(quit, row.quits);
        ASSERT_NE(pressedAt, 0u);
        if (row.answer) {
            // Heard within half a second of the game's clock, far before
            // the seek's end.
            EXPECT_LE(lastSeekingAt - pressedAt, 500u);
            EXPECT_LT(lastSeekingCursor, 80);
        } else if (!row.quits) {
            EXPECT_EQ(stoppedAt, last) << "the seek ran to its end";
        }
        EXPECT_EQ(playedRounds == liveRounds, row.playedToTheEnd) << playedRounds;
        EXPECT_EQ(traced("result ").empty(), !row.playedToTheEnd);
        EXPECT_EQ(quitAsked, row.quitQuestions);
        // What the seek took leaves no press behind; the releases stay.
        SDL_Event left;
        EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_KEYDOWNMASK | SDL_MOUSEBUTTONDOWNMASK), 0);
        EXPECT_FALSE(replaySeeking || animationPause || messagePause);
        while (SDL_PollEvent(&left)) {
        }
    }
}

// Escape given to the field after a seek was asked for and before the battle
// reached the pause point where it would begin drops the seek (nothing is
// played again) and asks the stop question; yes ends the playback there.
TEST_F(ReplayPlayback, EscapeBeforeASeekBeginsDropsItAndAsksToStop)
{
    std::unique_ptr<CReplayInfo> replay = record();
    const int32_t last = int32_t(replay->actions.size()) - 1;
    ASSERT_GE(last, 4);
    bool dropped = false;
    pausePoint = [&](CObjBattle& f) {
        if (f.replay->actionCursor != 2 || dropped)
            return;
        f.seekReplay(last, -1);
        ASSERT_TRUE(f.playbackState.seeking && f.playbackState.rewindPending);
        ui().tapKey('y');
        KeyMessageData escape{SDLK_ESCAPE, 0};
        EXPECT_EQ(f.send_message(MSG_KEY, KEY_PRESS, &escape), 1);
        // Dropped, the hint hidden, and stopped by the answer.
        dropped = !f.playbackState.seeking && !f.battleLog->isVisible() && f.result == 1;
    };
    trace.clear();
    playBack(*replay);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(traced("call 每场战斗开始前的处理").size(), 1u) << "no pass of a seek";
    EXPECT_TRUE(traced("result ").empty()) << "stopped before its end";
    EXPECT_FALSE(replaySeeking || animationPause || messagePause);
}

TEST_F(ReplayPlayback, AStopEndsTheBattleWonAtOnceWithoutItsEndHooks)
{
    std::unique_ptr<CReplayInfo> replay = record();
    ASSERT_GE(replay->actions.size(), 4u);
    trace.clear();
    pausePoint = [](CObjBattle& f) {
        if (f.replay->actionCursor == 2)
            f.stopPlayback();
    };
    lastBattleResult = 5;
    const std::string before = gameBytes();
    playBack(*replay);
    EXPECT_TRUE(traced("call 每场战斗结束后的处理").empty());
    EXPECT_TRUE(traced("result ").empty()) << "no result message";
    EXPECT_LT(replay->actionCursor, int32_t(replay->actions.size()) - 1);
    EXPECT_EQ(gameBytes(), before);
    EXPECT_FALSE(replaySeeking || animationPause || messagePause);
}

// Whatever error stops a playback in its middle (a hook's script, a record
// naming a role the field does not have in a turn, a command or an effect,
// anything else the showing meets) stops the playback, not the game: the
// log says why, the battle ends there without its result, and the game comes
// back as on every other way out.  Only the game's quit goes on.
TEST_F(ReplayPlayback, AnErrorMidPlaybackStopsItAndGivesTheGameBack)
{
    std::unique_ptr<CReplayInfo> recorded = record();
    const std::vector<uint8_t> bytes = recorded->serialized();
    // The first turn of role 0 after the first round's marker, and its first command.
    const auto roleTurn = [](CReplayInfo& r) -> ReplayAction& {
        for (ReplayAction& action : r.actions)
            if (action.actor == 0 && !action.attacks.empty() && !action.damageLists.empty() &&
                !action.damageLists[0].empty())
                return action;
        ADD_FAILURE() << "no turn of role 0 with a command and its effects";
        return r.actions[0];
    };
    // Its number as the player counts the actions, from 1.
    const auto turnNumber = [&roleTurn](CReplayInfo& r) {
        return std::to_string(&roleTurn(r) - r.actions.data() + 1);
    };
    struct Case {
        const char* name;
        std::function<std::string(CReplayInfo&)> damage; // the log line it gives
        const char* alsoLogged;
    };
    const Case cases[] = {
        {"a hook's script error",
         [this](CReplayInfo&) {
             script("每回合后的处理", "#伤 <-- ?S角色受伤资料(99)\n");
             return std::string("Battle replay of battle 0 stops on a script error: ");
         },
         "战场ID为 99 的人物不存在"},
        {"a turn of nobody",
         [&](CReplayInfo& r) {
             const std::string number = turnNumber(r);
             roleTurn(r).actor = 7;
             return "Battle replay of battle 0 stops: 录像第" + number + "个行动属于战场上没有的人物（战场ID 7）。";
         },
         ""},
        {"a command of nobody",
         [&](CReplayInfo& r) {
             roleTurn(r).attacks[0].actor = 64;
             roleTurn(r).attacks[0].command = CMD_REST;
             return "Battle replay of battle 0 stops: 录像第" + turnNumber(r) +
                    "个行动的指令属于战场上没有的人物（战场ID 64）。";
         },
         ""},
        {"an effect of nobody",
         [&](CReplayInfo& r) {
             roleTurn(r).damageLists[0][0].battleIndex = 30000;
             return "Battle replay of battle 0 stops: 录像第" + turnNumber(r) +
                    "个行动的效果属于战场上没有的人物（战场ID 30000）。";
         },
         ""},
        {"an error of the showing",
         [this](CReplayInfo&) {
             pausePoint = [](CObjBattle& f) {
                 if (f.replay->actionCursor == 2)
                     throw ZYR_Exception(ERR_INDEX, "错误：人物的出招动画索引值(%d)过大。", 1016);
             };
             return std::string("Battle replay of battle 0 stops: 错误：人物的出招动画索引值(1016)过大。");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReplayInfo replay;
        const uint8_t* cursor = bytes.data();
        ASSERT_EQ(replay.parse(cursor, bytes.data() + bytes.size()), int32_t(bytes.size()));
        replay.loaded = true;
        const std::string line = c.damage(replay);
        ExpectLogged stopped(line);
        ExpectLogged also(c.alsoLogged);
        const std::string before = gameBytes();
        const std::string words(reinterpret_cast<const char*>(gameData.GameStateWords), sizeof gameData.GameStateWords);
        trace.clear();
        EXPECT_NO_THROW(playBack(replay));
        EXPECT_TRUE(traced("result ").empty()) << "the battle ended without its result";
        EXPECT_EQ(gameBytes(), before);
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(gameData.GameStateWords),
                                sizeof gameData.GameStateWords) == words);
        EXPECT_FALSE(replaySeeking || animationPause || messagePause);
        pausePoint = nullptr;
        script("每回合后的处理", "#伤 <-- ?S角色受伤资料(1)\n$伤.生命变化 <-- -2\n?S显示伤害(0)\n");
    }
    // The game's quit still leaves the battle, and the game comes back.
    pausePoint = [](CObjBattle& f) {
        if (f.replay->actionCursor == 2)
            throw ZYR_Exception(ERR_GAME_QUIT, "Game quit.");
    };
    GameVersion = "V3.30";
    const std::string before = gameBytes();
    EXPECT_THROW(playBack(*recorded), ZYR_Exception);
    EXPECT_EQ(gameBytes(), before);
    EXPECT_FALSE(replaySeeking || animationPause || messagePause);
}

// An error in the playback's set-up (here its pictures, of a battle map the
// field does not have) stops the playback with its message as one of its
// loop does: it used to leave the battle and end the game.  No field is
// shown, and the game comes back as it was.
TEST_F(ReplayPlayback, AnErrorInTheSetUpStopsThePlaybackAndGivesTheGameBack)
{
    std::unique_ptr<CReplayInfo> recorded = record();
    const std::string before = gameBytes();
    const int16_t maps = int16_t(gameData.BattleFieldMaps.count);
    CObjBattle* field = new CObjBattle(recorded.get());
    currentBattle = field;
    field->mapNumber = maps;
    // Drawn (the bar without its pictures here): the stop's box waits for a key.
    ExpectLogged bar("The playback bar's picture");
    trace.clear();
    headlessMode = false;
    after(50, [this] { ui().tapKey(SDLK_RETURN); });
    const std::string stop = "Battle replay of battle 0 stops: Battle scene number " + std::to_string(maps) +
                             " is larger than the total number " + std::to_string(maps) + ".";
    ExpectLogged stopped(stop);
    EXPECT_NO_THROW(field->runBattle(false, false));
    headlessMode = true;
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(traced("round ").empty());
    currentBattle = nullptr;
    delete field;
    EXPECT_EQ(gameBytes(), before);
    EXPECT_FALSE(replaySeeking || animationPause || messagePause);
}

// The state words a replay writes (its crafted item and crafted armour arts)
// are the game's own again after the playback, as every other word.
TEST_F(ReplayPlayback, APlaybackLeavesTheGamesStateWordsAsItFoundThem)
{
    std::unique_ptr<CReplayInfo> replay = record();
    gameData.GameStateWords[StateWord::craftedItem] = 4;
    gameData.GameStateWords[StateWord::craftedArmourInternalArt] = 5;
    gameData.GameStateWords[StateWord::craftedArmourLightArt] = 6;
    replay->craftedItem = 20;
    replay->craftedArmourInternalArt = 21;
    replay->craftedArmourLightArt = -1;
    const std::string words(reinterpret_cast<const char*>(gameData.GameStateWords), sizeof gameData.GameStateWords);
    int16_t craftedWhilePlaying = -1;
    pausePoint = [&](CObjBattle&) { craftedWhilePlaying = gameData.GameStateWords[StateWord::craftedItem]; };
    playBack(*replay);
    EXPECT_EQ(craftedWhilePlaying, 20) << "the battle plays with its recorded crafted item";
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(gameData.GameStateWords), sizeof gameData.GameStateWords) ==
                words);
    EXPECT_EQ(gameData.GameStateWords[StateWord::craftedItem], 4);
}

// The record holds the mode its battle played (1 here); the game's own mode,
// also the 0 of a game that never chose one (the title's), comes back
// whether the playback ends, is stopped or breaks.
TEST_F(ReplayPlayback, EveryWayOutGivesTheGameItsOwnBattleModeBack)
{
    std::unique_ptr<CReplayInfo> replay = record();
    ASSERT_EQ(replay->battleMode, 1);
    enum class Way { End, Stop, Error, Quit };
    for (const int32_t mode : {0, 1, 2}) {
        for (const Way way : {Way::End, Way::Stop, Way::Error, Way::Quit}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " way " + std::to_string(int(way)));
            int32_t modeWhilePlaying = -1;
            pausePoint = [&](CObjBattle& f) {
                modeWhilePlaying = gameData.battleMode;
                if (f.replay->actionCursor != 2)
                    return;
                if (way == Way::Stop)
                    f.stopPlayback();
                if (way == Way::Error)
                    throw ZYR_Exception(ERR_INTERNAL, "broken mid-playback");
                if (way == Way::Quit)
                    throw ZYR_Exception(ERR_GAME_QUIT, "Game quit.");
            };
            gameData.battleMode = mode;
            ExpectLogged stopped(way == Way::Error ? "Battle replay of battle 0 stops: broken mid-playback" : "");
            if (way == Way::Quit)
                EXPECT_THROW(playBack(*replay), ZYR_Exception);
            else
                playBack(*replay);
            EXPECT_EQ(modeWhilePlaying, 1) << "the battle plays in its recorded mode";
            EXPECT_EQ(gameData.battleMode, mode);
        }
    }
}

TEST_F(ReplayPlayback, ARecordThatDoesNotFitTheGameIsNotPlayed)
{
    std::unique_ptr<CReplayInfo> replay = record();
    replay->participantRoles[0] = int16_t(gameData.roleCount + 5);
    const std::string before = gameBytes();
    trace.clear();
    ExpectLogged refused("is not played");
    playBack(*replay);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gameBytes(), before);
}

TEST_F(ReplayPlayback, SpecialMoveHitsAnswersFromTheComingSet)
{
    fighter(1, 100);
    fighter(3, 100);
    CObjBattle& f = makeField(0);
    f.addRole(1, false, 10, 10, false, false);
    f.addRole(3, true, 12, 10, true, false);
    const auto answer = [&](const char* call) {
        f.roleAt(0)->actionEffect.clear();
        runScript(utf8(u8"#伤 <-- ?S角色受伤资料(0)\n$伤.生命变化 <-- ?S特技是否命中") + call + "\n");
        return int(f.roleAt(0)->actionEffect.hpChange);
    };
    EXPECT_EQ(answer("(1, 100)"), 1);
    EXPECT_EQ(answer("(1, 0)"), 0);
    // In playback: the recorded dodge of the set the coming apply loads.
    CReplayInfo r;
    r.actions.emplace_back(int16_t(0), int16_t(1), uint8_t(0));
    r.actions[0].baseStates = {effect(1, -3, true), separator(), effect(0, -1)};
    f.playback = true;
    f.replay = &r;
    r.nextAction();
    EXPECT_EQ(answer("(1, 100)"), 0) << "dodged";
    EXPECT_EQ(answer("(0, 0)"), 1) << "no snapshot of role 0 in this set";
    ++r.setsRead[r.playbackPlace()];
    EXPECT_EQ(answer("(1, 0)"), 1) << "the next set does not have role 1";
    f.playback = false;
    f.replay = nullptr;
}

} // namespace
