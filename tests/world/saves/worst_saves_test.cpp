// The worst slot and profiles a player can be handed: every count at its
// bound at once loads; one count one past its bound is refused (a slot) or set
// aside (a profile) and the game stays as it was; a slot declaring more bytes
// than a slot can hold is refused before it is unpacked; a game holding more
// than a slot may is not saved, except relation numbers, of which the save
// keeps what fits; a failed allocation while decoding is a refusal.
#include "save_game_fixture.h"
#include "support/worst_saves.h"

#include "world/saves/cycle_profile.h"

#include "world/rules/role_growth.h"

#include <unistd.h>

#include <map>
#include <new>
#include <numeric>
#include <set>

namespace {

using worst_saves::CycleCounts;
using worst_saves::StoryCounts;

class WorstSavesTest : public SaveGameTest {
protected:
    void SetUp() override
    {
        SaveGameTest::SetUp();
        fillGame();
        compressSaves = false;
        ASSERT_EQ(writeSaveSlot(1), 0);
        saved = slotEntries(folder().file("save/mirel_save1.zx"));
        roles = worst_saves::slotRoles(saved, 1, dataFolder);
        // No boxes: the log names each refusal.
        replaySeeking = true;
        RemindIncompatible = 0;
    }

    // Slot 1 as saved, made the worst with this story state (written plainly:
    // the compressed container is the same with or without; the scene layers
    // of every scene or as saved).
    void writeWorstSlot(const StoryCounts& story, bool allLayers = true)
    {
        ASSERT_TRUE(worst_saves::writeSlot(folder().file("save/mirel_save1.zx"),
                                           worst_saves::worstSlot(saved, 1, dataFolder, story, allLayers), false));
    }
    void writeProfiles(uint32_t items, uint32_t companions, const CycleCounts& cycles)
    {
        ASSERT_TRUE(worst_saves::writeProfile(folder().file(kGlobalProfilePath),
                                              worst_saves::globalProfile(items, companions)));
        ASSERT_TRUE(worst_saves::writeProfile(folder().file(kCycleProfilePath), worst_saves::cycleProfile(cycles, roles)));
    }

    const RecordSections dataFolder = RecordSections::of(kRoles, kItems, kScenes, kArts, kShops);
    const StoryCounts worstStory = worst_saves::worstStory(kRoles, kRoles);
    const CycleCounts worstCycles = worst_saves::worstCycles({kCompanionSlots, kRoles});
    worst_saves::Entries saved;
    std::vector<RoleRecord> roles;
};

size_t relationNumbers()
{
    size_t numbers = 0;
    for (const auto& [role, set] : gameData.RelationTable)
        numbers += set.size();
    return numbers;
}

TEST_F(WorstSavesTest, TheWorstSlotAndProfilesLoadWithEveryCountAtItsBound)
{
    writeWorstSlot(worstStory);
    writeProfiles(kNumberSetLimit, kNumberSetLimit, worstCycles);
    // The bounds that make it: within 11.3 MB for this folder's slot.
    EXPECT_EQ(slotArchiveByteLimit(dataFolder), 11817776u);
    EXPECT_EQ(cycleProfileByteLimit({kCompanionSlots, kRoles}), 1235868u);

    ASSERT_EQ(loadGame(1, 1, 1), 0);
    const GameData& g = gameData;
    EXPECT_EQ(g.roleCount, kRoles);
    EXPECT_EQ(g.RelationTable.size(), size_t(kRoles));
    EXPECT_EQ(relationNumbers(), size_t(kRelationNumberLimit));
    EXPECT_EQ(g.RelationTable.at(0).size(), size_t(kNumberSetLimit));
    for (const auto* set : {&g.ItemsObtained.thisPlaythrough, &g.ItemsObtained.allPlaythroughs,
                            &g.CompanionsMet.thisPlaythrough, &g.CompanionsMet.allPlaythroughs})
        EXPECT_EQ(set->size(), size_t(kNumberSetLimit));
    EXPECT_EQ(g.TaskList.size(), size_t(kTaskListLimit));
    EXPECT_EQ(g.CarriedLevels.size(), size_t(kRoles));
    ASSERT_EQ(g.DifficultyMetRoles.size(), size_t(kProfileCycles));
    for (int cycle = 0; cycle < kProfileCycles; ++cycle) {
        EXPECT_EQ(g.DifficultyMetRoles[size_t(cycle)].size(), size_t(kNumberSetLimit));
        EXPECT_EQ(g.CycleCompanionValues[size_t(cycle)].size(), size_t(kCompanionSlots));
        EXPECT_EQ(g.CycleRoleSnapshots[size_t(cycle)].size(), size_t(kRoles));
    }
    EXPECT_EQ(g.SceneLayerTable[199][0][0][0], g.SceneLayerTable[3][0][0][0]);
    // The sets went in out of order and hold every number in order.
    EXPECT_EQ(*g.ItemsObtained.thisPlaythrough.begin(), INT16_MIN);
    EXPECT_EQ(*g.ItemsObtained.thisPlaythrough.rbegin(), INT16_MAX);

    // What was loaded saves again and loads back.
    ASSERT_EQ(writeSaveSlot(2), 0);
    gameData.reset();
    ASSERT_EQ(loadGame(2, 1, 1), 0);
    EXPECT_EQ(relationNumbers(), size_t(kRelationNumberLimit));
}

TEST_F(WorstSavesTest, AStoryStateOnePastAnyBoundIsRefusedAndChangesNothing)
{
    const auto past = [this](auto change) {
        StoryCounts counts = worstStory;
        change(counts);
        return counts;
    };
    const struct {
        const char* what;
        StoryCounts story;
        const char* fault;
    } cases[] = {
        {"a key more than roles", past([](StoryCounts& c) { ++c.keys; }),
         "the relations have 341 keys, more than the 340 roles of the slot"},
        {"a set of a repeated number", past([](StoryCounts& c) { ++c.firstSet; }),
         "the relation set of role 0 holds 65537 numbers, more than the 65536 there are"},
        {"a relation number more in all", past([](StoryCounts& c) { ++c.relationNumbers; }),
         "the relation sets hold 262145 numbers up to role 4, more than 262144 in all"},
        {"an item number repeated", past([](StoryCounts& c) { ++c.items; }),
         "the items obtained hold 65537 numbers, more than the 65536 there are"},
        {"a companion repeated", past([](StoryCounts& c) { ++c.companions; }),
         "the companions met hold 65537 numbers, more than the 65536 there are"},
        {"a task repeated", past([](StoryCounts& c) { ++c.tasks; }),
         "the task list holds 65537 tasks, more than 65536, each task once"},
        {"a level more than roles", past([](StoryCounts& c) { ++c.carriedLevels; }),
         "the carried levels hold 341 levels, more than the 340 roles of the data folder"},
    };
    const std::string before = gameSnapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeWorstSlot(c.story, false);
        ExpectLogged refused(std::string("Game progress 1 cannot be loaded: save/j1.grp: ") + c.fault + ".");
        EXPECT_EQ(loadGame(1, 1, 1), 1);
        EXPECT_TRUE(gameSnapshot() == before);
    }
}

TEST_F(WorstSavesTest, ProfilesOnePastABoundAreSetAsideAndTheSlotLoads)
{
    writeWorstSlot(StoryCounts{}, false);
    const auto past = [this](auto change) {
        CycleCounts counts = worstCycles;
        change(counts);
        return counts;
    };
    const struct {
        const char* what;
        uint32_t items, companions;
        CycleCounts cycles;
        const char* profile;  // the profile set aside
        const char* fault;
    } cases[] = {
        {"an item repeated", kNumberSetLimit + 1, 0, CycleCounts{}, "save/profile",
         "the items obtained hold 65537 numbers, more than the 65536 there are"},
        {"a companion repeated", 0, kNumberSetLimit + 1, CycleCounts{}, "save/profile",
         "the companions met hold 65537 numbers, more than the 65536 there are"},
        {"a companion value more", 0, 0, past([](CycleCounts& c) { ++c.companions; }), "save/profile2",
         "the companion values of cycle 1 hold 301 values, more than the 300 companions"},
        {"a role more in a snapshot", 0, 0, past([](CycleCounts& c) { ++c.roles; }), "save/profile2",
         "the role snapshot of cycle 1 holds 341 roles, more than the 340 roles of the data folder"},
        {"a role met repeated", 0, 0, past([](CycleCounts& c) { ++c.metRoles; }), "save/profile2",
         "the roles met in set 1 hold 65537 numbers, more than the 65536 there are"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProfiles(c.items, c.companions, c.cycles);
        std::remove(folder().file("save/profile.bad").c_str());
        std::remove(folder().file("save/profile2.bad").c_str());
        const std::string kept = folder().read(c.profile);
        ExpectLogged setAside(std::string("The profile ") + c.profile + " cannot be read (" + c.fault + "); it is kept as " +
                              c.profile + ".bad");
        ASSERT_EQ(loadGame(1, 1, 1), 0);
        EXPECT_EQ(folder().read(std::string(c.profile) + ".bad"), kept);
    }
}

// A slot whose entries declare more than a slot of this folder can hold is
// refused before anything is unpacked (the story entry of 1,900 keys of
// every number once took 6 GB), and so is a file of twice that, unread.
TEST_F(WorstSavesTest, ASlotLargerThanASlotCanBeIsRefusedUnpacked)
{
    const uint32_t limit = slotArchiveByteLimit(dataFolder);
    auto entries = worst_saves::paddedTo(worst_saves::worstSlot(saved, 1, dataFolder, worstStory), 1, limit);
    const std::string path = folder().file("save/mirel_save1.zx");
    // At the limit it loads (the story entry padded: bytes after it are logged).
    ASSERT_TRUE(worst_saves::writeSlot(path, entries, false));
    {
        ExpectLogged padded("读档时发生错误：预估数据大小与文件大小不同。");
        ASSERT_EQ(loadGame(1, 1, 1), 0);
    }
    const std::string before = gameSnapshot();
    entries["save/j1.grp"] += '\0';
    ASSERT_TRUE(worst_saves::writeSlot(path, entries, false));
    {
        ExpectLogged damaged("文件 save/mirel_save1.zx 已损坏：数据大小超出上限。");
        ExpectLogged refused("Game progress 1 cannot be loaded: save/mirel_save1.zx: not a readable save archive.");
        EXPECT_EQ(loadGame(1, 1, 1), 1);
    }
    // Sparse: no disk is filled.
    ASSERT_EQ(truncate(path.c_str(), off_t(2 * uint64_t(limit) + 1)), 0);
    {
        ExpectLogged refused("Game progress 1 cannot be loaded: save/mirel_save1.zx: the file holds 23635553 bytes, "
                             "more than twice the 11817776 a slot of this data folder can hold.");
        EXPECT_EQ(loadGame(1, 1, 1), 1);
    }
    EXPECT_TRUE(gameSnapshot() == before);
}

// A game loaded from the worst slot goes on and stays saveable: an art
// practised after loading adds a number past the bound, and the save cuts the
// largest sets (filled past any game) by what is too much, logged; the new
// number is kept and the slot loads back.
TEST_F(WorstSavesTest, AGameLoadedAtTheRelationBoundStaysSaveableAsItGoesOn)
{
    writeWorstSlot(worstStory);
    ASSERT_EQ(loadGame(1, 1, 1), 0);
    ASSERT_EQ(relationNumbers(), size_t(kRelationNumberLimit));
    ASSERT_EQ(gameData.RelationTable.count(10), 1u);
    ASSERT_TRUE(gameData.RelationTable.at(10).empty());
    markSkillPractised(10, 77, 10);
    {
        ExpectLogged cut("Game progress 2: the relation sets hold 262145 numbers, more than 262144 in all; the "
                         "largest are cut to 65535 numbers, which leaves 1 out of the save.");
        ASSERT_EQ(writeSaveSlot(2), 0);
    }
    // The running game keeps what it holds.
    EXPECT_EQ(relationNumbers(), size_t(kRelationNumberLimit) + 1);
    gameData.reset();
    ASSERT_EQ(loadGame(2, 1, 1), 0);
    EXPECT_EQ(relationNumbers(), size_t(kRelationNumberLimit));
    EXPECT_EQ(practisedSkillLevel(10, 77), 10);
    // Of the four full sets the last lost its highest number.
    EXPECT_EQ(gameData.RelationTable.at(0).size(), size_t(kNumberSetLimit));
    EXPECT_EQ(gameData.RelationTable.at(3).size(), size_t(kNumberSetLimit) - 1);
    EXPECT_EQ(practisedSkillLevel(3, INT16_MAX), 0);
    // And it saves again as it is.
    ASSERT_EQ(writeSaveSlot(2), 0);
}

// The cut takes from the largest sets only what is too much: the sets a game
// fills stay whole.
TEST(RelationCut, TheLargestSetsLoseTheirHighestNumbersFirst)
{
    const auto numbers = [](int from, int count) {
        std::set<int16_t> set;
        for (int n = from; n < from + count; ++n)
            set.insert(int16_t(n));
        return set;
    };
    const struct {
        const char* what;
        std::map<int16_t, std::set<int16_t>> relations;
        std::map<int16_t, size_t> kept; // sizes after
        size_t dropped;
        uint32_t cutTo;
    } cases[] = {
        {"within the bound", {{0, numbers(0, 30)}, {1, numbers(-5, 10)}}, {{0, 30}, {1, 10}}, 0, kNumberSetLimit},
        {"four full sets and one more number",
         {{0, numbers(INT16_MIN, 65536)}, {1, numbers(INT16_MIN, 65536)}, {2, numbers(INT16_MIN, 65536)},
          {3, numbers(INT16_MIN, 65536)}, {4, numbers(7, 1)}},
         {{0, 65536}, {1, 65536}, {2, 65536}, {3, 65535}, {4, 1}}, 1, 65535},
        {"many small sets beside large ones",
         {{0, numbers(0, 40)}, {1, numbers(INT16_MIN, 65536)}, {2, numbers(INT16_MIN, 65536)},
          {3, numbers(INT16_MIN, 65536)}, {4, numbers(INT16_MIN, 65536)}, {5, numbers(0, 40)}, {6, numbers(0, 3)}},
         {{0, 40}, {1, 65516}, {2, 65515}, {3, 65515}, {4, 65515}, {5, 40}, {6, 3}}, 83, 65515},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto relations = c.relations;
        uint32_t cutTo = 0;
        EXPECT_EQ(cutRelationsToLimit(relations, cutTo), c.dropped);
        EXPECT_EQ(cutTo, c.cutTo);
        std::map<int16_t, size_t> sizes;
        size_t all = 0;
        for (const auto& [role, set] : relations) {
            sizes[role] = set.size();
            all += set.size();
            // What is kept is the set's lowest numbers.
            if (!set.empty()) {
                EXPECT_EQ(*set.rbegin(), *std::next(c.relations.at(role).begin(), std::ptrdiff_t(set.size() - 1)));
            }
        }
        EXPECT_EQ(sizes, c.kept);
        EXPECT_LE(all, size_t(kRelationNumberLimit));
    }
}

// The writer asks what the loader would refuse: a game whose tables hold
// more than a slot may is not saved (it would never load), and the old slot
// stays.
TEST_F(WorstSavesTest, AGameHoldingMoreThanASlotMayIsNotSaved)
{
    const std::string kept = folder().read("save/mirel_save1.zx");
    gameData.CarriedLevels.assign(size_t(kRoles) + 1, 1);
    {
        ExpectLogged notSaved("Game progress 1 is not saved: the carried levels hold 341 levels, more than the 340 "
                              "roles of the data folder.");
        EXPECT_EQ(writeSaveSlot(1), 1);
    }
    EXPECT_TRUE(folder().read("save/mirel_save1.zx") == kept);
    gameData.CarriedLevels.pop_back();
    EXPECT_EQ(writeSaveSlot(1), 0);
}

// A failed allocation while a slot is decoded (the worst slot is within every
// bound, yet more than a machine may give) is a refusal with its reason, the
// game as it was.  The failure is raised where the decoders allocate, at the
// first, a middle and the last of their counted allocations, so it holds in
// every build whatever the heap holds; the cycle profile likewise.
TEST_F(WorstSavesTest, AFailedAllocationWhileLoadingIsARefusalAndTheGameGoesOn)
{
    writeWorstSlot(worstStory);
    static size_t calls = 0;
    static size_t failAt = 0;
    struct Hooked {
        Hooked()
        {
            saveDecoderAllocationHook = [](size_t) {
                if (++calls == failAt)
                    throw std::bad_alloc();
            };
        }
        ~Hooked() { saveDecoderAllocationHook = nullptr; }
    } hooked;
    calls = 0;
    failAt = 0;
    ASSERT_EQ(loadGame(1, 1, 1), 0);
    const size_t allocations = calls;
    ASSERT_GT(allocations, 340u); // the tables, each relation set, the lists, the profile's sets
    // What the refused loads must leave as it is: the game of that load, gone on.
    gameData.GameStateWords[StateWord::sceneY] = 7;
    gameData.RelationTable.clear();
    const std::string before = gameSnapshot();
    for (const size_t n : {size_t(1), allocations / 2, allocations}) {
        SCOPED_TRACE(n);
        calls = 0;
        failAt = n;
        ExpectLogged refused("Game progress 1 cannot be loaded: save/mirel_save1.zx: its entries do not fit in the "
                             "memory left.");
        EXPECT_EQ(loadGame(1, 1, 1), 1);
        EXPECT_EQ(calls, n);
        EXPECT_TRUE(gameSnapshot() == before);
    }
    // Memory back, the same slot loads.
    failAt = 0;
    EXPECT_EQ(loadGame(1, 1, 1), 0);

    // The cycle profile, read at every load, the same way: not read, its
    // members as they were and its file kept (it is not damaged).
    writeProfiles(0, 0, worstCycles);
    const std::string profile = folder().read(kCycleProfilePath);
    const size_t snapshots = gameData.CycleRoleSnapshots[0].size();
    calls = 0;
    failAt = 1;
    {
        ExpectLogged notRead("The profile save/profile2 does not fit in the memory left; it is not read.");
        EXPECT_EQ(readCycleProfile(), 1);
    }
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(gameData.CycleRoleSnapshots[0].size(), snapshots);
    EXPECT_TRUE(folder().read(kCycleProfilePath) == profile);
    failAt = 0;
    EXPECT_EQ(readCycleProfile(), 0);
    EXPECT_EQ(gameData.CycleRoleSnapshots[0].size(), size_t(kRoles));
}

} // namespace
