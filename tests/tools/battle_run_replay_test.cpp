// battle_run --verify on hostile replays made here from the kept ones and
// from battles recorded now: a replay naming things past the demo's tables
// is refused with the check's reason, one of another crafted item leaves
// the game's own state words, a flipped HP change, a set of effects never
// applied and raw damaged bytes are not "ok", and a rule script failing in
// a playback stops the playback, not the runner.
#include "battle_run_fixture.h"
#include "hostile_replays.h"
#include "battle/replays/replay_digest.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_sample.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kKeptReplays = std::string(MIREL_SOURCE_DIR) + "/tests/fixtures/replays/";

class HostileReplayTest : public BattleRunSuite {};

// A kept replay or one recorded now, as the game reads it.
std::unique_ptr<CReplayInfo> loadedReplay(const std::string& path)
{
    auto replay = std::make_unique<CReplayInfo>();
    EXPECT_GT(replay->loadFromFile(path.c_str()), 0) << path;
    return replay;
}

// The line verify prints for the file: what follows "verify FILE: ".
std::string verdictOf(const std::string& output, const std::string& file)
{
    const std::string head = "verify " + file + ": ";
    for (const std::string& line : linesOf(output))
        if (line.rfind(head, 0) == 0)
            return line.substr(head.size());
    return "(no verdict)";
}

// A replay whose records name an item past the demo's 968 items, with no
// participants, or with a bag item past the table, is refused with the
// check's reason before anything is played: before, the playback wrote it
// into the game and the rule scripts' error ended the runner.  So is one
// whose lead strikes with frames no action set can hold.
TEST_F(HostileReplayTest, AReplayNamingThingsPastTheTablesIsRefusedWithTheChecksReason)
{
    TempDir files;
    const std::unique_ptr<CReplayInfo> kept = loadedReplay(kKeptReplays + "bandits_turns.zyrrep");
    ASSERT_FALSE(kept->participantRoles.empty());
    const std::string lead = std::to_string(kept->participantRoles[0]);
    struct Case {
        const char* name;
        std::function<void(CReplayInfo&)> change;
        std::string reason;
    };
    const Case cases[] = {
        {"weapon", [](CReplayInfo& r) { r.participantRecords[0][RoleField::Weapon] = 968; },
         "participant 0 (role " + lead + ") wears item 968 as its weapon, outside the item table"},
        {"learned", [](CReplayInfo& r) { r.participantRecords[0][RoleField::ArtFirst + 1] = 30000; },
         "participant 0 (role " + lead + ") has learned art 30000 in slot 2, outside the art table"},
        {"nobody", clearParticipants, "the battle has no participants"},
        {"bag", [](CReplayInfo& r) { r.bag[0] = {968, 1}; }, "bag slot 0 holds item 968, outside the item table"},
        {"action set", [](CReplayInfo& r) { r.participantRecords[0][RoleField::Figure] = 1016; },
         "participant 0 (role " + lead + ") strikes with action set 1016, outside 0-999"},
        {"frames", [](CReplayInfo& r) { r.participantRecords[0][RoleField::ActionFramesFirst + 1] = 32767; },
         "participant 0 (role " + lead + ") strikes with 131100 frames, more than the 10000 an action set can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CReplayInfo> replay = loadedReplay(kKeptReplays + "bandits_turns.zyrrep");
        c.change(*replay);
        const std::string file = files.file(std::string(c.name) + ".zyrrep");
        replay->saveToFile(file.c_str());
        const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", file});
        EXPECT_EQ(played.exitStatus, 1) << played.output;
        EXPECT_EQ(verdictOf(played.output, file), "refused: " + c.reason) << played.output;
        EXPECT_EQ(played.output.find("exception:"), std::string::npos) << played.output;
    }
}

// Made from the kept bandit payload: its six participants repeated to 143
// (one more than a battle's role slots; at 4097 the last found no free cell
// and the set-up's error ended the runner, as it ended the game), and
// payloads that unpack to 3.9 million round markers or turns (refused before
// any room is set aside for them), or one effect of 4.19 million buffs
// (before, these took seconds, hundreds of MB and a line per buff).  Each is
// refused with its reason, and a check writes nothing into the data folder.
TEST_F(HostileReplayTest, ACrowdAndPayloadsOfMillionsAreRefusedAndAVerifyWritesNothing)
{
    TempDir files;
    struct Case {
        const char* name;
        std::string payload;
        std::string reason;
    };
    const Case cases[] = {
        {"crowd", hostile_replays::crowdPayload(kReplayMostParticipants + 1),
         "more participants than the 142 role slots of a battle"},
        {"markers", hostile_replays::markersPayload(),
         "its record would take more than the 128 MiB of memory a replay may use"},
        {"turns", hostile_replays::turnsPayload(),
         "its record would take more than the 128 MiB of memory a replay may use"},
        {"buffs", hostile_replays::buffsPayload(), "an effect with more new buffs than the 9 states and 32768 arts"},
    };
    std::vector<std::string> arguments = {"--data", demo->path(), "--verify"};
    for (const Case& c : cases) {
        const std::string file = files.file(std::string(c.name) + ".zyrrep");
        hostile_replays::writeReplayDocument(c.payload, file);
        arguments.push_back(file);
    }
    // The kept replay plays, with the replay's help unset in the settings.
    arguments.push_back(kKeptReplays + "bandits_turns.zyrrep");
    const std::string settings = demo->read("config.xml");
    ASSERT_EQ(settings.find("ShowHelpWhenReplay"), std::string::npos);
    const ProgramResult played = run(kBattleRun, arguments);
    EXPECT_EQ(played.exitStatus, 1) << played.output;
    EXPECT_EQ(played.output.find("exception:"), std::string::npos) << played.output;
    for (const Case& c : cases)
        EXPECT_EQ(verdictOf(played.output, files.file(std::string(c.name) + ".zyrrep")), "refused: " + c.reason)
            << played.output;
    EXPECT_EQ(verdictOf(played.output, kKeptReplays + "bandits_turns.zyrrep"), "ok") << played.output;
    EXPECT_EQ(demo->read("config.xml"), settings);
}

// The replay's crafted item and crafted armour arts (state words 14-16) are
// the game's own again after the playback, as every other word.
TEST_F(HostileReplayTest, AReplayOfAnotherCraftedItemLeavesTheGamesOwn)
{
    TempDir files;
    const std::unique_ptr<CReplayInfo> replay = loadedReplay(kKeptReplays + "sparring_turns.zyrrep");
    replay->craftedItem = int16_t(replay->craftedItem == 5 ? 6 : 5);
    replay->craftedArmourInternalArt = int16_t(replay->craftedArmourInternalArt == 3 ? 4 : 3);
    replay->craftedArmourLightArt = int16_t(replay->craftedArmourLightArt == 7 ? 8 : 7);
    const std::string file = files.file("crafted.zyrrep");
    replay->saveToFile(file.c_str());
    const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", file});
    EXPECT_EQ(played.exitStatus, 0) << played.output;
    EXPECT_EQ(verdictOf(played.output, file), "ok") << played.output;
}

// Verify holds the playback against the record: a recorded HP change flipped
// by one bit plays to another end than the recording kept; a set of effects
// the playback never applies is named by its place; a raw damaged byte is
// refused with its reason.
TEST_F(HostileReplayTest, VerifyNamesTheEffectAndTheRoleWhereAPlaybackLeavesItsRecord)
{
    TempDir files;
    const std::string recorded = files.file("recorded.zyrrep");
    const ProgramResult live = run(kBattleRun, {"--data", demo->path(), "--battle", "1", "--mode", "1", "--seed", "3",
                                                "--record", recorded});
    ASSERT_EQ(live.exitStatus, 0) << live.output;
    const std::unique_ptr<CReplayInfo> original = loadedReplay(recorded);
    ReplayEndState end;
    ASSERT_TRUE(keptEndState(*original, end)) << "the recording keeps how the battle ended";
    ASSERT_GE(end.roles, int32_t(original->participantRoles.size()));

    // The last blow to a role that lives on, after its last healing, not at
    // its full HP: one point lighter (an even HP change with its low bit set).
    struct Place {
        size_t action;
        int list; // -1 the base states
        size_t effect;
    };
    const auto listAt = [](CReplayInfo& r, const Place& p) -> ReplayAction::EffectList& {
        ReplayAction& action = r.actions[p.action];
        return p.list < 0 ? action.baseStates : action.damageLists[size_t(p.list)];
    };
    std::vector<Place> order;
    for (size_t a = 0; a < original->actions.size(); ++a)
        for (int l = -1; l < int(original->actions[a].damageLists.size()); ++l)
            for (size_t e = 0; e < listAt(*original, Place{a, l, 0}).size(); ++e)
                order.push_back(Place{a, l, e});
    std::optional<Place> blow;
    std::set<int> healedLater;
    for (auto at = order.rbegin(); at != order.rend() && !blow; ++at) {
        const RoleActionEffect& effect = listAt(*original, *at)[at->effect];
        if (effect.battleIndex < 0 || size_t(effect.battleIndex) >= end.kept.size())
            continue;
        if (effect.hpChange > 0)
            healedLater.insert(effect.battleIndex);
        const ReplayRoleEnd& role = end.kept[size_t(effect.battleIndex)];
        if (effect.hpChange < 0 && (effect.hpChange & 1) == 0 && !healedLater.count(effect.battleIndex) &&
            role.alive && role.hp >= 1 && role.hp < role.maxHp)
            blow = *at;
    }
    ASSERT_TRUE(blow.has_value()) << "no blow to flip in:\n" << live.output;
    {
        const std::unique_ptr<CReplayInfo> replay = loadedReplay(recorded);
        RoleActionEffect& effect = listAt(*replay, *blow)[blow->effect];
        effect.hpChange ^= 1; // one point less
        const std::string file = files.file("flipped.zyrrep");
        replay->saveToFile(file.c_str());
        const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", file});
        EXPECT_EQ(played.exitStatus, 1) << played.output;
        const ReplayRoleEnd& role = end.kept[size_t(effect.battleIndex)];
        const std::string expected = "role " + std::to_string(effect.battleIndex) + " (number " +
                                     std::to_string(role.role) + ") ends with team " + std::to_string(role.team) +
                                     " alive 1 hp " + std::to_string(role.hp + 1) + "/" + std::to_string(role.maxHp);
        EXPECT_EQ(verdictOf(played.output, file).rfind(expected, 0), 0u)
            << verdictOf(played.output, file) << "\n" << expected;
    }
    {
        // A second set recorded where the playback applies only one.
        const std::unique_ptr<CReplayInfo> replay = loadedReplay(recorded);
        ReplayAction::EffectList& list = listAt(*replay, *blow);
        const size_t separators = size_t(std::count_if(list.begin(), list.end(), [](const RoleActionEffect& e) {
            return isSetSeparator(e);
        }));
        RoleActionEffect separator;
        separator.init(-1);
        list.push_back(separator);
        RoleActionEffect extra;
        extra.init(0);
        extra.mpChange = -1;
        list.push_back(extra);
        const std::string file = files.file("extra.zyrrep");
        replay->saveToFile(file.c_str());
        const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", file});
        EXPECT_EQ(played.exitStatus, 1) << played.output;
        EXPECT_EQ(verdictOf(played.output, file),
                  "action " + std::to_string(blow->action) + ", list " + std::to_string(blow->list) + ": applied " +
                      std::to_string(separators + 1) + " sets of effects, recorded " + std::to_string(separators + 2))
            << played.output;
    }
    // Raw bytes of the file damaged: each refused with a reason, or played
    // and found unlike its record; never "ok", never a reason left empty.
    const std::string bytes = files.read("recorded.zyrrep");
    ASSERT_GT(bytes.size(), 16u);
    for (const size_t at : {size_t(0), size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(at);
        std::string damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x40);
        const std::string file = files.file("byte" + std::to_string(at) + ".zyrrep");
        files.write("byte" + std::to_string(at) + ".zyrrep", damaged);
        const ProgramResult played = run(kBattleRun, {"--data", demo->path(), "--verify", file});
        EXPECT_EQ(played.exitStatus, 1) << played.output;
        const std::string verdict = verdictOf(played.output, file);
        EXPECT_NE(verdict, "ok");
        EXPECT_NE(verdict, "refused: ");
        EXPECT_NE(verdict, "(no verdict)") << played.output;
    }
}

// A rule script that fails while a replay plays stops the playback with its
// message: the runner (as the game) goes on and the game is given back.
TEST_F(HostileReplayTest, AScriptErrorStopsThePlaybackNotTheRunner)
{
    TempDir copy;
    std::filesystem::copy(demo->path(), copy.path(), std::filesystem::copy_options::recursive);
    copy.write("mirel/velt/每回合后的处理.velt", "#伤 <-- ?S角色受伤资料(99)\n");
    const std::string file = kKeptReplays + "sparring_turns.zyrrep";
    const ProgramResult played = run(kBattleRun, {"--data", copy.path(), "--verify", file, file});
    EXPECT_EQ(played.exitStatus, 1) << played.output;
    EXPECT_EQ(played.output.find("exception:"), std::string::npos) << played.output;
    const std::string verdict = verdictOf(played.output, file);
    // Stopped before its result, after the warnings the runner counts.
    EXPECT_EQ(verdict, "the playback stopped before its end") << played.output;
    // Both files were played: the first stop left nothing behind.
    size_t verdicts = 0;
    for (const std::string& line : linesOf(played.output))
        verdicts += line == "verify " + file + ": " + verdict;
    EXPECT_EQ(verdicts, 2u) << played.output;
}

} // namespace
