// Entering a battle from the game: the event instructions 6 and 86 through
// their callout, the field built and deleted around the battle on every way
// out, and what the battle leaves behind: the roles' counters and penalties,
// the place, its map and music, and the state words.
#include "battle/battle_fixture.h"

#include "files/settings.h"
#include "platform/audio.h"
#include "world/events/event_callouts.h"
#include "world/events/event_instructions.h"
#include "world/maps/scene_map.h"
#include "world/world_callouts.h"

#include "support/log_guard.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks the way from the game into a battle and back. The tests enter through the event
// instructions, through enterBattle itself or through the fixture's play, and then look at what
// remains: the jump taken, the deleted field, the role records and the state words. Most battles
// are cut short by a hook that sets the battle state or by an onAction that sets the result,
// because the work after the battle is what counts here. Role records and game data carry over
// between cases, so each case sets the values it depends on before it plays.
class EnterBattle : public BattleGame {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the event callout is pointed at the real enterBattle;
        // the instructions reach the battle only through this pointer.
        BattleGame::SetUp();
        worldCallouts.events.enterBattle = enterBattle;
    }
    // Battle 1: the lead against role 1; the start hook sets the result.
    void decidedBattle(int result)
    {
        lineUp(1, {0}, {1});
        // The hook runs before the first round, so such a battle ends with 0 rounds and no
        // actions, whichever result is asked for.
        script("battle/battle0001_run_before_battle", "$S战斗状态 <-- " + std::to_string(result) + "\n");
    }
};

TEST_F(EnterBattle, InstructionsSixAndEightySixJumpByTheBattlesResult)
{
    struct Case {
        const char* name;
        int16_t opcode;
        int result;
        int jump;
        bool allies;
    };
    // Both instructions share the layout of battle, jump when won, jump when lost and the
    // experience flag. They differ in what they pass on: 6 keeps the allies and adjusts the NPCs,
    // 86 leaves the allies out and does not adjust.
    const Case cases[] = {
        {"6 won", 6, 1, 4, true},
        {"6 lost", 6, 2, 9, true},
        {"86 won", 86, 1, 4, false},
        {"86 lost", 86, 2, 9, false},
    };
    for (const Case& c : cases) {
        trace.clear();
        decidedBattle(c.result);
        bool allies = false;
        onAction = nullptr;
        script("每场战斗开始前的处理", "显示并换行 \"allies \", $S战斗是否无友军, \" no experience \", "
                                      "$S战斗是否无经验, \" adjust \", $S调整NPC攻防\n");
        // Battle 1, jump 4 when won, 9 when lost, p4 no experience.
        const int16_t instruction[5] = {c.opcode, 1, 4, 9, 1};
        std::string log = captureOutput([&] {
            const int jump = c.opcode == 6 ? inst_battle(instruction) : inst_battleAlone(instruction);
            EXPECT_EQ(jump, c.jump) << c.name;
        });
        // The display statement puts a space between its items and the literals bring their own,
        // hence the double spaces. One search checks all three flags, so a single wrong flag fails
        // the case.
        allies = log.find(c.allies ? "allies  0  no experience  1  adjust  1" : "allies  1  no experience  1  adjust  0") !=
                 std::string::npos;
        EXPECT_TRUE(allies) << c.name << ": " << log;
        EXPECT_NE(log.find("Enter battle 1.\n"), std::string::npos) << c.name;
        EXPECT_EQ(currentBattle, nullptr) << c.name;
        EXPECT_EQ(lastBattleResult, c.result) << c.name;
        EXPECT_EQ(lastBattleRounds, 0) << c.name;
        EXPECT_EQ(traced("actor ").size(), 0u) << c.name;
    }
}

TEST_F(EnterBattle, TheFieldGoesAlsoWhenAnExceptionPassesAndALeftOverFieldGoesFirst)
{
    lineUp(1, {0}, {1});
    // Adding to a variable that was never set is a script error. It strikes in the hook before a
    // role's action, when the field is already built and its variables are bound.
    script("角色行动前的处理", "$未定义 + <-- 1\n");
    // A field left from before is deleted by the next battle.
    makeField(2);
    // releaseField takes the field out of the fixture's hands while currentBattle still points to
    // it, which is the state the next battle has to clean up.
    CObjBattle* leftOver = releaseField();
    ASSERT_EQ(currentBattle, leftOver);
    // The id is taken while the object lives: after the battle the pointer may no longer be read,
    // but an id can still be looked up.
    const uint32_t leftOverId = leftOver->getId();
    ExpectLogged scriptError("变量 未定义 未定义。");
    try {
        captureOutput([&] { enterBattle(1, 0, 0); });
        ADD_FAILURE() << "the script error did not pass";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_SCRIPT) << e.message();
    }
    EXPECT_FALSE(is_object_alive(leftOverId));
    EXPECT_EQ(currentBattle, nullptr);
    // The variables are quiet again.
    EXPECT_EQ(battleVariablesField(), nullptr);
    // A battle number outside the table makes nothing.
    try {
        enterBattle(40000, 0, 0);
        ADD_FAILURE() << "battle 40000 was built";
    } catch (const ZYR_Exception& e) {
        // The error comes before any field is built, so currentBattle stays null and there is
        // nothing to delete.
        EXPECT_EQ(e.errorNumber(), 18);
    }
    EXPECT_EQ(currentBattle, nullptr);
}

TEST_F(EnterBattle, AfterTheBattleTheRolesCountBattlesKillsAndFalls)
{
    struct Case {
        const char* name;
        int battlesBefore, killsBefore, kills;
        bool fallen;
        int maxHp, maxMp;
        bool noExperience;
        int battles, allKills, points, retreats, maxHpAfter, maxMpAfter;
    };
    // A point is given when a counter passes a multiple of ten: kills 9 + 3 = 12 pass 10, while 10
    // + 9 = 19 pass none. A fall takes 2 from both maximums, stopping at 1 for HP and 0 for MP.
    // Without experience not even the fall is recorded.
    const Case cases[] = {
        {"the tenth battle gives a point", 9, 0, 0, false, 100, 50, false, 10, 0, 1, 0, 100, 50},
        {"kills 9 to 12 give a point", 0, 9, 3, false, 100, 50, false, 1, 12, 1, 0, 100, 50},
        {"kills 10 to 19 give none", 0, 10, 9, false, 100, 50, false, 1, 19, 0, 0, 100, 50},
        {"a fall costs max HP and MP", 0, 0, 0, true, 100, 50, false, 1, 0, 0, 1, 98, 48},
        {"max HP 2 ends at 1 and max MP 1 at 0", 0, 0, 0, true, 2, 1, false, 1, 0, 0, 1, 1, 0},
        {"counters stop at 32767", 32767, 32760, 100, false, 100, 50, false, 32767, 32767, 0, 0, 100, 50},
        {"no experience: nothing", 9, 9, 3, true, 100, 50, true, 9, 9, 0, 0, 100, 50},
    };
    for (const Case& c : cases) {
        // Role 2 keeps the party standing when the lead falls. With both sides alive the end test
        // leaves the result of 1 in place.
        lineUp(1, {0, 2}, {1});
        RoleRecord& lead = role(0);
        // The lead's record is used again in every case, so points and retreats start from 0;
        // otherwise the gains of earlier rows would add up.
        lead[RoleField::AttributePoints] = 0;
        lead[RoleField::Retreats] = 0;
        lead[RoleField::Battles] = int16_t(c.battlesBefore);
        lead[RoleField::Kills] = int16_t(c.killsBefore);
        lead[RoleField::MaxLife] = int16_t(c.maxHp);
        lead[RoleField::Life] = int16_t(c.maxHp);
        lead[RoleField::MaxForce] = int16_t(c.maxMp);
        lead[RoleField::Force] = int16_t(c.maxMp);
        onAction = [&](CObjBattle& field, int16_t actor) {
            if (actor != 0)
                return;
            field.roleAt(0)->kills = int16_t(c.kills);
            if (c.fallen)
                field.roleAt(0)->alive = 0;
            field.result = 1;
        };
        play(1, c.noExperience, false);
        EXPECT_EQ(lead[RoleField::Battles], c.battles) << c.name;
        EXPECT_EQ(lead[RoleField::Kills], c.allKills) << c.name;
        EXPECT_EQ(lead[RoleField::AttributePoints], c.points) << c.name;
        EXPECT_EQ(lead[RoleField::Retreats], c.retreats) << c.name;
        EXPECT_EQ(lead[RoleField::MaxLife], c.maxHpAfter) << c.name;
        EXPECT_EQ(lead[RoleField::MaxForce], c.maxMpAfter) << c.name;
        // Life and force begin at their maximum, so after a fall the current value of 100 has to
        // come down with the new maximum of 98.
        EXPECT_LE(lead[RoleField::Life], lead[RoleField::MaxLife]) << c.name;
        EXPECT_LE(lead[RoleField::Force], lead[RoleField::MaxForce]) << c.name;
        // The enemy is computer-led: no battles counted.
        EXPECT_EQ(role(1)[RoleField::Battles], 0) << c.name;
    }
}

TEST_F(EnterBattle, CompanionsBesideThePartyGrowOnHardGames)
{
    struct Case {
        const char* name;
        int difficulty;
        int talent;
        int level, carried;
        int levelAfter;
    };
    // A companion gains one level while it is less than 10 above its carried level. With talent
    // 858 it gains up to two and the limit is 15: 13 goes to 15, 14 only to 15, and 20 with 8
    // carried goes to 22, below its limit of 23. Difficulty 2 gives nothing.
    const Case cases[] = {
        {"difficulty 2: none", 2, 0, 5, 0, 5},
        {"nine above the carried level: one", 3, 0, 9, 0, 10},
        {"ten above: none", 3, 0, 10, 0, 10},
        {"talent 858, fourteen above: one", 3, 858, 14, 0, 15},
        {"talent 858, thirteen above: two", 4, 858, 13, 0, 15},
        {"talent 858 from a carried level", 3, 858, 20, 8, 22},
    };
    makeCompanion(56);
    for (const Case& c : cases) {
        gameData.difficulty = c.difficulty;
        lineUp(1, {0}, {1});
        fighter(56, 100);
        // The companion is placed in an ally slot and not in the party, which is why its level can
        // grow while its battle count stays at 0.
        placeInRecord(1, BattleField::AllyFirst, 0, 56, 20, 10);
        role(56)[RoleField::Level] = int16_t(c.level);
        role(56)[RoleField::Talent] = int16_t(c.talent);
        // The list is filled to 100 entries so that index 56 exists before it is written.
        gameData.CarriedLevels.assign(100, 0);
        gameData.CarriedLevels[56] = int16_t(c.carried);
        onAction = [](CObjBattle& field, int16_t) { field.result = 1; };
        play(1);
        EXPECT_EQ(role(56)[RoleField::Level], c.levelAfter) << c.name;
        EXPECT_EQ(role(56)[RoleField::Battles], 0) << c.name;
    }
}

TEST_F(EnterBattle, ABattleFromASceneGivesBackItsPlaceMapMusicAndStateWords)
{
    Audio = 1;
    scene(5)[SceneField::EntryMusic] = 7;
    int16_t* words = header();
    words[StateWord::currentPlace] = Place::Scene;
    words[StateWord::currentScene] = 5;
    words[StateWord::sceneX] = 12;
    words[StateWord::sceneY] = 13;
    std::unique_ptr<CObjSceneMap> sceneMap(new CObjSceneMap(5));
    sceneMap->set_visible(true);
    // The global only borrows the map, which the unique_ptr owns. It has to be cleared before the
    // map is destroyed at the end of the test, or it would point at a deleted object.
    currentSceneMap = sceneMap.get();
    battle(1)[BattleField::Music] = 3;
    lineUp(1, {0}, {1});
    int placeInBattle = -1;
    bool mapShownInBattle = true;
    int musicInBattle = -1;
    onAction = [&](CObjBattle& field, int16_t) {
        placeInBattle = words[StateWord::currentPlace];
        mapShownInBattle = sceneMap->isVisible();
        musicInBattle = currentMusicNumber;
        words[StateWord::sceneX] = 40; // a script's change of the state words does not stay
        field.result = 1;
    };
    int16_t wordsBefore[kStateWords];
    // The copy is taken after the place, scene and position are set and before the battle, and all
    // the words are compared. So both the change of place made by the battle and the 40 written by
    // the action must be undone.
    std::memcpy(wordsBefore, words, sizeof wordsBefore);
    EXPECT_TRUE(play(1));
    EXPECT_EQ(placeInBattle, Place::Battle);
    EXPECT_FALSE(mapShownInBattle);
    EXPECT_EQ(musicInBattle, 3);
    EXPECT_EQ(std::memcmp(words, wordsBefore, sizeof wordsBefore), 0);
    EXPECT_TRUE(sceneMap->isVisible());
    // The battle's own music, 3, gives way to the entry music of scene 5, so the number comes from
    // the scene's record and not from what the battle was playing.
    EXPECT_EQ(currentMusicNumber, 7);
    currentSceneMap = nullptr;

    // From the world map: its music, 16.
    words[StateWord::currentPlace] = Place::WorldMap;
    EXPECT_TRUE(play(1));
    EXPECT_EQ(currentMusicNumber, 16);
    EXPECT_EQ(words[StateWord::currentPlace], Place::WorldMap);
}

} // namespace
