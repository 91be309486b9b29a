// The skill-training simulator without its window: the game's training rules,
// the lists, the allocations and the plan file.
#include "support/viewer_fixture.h"

#include "sim_model.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The model works on its own copies of the role records, so a test that edits a role must call
// LoadSimRoles again before sim() shows the change.
class SimModelTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        gameTables.RoleTable.assign(60, RoleRecord{});
        setBig5(role(0).text(RoleField::Name), 10, "葉歸舟");
        setBig5(role(56).text(RoleField::Name), 10, "賀伯");
        // The -1 entries are empty places and the leave list is unsorted, so the expected order 0,
        // 2, 56 needs both filtering and sorting.
        gameTables.TeamList = {0, -1, -1};
        gameTables.LeaveList = {56, 2};
        gameTables.ArtTable.assign(4, SkillRecord{});
        setBig5(gameTables.ArtTable[1].text(SkillField::Name), 10, "長拳");
        // The art's kind picks the book list: items 0 and 1 teach art 1 and land in books()[1],
        // item 2 teaches art 2 and lands in books()[5]. No item teaches art 3.
        gameTables.ArtTable[1][SkillField::Kind] = 1;
        gameTables.ArtTable[2][SkillField::Kind] = 5;
        gameTables.ItemTable.assign(3, ItemRecord{});
        for (ItemRecord& item : gameTables.ItemTable) {
            // Zero is a valid role number, so a zeroed record would name role 0 here; -1 names
            // nobody.
            item[ItemField::OnlyRole1] = item[ItemField::OnlyRole2] = item[ItemField::NeedSex] = -1;
            item[ItemField::Kind] = ItemKind::Manual;
        }
        ItemRecord& book = gameTables.ItemTable[0];
        setBig5(book.text(ItemField::Name), 20, "拳經");
        book[ItemField::Art] = 1;
        // These six bonuses all differ, so a wrong total in a test points to the field it came
        // from.
        book[ItemField::AddMaxLife] = 3;
        book[ItemField::AddMaxForce] = 4;
        book[ItemField::AddAttack] = 1;
        book[ItemField::AddFist] = 2;
        book[ItemField::AddKnowledge] = 5;
        book[ItemField::AddAttackPoison] = 7;
        ItemRecord& second = gameTables.ItemTable[1]; // a second book of art 1
        second[ItemField::Art] = 1;
        second[ItemField::AddDefence] = 1;
        gameTables.ItemTable[2][ItemField::Art] = 2;
        model.LoadSimRoles();
    }
    RoleRecord& role(int n) { return gameTables.RoleTable[size_t(n)]; }
    // Looks up the current role on every call, so it follows selectRole and LoadPlan. It
    // dereferences current(), so call it only while a role is selected.
    const RoleRecord& sim() { return model.current()->record; }

    // The model's callback reads this at each draw, so every draw gives 3 unless a test changes
    // it.
    int drawn = 3;
    SimModel model{[this] { return drawn; }};
};

// Comparing raw bytes covers the whole record, so a refused or undone step that leaves a stray
// change in any field is noticed.
std::string bytesOf(const RoleRecord& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

} // namespace

TEST_F(SimModelTest, ListsTheRolesOfTheTeamAndTheLeaveListInNumberOrder)
{
    ASSERT_EQ(model.simSlots().size(), 3u);
    EXPECT_EQ(model.simSlots()[0].role, 0);
    EXPECT_EQ(model.simSlots()[1].role, 2);
    EXPECT_EQ(model.simSlots()[2].role, 56);
    EXPECT_EQ(u8(model.totalText()), "队友(共3)");
    // The argument is a position in the list, not a role number: position 2 is role 56, whose
    // traditional name comes back in simplified characters.
    EXPECT_EQ(u8(model.shortName(2)), "贺伯");
    EXPECT_EQ(model.currentRole(), 0);
    // Books of kinds 0-6 with an art; the books of art 1 under 拳掌 (kind 1).
    EXPECT_EQ(model.books()[1].size(), 2u);
    EXPECT_EQ(model.books()[5].size(), 1u);
    EXPECT_EQ(u8(model.books()[1][0].name), "拳经");
    EXPECT_EQ(u8(model.books()[1][0].art), "长拳");
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(u8(model.books()[1][0].memo).rfind("需求：", 0), 0u);
}

TEST_F(SimModelTest, RaisingTheLevelFollowsTheGameRules)
{
    role(0)[RoleField::Level] = 10;
    role(0)[RoleField::Constitution] = 5;
    role(0)[RoleField::Aptitude] = 85;
    role(0)[RoleField::Healing] = 1;
    model.LoadSimRoles();
    ASSERT_TRUE(model.LevelUpSimRole(u"12"));
    // From level 10 to 12 is two rises, each adding the draw of 3 plus 50. The other gains are
    // also per level: 40 force, 8 points, 2 attack.
    EXPECT_EQ(sim()[RoleField::MaxLife], 2 * (3 + 50));
    EXPECT_EQ(sim()[RoleField::MaxForce], 80);
    EXPECT_EQ(sim()[RoleField::AttributePoints], 16);
    EXPECT_EQ(sim()[RoleField::Attack], 4);
    EXPECT_EQ(sim()[RoleField::Defence], 4);
    EXPECT_EQ(sim()[RoleField::LightSkill], 4);
    // Healing starts at 1 and gains one per level, while Poisoning starts at 0 and stays there: a
    // skill the role lacks does not grow.
    EXPECT_EQ(sim()[RoleField::Healing], 3);
    EXPECT_EQ(sim()[RoleField::Poisoning], 0);
    EXPECT_EQ(sim()[RoleField::Level], 12);

    struct Case {
        const char16_t* target;
        const char* message;
    };
    // Empty text, 0 and 100 fail as levels, whereas 99 is accepted further down. The last case,
    // 12, is a proper level but the role has already reached it, so it gets the other message.
    for (const Case& c : {Case{u"", "错误：等级不正确。"}, Case{u"0", "错误：等级不正确。"},
                          Case{u"100", "错误：等级不正确。"}, Case{u"12", "错误：目标等级不低于当前等级。"}}) {
        recorder.messages.clear();
        const std::string before = bytesOf(sim());
        EXPECT_FALSE(model.LevelUpSimRole(c.target));
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytesOf(sim()), before);
    }
    // Large figures stop at the 16-bit limit.
    role(0)[RoleField::Constitution] = 30000;
    // Reloading puts the role back at level 10, so the raise to 99 covers 89 levels and would far
    // exceed what the 16-bit field can hold.
    model.LoadSimRoles();
    ASSERT_TRUE(model.LevelUpSimRole(u"99"));
    EXPECT_EQ(sim()[RoleField::MaxLife], 32767);
}

TEST_F(SimModelTest, AllocationsSpendTheFreePoints)
{
    role(0)[RoleField::AttributePoints] = 4;
    model.LoadSimRoles();
    std::array<WideText, 8> edits = {u"10", u"", u"", u"", u"", u"", u"", u""};
    // Ten are wanted but only 4 points are free at one each, so 4 are given and the edit is
    // rewritten to match.
    model.ApplyPoints(edits);
    EXPECT_EQ(model.current()->points[0], 4);
    EXPECT_EQ(sim()[RoleField::AttributePoints], 0);
    EXPECT_EQ(u8(edits[0]), "4");
    EXPECT_EQ(sim()[RoleField::Attack], 0); // never added to the attributes

    role(0)[RoleField::AttributePoints] = 10;
    model.LoadSimRoles();
    edits = {u"", u"", u"", u"5", u"", u"", u"", u""};
    // A point in this place costs 6: of 10 free points one fits and 4 remain, too few for a
    // second.
    model.ApplyPoints(edits);
    EXPECT_EQ(model.current()->points[3], 1);
    EXPECT_EQ(sim()[RoleField::AttributePoints], 4);

    edits = {u"", u"3", u"", u"1", u"", u"", u"", u""};
    model.ApplyPoints(edits); // 轻功 3 wanted at 2 each, 4 free: 2; 拳掌 unchanged
    EXPECT_EQ(model.current()->points[1], 2);
    EXPECT_EQ(sim()[RoleField::AttributePoints], 0);
    edits[1] = u"1"; // lowering gives back twice its cost
    model.ApplyPoints(edits);
    EXPECT_EQ(model.current()->points[1], 1);
    EXPECT_EQ(sim()[RoleField::AttributePoints], 2);
    edits[1] = u"1500"; // refused: the edit shows the stored allocation
    model.ApplyPoints(edits);
    EXPECT_EQ(u8(edits[1]), "1");
    EXPECT_EQ(sim()[RoleField::AttributePoints], 2);
}

TEST_F(SimModelTest, TrainingAndWashingAddTenAndNineTimesAndRemovingTakesThemBack)
{
    const std::string before = bytesOf(sim());
    // The argument is an item number, not an art number: item 0 teaches art 1. Training counts the
    // book's bonuses ten times, so attack +1 gives 10 and life +3 gives 30.
    ASSERT_TRUE(model.AddTrainingArt(0));
    EXPECT_EQ(sim()[RoleField::ArtFirst], 1);
    EXPECT_EQ(sim()[RoleField::ArtExperienceFirst], 900);
    EXPECT_EQ(sim()[RoleField::MaxLife], 30);
    EXPECT_EQ(sim()[RoleField::MaxForce], 40);
    EXPECT_EQ(sim()[RoleField::Attack], 10);
    EXPECT_EQ(sim()[RoleField::Fist], 20);
    EXPECT_EQ(sim()[RoleField::Knowledge], 50);
    EXPECT_EQ(sim()[RoleField::AttackPoison], 70);
    ASSERT_TRUE(model.AddWashArt(0));
    // Washing adds the bonuses nine more times: 10 + 9 = 19.
    EXPECT_EQ(sim()[RoleField::Attack], 19);
    ASSERT_TRUE(model.AddTrainingArt(1)); // the second book of the same art
    EXPECT_EQ(sim()[RoleField::Defence], 10);
    ASSERT_EQ(model.trainingRows().size(), 2u);
    EXPECT_EQ(u8(model.trainingRows()[0].name), "长拳");
    // The level is the experience divided by 100, plus one, so 900 reads as 10.
    EXPECT_EQ(u8(model.trainingRows()[0].level), "10");

    // Each slot must remember its own book, since both teach art 1. After the first removal the
    // second book moves up to slot 0, and the later removal there must undo defence, not attack.
    ASSERT_TRUE(model.RemoveTrainingArt(0));
    ASSERT_TRUE(model.RemoveWashArt(0));
    ASSERT_TRUE(model.RemoveTrainingArt(0)); // takes back the second book's bonuses
    EXPECT_EQ(bytesOf(sim()), before);
    EXPECT_TRUE(model.washRows().empty());
    EXPECT_FALSE(model.RemoveTrainingArt(0));
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"内部错误，此处没有学武功"});
}

TEST_F(SimModelTest, AnArtOfTheSaveIsTakenBackByItsLevel)
{
    role(0)[RoleField::ArtFirst] = 1;
    role(0)[RoleField::ArtExperienceFirst] = 250; // level 3
    role(0)[RoleField::ArtFirst + 1] = 3;         // no book teaches art 3
    model.LoadSimRoles();
    ASSERT_TRUE(model.RemoveTrainingArt(0));
    // Level 3 takes the bonus back three times, and nothing stops the attribute at zero: 0 - 3 =
    // -3.
    EXPECT_EQ(sim()[RoleField::Attack], -3);
    EXPECT_EQ(sim()[RoleField::ArtFirst], 3); // moved up
    // Art 3 now sits in slot 0, but without a book its bonuses are unknown, so the removal is
    // refused and the art stays.
    EXPECT_FALSE(model.RemoveTrainingArt(0));
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"内部错误，没有找到武功对应的秘笈。"});
    EXPECT_EQ(sim()[RoleField::ArtFirst], 3);
}

TEST_F(SimModelTest, AllArtsToTenAddsWhatTheLevelsLack)
{
    role(0)[RoleField::ArtFirst] = 1;
    role(0)[RoleField::ArtExperienceFirst] = 250; // level 3: seven times
    role(0)[RoleField::ArtFirst + 1] = -1;
    role(0)[RoleField::ArtFirst + 2] = 3; // no book: the raise stops here
    role(0)[RoleField::ArtFirst + 3] = 1;
    model.LoadSimRoles();
    // Slot 0 gains the missing seven levels, the -1 slot is skipped, and slot 2 ends the run. The
    // result is false, yet the work on slot 0 is kept and slot 3 is never reached.
    EXPECT_FALSE(model.AllArtsToTen());
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"内部错误，没有找到武功对应的秘笈。"});
    EXPECT_EQ(sim()[RoleField::Attack], 7);
    EXPECT_EQ(sim()[RoleField::ArtExperienceFirst], 900);
    EXPECT_EQ(sim()[RoleField::ArtExperienceFirst + 3], 0);
}

TEST_F(SimModelTest, RoleFiftySixGetsTheWeaponSkillsTwice)
{
    ASSERT_TRUE(model.selectRole(56));
    model.AddTrainingArt(0);
    // Fist is 2 x 10 x 2 = 40 for this role, while attack stays at the ordinary 1 x 10.
    EXPECT_EQ(sim()[RoleField::Fist], 40);
    EXPECT_EQ(sim()[RoleField::Attack], 10);
}

TEST_F(SimModelTest, FullListsMovesAndBlanks)
{
    // Blanks take up slots just as arts do, so a list of nothing but blanks refuses both another
    // art and another blank.
    for (int k = 0; k < kSimArtSlots; ++k)
        ASSERT_TRUE(model.AddTrainingBlank());
    const std::string full = bytesOf(sim());
    EXPECT_FALSE(model.AddTrainingArt(0));
    EXPECT_FALSE(model.AddTrainingBlank());
    EXPECT_EQ(bytesOf(sim()), full);
    // The wash list has its own slots, so it still fills while the training list is full.
    for (int k = 0; k < kSimArtSlots; ++k)
        ASSERT_TRUE(model.AddWashArt(2));
    EXPECT_FALSE(model.AddWashArt(2));
    EXPECT_FALSE(model.AddWashBlank());
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"武功已经练满。", "武功已经练满。", "洗武功格子已满。",
                                                          "洗武功已满。"}));
    recorder.messages.clear();
    model.Reset();
    model.AddTrainingArt(0);
    model.AddTrainingArt(2);
    // A move returns the art's new position, so a selection can follow it; at the top edge the
    // position stays the same. With nothing selected, -1 comes back with a message.
    EXPECT_EQ(model.MoveTraining(1, -1), 0);
    EXPECT_EQ(sim()[RoleField::ArtFirst], 2);
    EXPECT_EQ(model.MoveTraining(0, -1), 0);
    EXPECT_EQ(model.MoveTraining(1, +1), 1); // the slot below is empty
    EXPECT_EQ(model.MoveTraining(-1, +1), -1);
    EXPECT_EQ(model.MoveWash(-1, -1), -1);
    EXPECT_EQ(recorder.texts(),
              (std::vector<std::string>{"请先选择一个已经修炼的武功", "请先选择一个已经洗了的武功"}));
    // Removing the moved art still takes back its own book's bonuses.
    model.RemoveTrainingArt(1);
    model.RemoveTrainingArt(0);
    EXPECT_EQ(bytesOf(sim()), bytesOf(gameTables.RoleTable[0]));
}

TEST_F(SimModelTest, ResetUsesTheSnapshotAndKeepsOtherRoles)
{
    std::array<WideText, 8> edits = {u"", u"", u"", u"", u"", u"", u"", u""};
    role(0)[RoleField::AttributePoints] = 5;
    role(56)[RoleField::AttributePoints] = 5;
    model.LoadSimRoles();
    edits[0] = u"2";
    model.ApplyPoints(edits);
    model.selectRole(56);
    // The same edits go to role 56, so both roles hold 2 points before only one is reset.
    model.ApplyPoints(edits);
    model.AddWashArt(0);
    role(56)[RoleField::Level] = 77; // another form's load changes the tables
    model.Reset();
    // Level 77 was written to the table after loading; getting 0 shows that Reset reads the copy
    // taken by LoadSimRoles.
    EXPECT_EQ(sim()[RoleField::Level], 0);
    EXPECT_EQ(model.current()->points[0], 0);
    EXPECT_TRUE(model.washRows().empty());
    model.selectRole(0);
    // Role 0 keeps its allocation because Reset touches only the current role.
    EXPECT_EQ(model.current()->points[0], 2);
}

TEST_F(SimModelTest, APlanRoundTripsByteForByte)
{
    model.selectRole(56);
    model.AddTrainingArt(0);
    model.AddWashArt(2);
    std::array<WideText, 8> edits = {u"", u"", u"", u"", u"", u"", u"", u""};
    const std::string plan = model.PlanBytes(u"V3.01");
    ASSERT_EQ(plan.size(), 504u);
    // The name fills a 20-byte field padded with zeros and the version follows at offset 20.
    // memcmp is needed because a string compare would stop at the first zero.
    EXPECT_EQ(memcmp(plan.data(), "BrevalundKOVSIM\0\0\0\0\0V3.01\0", 26), 0);
    model.Reset();
    model.selectRole(0);
    // Role 0 is selected beforehand, so the load itself must switch back to role 56.
    ASSERT_TRUE(model.LoadPlan(plan));
    EXPECT_EQ(model.currentRole(), 56);
    EXPECT_EQ(model.PlanBytes(u"V3.01"), plan);
    // Removing the plan's art finds its first book.
    ASSERT_TRUE(model.RemoveTrainingArt(0));
    // The doubled weapon bonus must also be taken back double: 40 - 40 = 0.
    EXPECT_EQ(sim()[RoleField::Fist], 0);
}

TEST_F(SimModelTest, APlanWrittenByAnotherProgramFromTheLayoutLoads)
{
    // The bytes come from a separate script, so a layout mistake shared by PlanBytes and LoadPlan,
    // which a round trip cannot notice, shows up here.
    const ProgramResult written = runPython("write_sim_plan.py", {"56", "4", "1", "900"});
    ASSERT_EQ(written.exitStatus, 0) << written.output;
    ASSERT_TRUE(model.LoadPlan(written.output)) << recorder.texts().size();
    EXPECT_EQ(model.currentRole(), 56);
    EXPECT_EQ(sim()[RoleField::Level], 4);
    EXPECT_EQ(model.current()->washArts[0], 1);
    EXPECT_EQ(model.current()->washExp[0], 900);
    EXPECT_EQ(model.current()->points[7], 3);
}

TEST_F(SimModelTest, DamagedPlansAreRefused)
{
    const std::string good = model.PlanBytes(u"V3.01");
    std::string otherRole = good;
    // Byte 40 belongs to the saved role number; 9 is not among the listed roles 0, 2 and 56.
    otherRole[40] = 9;
    std::string badMagic = good;
    badMagic[3] = 'X';
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"", "错误：该文件不是武功模拟器的存档文件"},
        {good.substr(0, 501), "错误：该文件不是武功模拟器的存档文件"},
        {badMagic, "错误：该文件不是武功模拟器的存档文件"},
        {otherRole, "错误：所打开的文件的角色不被本模拟器识别"},
    };
    // A trained art gives the role something to lose, so a load that changed the record before
    // refusing would be noticed.
    model.AddTrainingArt(0);
    const std::string before = bytesOf(sim());
    for (const Case& c : cases) {
        recorder.messages.clear();
        EXPECT_FALSE(model.LoadPlan(c.bytes));
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytesOf(sim()), before);
    }
    // 502 bytes is the shortest length accepted, one more than the refused 501.
    EXPECT_TRUE(model.LoadPlan(good.substr(0, 502))); // the spare word may be missing
}

TEST_F(SimModelTest, WithoutListedRolesEveryButtonRefusesQuietly)
{
    gameTables.TeamList.clear();
    gameTables.LeaveList.clear();
    model.LoadSimRoles();
    std::array<WideText, 8> edits = {u"1", u"", u"", u"", u"", u"", u"", u""};
    // With no current role each call returns its failure value and, unlike the refusals above,
    // records no message. sim() must not be used in this state.
    EXPECT_FALSE(model.AddTrainingArt(0));
    EXPECT_FALSE(model.LevelUpSimRole(u"20"));
    EXPECT_FALSE(model.AllArtsToTen());
    EXPECT_EQ(model.MoveTraining(0, 1), -1);
    model.ApplyPoints(edits);
    model.Reset();
    EXPECT_TRUE(model.PlanBytes(u"V3.01").empty());
    EXPECT_TRUE(recorder.messages.empty());
}
