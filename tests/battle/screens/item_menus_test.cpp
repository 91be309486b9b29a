/*
 * Drives the battle menus for items, art changes, healing, detox and poison through the real menu
 * calls, and checks both the return value and the command that was recorded. The menu call runs to
 * its end before it returns, so each test first sets up its input: key presses, the bag's answer,
 * the cell to choose and the callbacks that look at a menu or a choice while it is open. A menu
 * returns true when no command was made and the caller should show the previous menu again, and
 * false once a command is recorded. The tests share a fixture with an actor, one ally and one
 * enemy on neighbouring cells.
 */
#include "battle/screens/menu_fixture.h"

#include <string>
#include <vector>

namespace {

class ItemMenus : public MenuGame {
protected:
    static constexpr int kMedicine = 3;   // an item of the small game
    static constexpr int kDart = 9;
    static constexpr int kInternal1 = 30; // internal arts
    static constexpr int kInternal2 = 31;
    static constexpr int kLight = 32;     // a light art
    static constexpr int kFist = 7;
    // The base SetUp has to come first, because the lines after it write into the items, roles and
    // field it prepares. Ally and enemy both stand one step from the actor at (10, 10), so they
    // are inside every reach set here, and a refused target among them is refused for its side and
    // not for its distance.
    void SetUp() override
    {
        MenuGame::SetUp();
        item(kMedicine)[ItemField::Kind] = ItemKind::Medicine;
        item(kDart)[ItemField::Kind] = ItemKind::HiddenWeapon;
        actor = put(0, 0, 10, 10);
        ally = put(2, 0, 10, 11);
        enemy = put(20, 1, 11, 10);
        field().currentActor = actor;
        at(actor).hiddenWeaponReach = 3;
        at(actor).healReach = 2;
        at(actor).detoxReach = 2;
        at(actor).poisonReach = 2;
        // The script run for eating medicine is replaced by one holding nothing but a comment, so
        // the tests depend on the recorded command and not on what the medicine does.
        script("战斗中吃药", "; 什么也不做\n");
    }
    // Places on the battlefield as returned by put, used with at() and the menu calls. The role
    // tables take role numbers instead, as in role(0) for the actor.
    int16_t actor = 0, ally = 0, enemy = 0;
};

TEST_F(ItemMenus, MedicineIsEatenByTheActorWithoutATarget)
{
    bagAnswers() = {kMedicine};
    look([](CObjMenu& menu) {
        // A failed ASSERT inside a look callback leaves just the callback. The test body carries
        // on, so the keys and checks after it still run.
        ASSERT_EQ(menu.getItemCount(), 2);
        EXPECT_EQ(menu.getItemText(0), "灵丹妙药&A");
        EXPECT_EQ(menu.getItemText(1), "杀人暗器&S");
        EXPECT_EQ(menu.getX(), 80);
        EXPECT_EQ(menu.getY(), 20);
    });
    key(SDLK_a);
    EXPECT_FALSE(field().itemMenu(actor));
    EXPECT_EQ(screensOpened(), (std::vector<std::string>{"bag 3"}));
    ASSERT_EQ(recording.records().size(), 1u);
    EXPECT_EQ(recording.records()[0].command, CMD_MEDICINE_SELF);
    EXPECT_EQ(recording.records()[0].item, kMedicine);
    EXPECT_EQ(lastChoiceState, -1) << "no target was chosen";
}

// With the passive set, eating asks for a target first, and even choosing oneself records
// CMD_MEDICINE_OTHER with receiver 0, not CMD_MEDICINE_SELF. The cell (-1, -1) stands for a
// cancelled choice.
TEST_F(ItemMenus, WithPassive780TheMedicineGoesToAnAllyOrTheActorItself)
{
    struct Case {
        const char* name;
        int x, y;
        int command;
        int receiver;
    };
    const Case cases[] = {
        {"an ally", 10, 11, CMD_MEDICINE_OTHER, 1},
        {"itself", 10, 10, CMD_MEDICINE_OTHER, 0},
        {"an enemy: no command", 11, 10, -1, -1},
        {"an empty cell: no command", 12, 12, -1, -1},
        {"cancelled: no command", -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // Records pile up from case to case, so without this records()[0] would still be the
        // command of an earlier case.
        recording.records().clear();
        at(actor).passiveBuffs[780] = 1;
        bagAnswers() = {kMedicine};
        int team = -1;
        key(SDLK_a);
        // The target side is read while the choice is open. If no choice opens, team stays -1 and
        // the check below fails.
        duringChoice([&] { team = field().targetTeam; });
        cell(c.x, c.y);
        const bool back = field().itemMenu(actor);
        EXPECT_EQ(back, c.command < 0) << c.name;
        EXPECT_EQ(team, 0) << c.name << ": the own side";
        // A diamond of reach r has 2r(r+1)+1 cells, so reach 3 gives 2*3*4+1 = 25. The enemy's
        // cell counts among them: the side is judged after the pick, not by leaving cells out.
        EXPECT_EQ(offeredCells().size(), 25u) << c.name << ": a reach of 3";
        if (c.command < 0) {
            EXPECT_TRUE(recording.records().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(recording.records().size(), 1u) << c.name;
        EXPECT_EQ(recording.records()[0].command, c.command) << c.name;
        EXPECT_EQ(recording.records()[0].receiver, c.receiver) << c.name;
    }
}

TEST_F(ItemMenus, ARefusedMedicineIsNoCommandAndTheMenuComesBack)
{
    // Any refusal reason the script puts in its result stops the medicine before a command is
    // made.
    script("战场上是否能吃药", "~结果 <-- \"厌食\"\n");
    bagAnswers() = {kMedicine};
    key(SDLK_a);
    EXPECT_TRUE(field().itemMenu(actor));
    EXPECT_TRUE(recording.records().empty());
    const std::vector<std::string> asked = callsOf("战场上是否能吃药");
    ASSERT_EQ(asked.size(), 1u);
    // The script is asked once, with the actor's 0 followed by the medicine's number 3.
    EXPECT_NE(asked[0].find(" 0 3"), std::string::npos) << asked[0];
}

TEST_F(ItemMenus, TheRefusalIsShownInRed)
{
    // The message box has to really open here, so headless mode is off for the length of this
    // test.
    headlessMode = false;
    script("战场上是否能吃药", "~结果 <-- \"厌食\"\n");
    bagAnswers() = {kMedicine};
    key(SDLK_a);
    std::string shown;
    ZYR_COLOR colour;
    // itemMenu waits on the box, so its text and colour are copied while it is up, and the tapped
    // return key then closes it and lets the call finish.
    when([] { return boxWaiting() != nullptr; },
         [&] {
             shown = boxWaiting()->getText();
             colour = boxWaiting()->getTextColor();
             ui().tapKey(SDLK_RETURN);
         });
    EXPECT_TRUE(field().itemMenu(actor));
    EXPECT_EQ(shown, "吃药失败：厌食");
    EXPECT_EQ(colour, ZYR_COLOR(255, 0, 0, 255));
    // No ASSERT stands above this line, so a failed check cannot skip the reset and leave later
    // tests with headless mode off.
    headlessMode = true;
}

TEST_F(ItemMenus, AHiddenWeaponHitsOnlyAnEnemyWithinReach)
{
    struct Case {
        const char* name;
        int x, y;
        bool thrown;
    };
    const Case cases[] = {
        {"the enemy", 11, 10, true},
        {"an ally: back to the menu", 10, 11, false},
        {"nobody: back to the menu", 12, 12, false},
    };
    for (const Case& c : cases) {
        recording.records().clear();
        bagAnswers() = {kDart};
        int team = -1;
        key(SDLK_s);
        duringChoice([&] { team = field().targetTeam; });
        cell(c.x, c.y);
        EXPECT_EQ(field().itemMenu(actor), !c.thrown) << c.name;
        EXPECT_EQ(team, 1) << c.name;
        EXPECT_EQ(offeredCells().size(), 25u) << c.name;
        if (!c.thrown) {
            EXPECT_TRUE(recording.records().empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(recording.records().empty()) << c.name;
        const attack_info& r = recording.records()[0];
        EXPECT_EQ(r.command, CMD_HIDDEN_WEAPON) << c.name;
        EXPECT_EQ(r.item, kDart) << c.name;
        EXPECT_EQ(r.targetX, 11) << c.name;
        EXPECT_EQ(r.counter, 0) << c.name;
    }
    // The loop does not clear the list of screens, so the front entry belongs to the first case.
    // Hidden weapons open the bag as 4, medicine as 3.
    EXPECT_EQ(screensOpened().front(), "bag 4");
}

TEST_F(ItemMenus, CancellingTheBagOrTheMenuGoesBack)
{
    key(SDLK_s); // the bag answers nothing
    EXPECT_TRUE(field().itemMenu(actor));
    key(SDLK_ESCAPE);
    EXPECT_TRUE(field().itemMenu(actor));
    EXPECT_TRUE(recording.records().empty());
}

TEST_F(ItemMenus, TheArtChangeListsTheLearntArtsOfTheKindUpToTheFirstEmptySlot)
{
    gameData.internalSkillSet[kInternal1] = 0;
    gameData.internalSkillSet[kInternal2] = 0;
    gameData.lightSkillSet[kLight] = 1;
    // Four arts fill the first four slots and the fifth stays empty, which ends the list. kFist
    // and kLight are passed over as not internal, leaving two arts plus the row for taking off:
    // three rows.
    knows(0, {kInternal1, kFist, kLight, kInternal2});
    role(0)[RoleField::ArtFirst + 5] = kInternal2; // after the first empty slot: not listed
    role(0)[RoleField::InternalArt] = kInternal1;
    art(kInternal1)[SkillField::PassiveText] = 0;
    key(SDLK_a);
    look([](CObjMenu& menu) {
        EXPECT_EQ(menu.getX(), 80);
        EXPECT_EQ(menu.getY(), 50);
        ASSERT_EQ(menu.getItemCount(), 3);
        EXPECT_NE(menu.getItemText(0).find("(当前)"), std::string::npos);
        // The art in use is marked and cannot be chosen again.
        EXPECT_FALSE(menu.isItemEnabled(0));
        EXPECT_EQ(menu.getItemTooltip(0), "装备效果：(效果不明)");
        EXPECT_EQ(menu.getItemText(1).find("(当前)"), std::string::npos);
        EXPECT_TRUE(menu.isItemEnabled(1));
        EXPECT_EQ(menu.getItemText(2), "卸下");
        EXPECT_EQ(menu.getItemTooltip(2), "");
        // The caption's pure blue stands on the pale plate, not on the
        // dark shade over the field.
        const CObjMsgBox* caption = nullptr;
        const ObjectList& boxes = DrawLayer[LAYER_MSGBOXES];
        // The list ends at its own tail node, not at null. The layer can hold other kinds of
        // objects, which the dynamic_cast drops, and a box without text is skipped before a string
        // is built from it.
        for (const ListNode* n = boxes.head.next; n != &boxes.tail; n = n->next)
            if (const auto* box = dynamic_cast<const CObjMsgBox*>(static_cast<ZYR_Object*>(n->data)))
                if (box->getText() && std::string(box->getText()) == "选择内功")
                    caption = box;
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->getTextColor().blue, 255);
        EXPECT_EQ(caption->fill.packed, colorCaptionPlate.packed);
    });
    // One step down from the disabled first row reaches row 1, kInternal2.
    key(SDLK_DOWN);
    key(SDLK_RETURN);
    EXPECT_FALSE(field().changeArtMenu(actor));
    ASSERT_FALSE(recording.records().empty());
    EXPECT_EQ(recording.records()[0].command, CMD_CHANGE_INTERNAL_ART);
    EXPECT_EQ(recording.records()[0].art, kInternal2);
}

TEST_F(ItemMenus, WithoutALightArtOnlyTakingOffIsOffered)
{
    knows(0, {kFist});
    // A light art is in use but not among the learnt ones, so it gets no row. Taking it off is
    // recorded as art -1.
    role(0)[RoleField::LightArt] = kLight;
    key(SDLK_s);
    look([](CObjMenu& menu) {
        ASSERT_EQ(menu.getItemCount(), 1);
        EXPECT_EQ(menu.getItemText(0), "卸下");
    });
    key(SDLK_RETURN);
    EXPECT_FALSE(field().changeArtMenu(actor));
    ASSERT_FALSE(recording.records().empty());
    EXPECT_EQ(recording.records()[0].command, CMD_CHANGE_LIGHT_ART);
    EXPECT_EQ(recording.records()[0].art, -1);
}

// For a revived role with internal art 282 the internal row is disabled, while the light row stays
// open.
TEST_F(ItemMenus, ARevivedRoleKeepsItsRevivalInternalArt)
{
    at(actor).revived = 1;
    role(0)[RoleField::InternalArt] = 282;
    look([](CObjMenu& menu) {
        EXPECT_FALSE(menu.isItemEnabled(0));
        EXPECT_TRUE(menu.isItemEnabled(1));
    });
    key(SDLK_ESCAPE);
    EXPECT_TRUE(field().changeArtMenu(actor));
}

TEST_F(ItemMenus, HealingOneRoleOrTheGroupAroundTheActor)
{
    struct Case {
        const char* name;
        int key;
        int x, y;
        int command;
        // Healing one role offers the reach of 2, 2*2*3+1 = 13 cells. The group heal offers the
        // actor's own cell alone and shows its spread through the preview area instead.
        size_t offered;
        int areaType, areaSize;
    };
    const Case cases[] = {
        {"one role within the heal reach", SDLK_a, 10, 11, CMD_HEAL, 13, AREA_POINT, 0},
        {"one role: an empty cell still heals (the command looks)", SDLK_a, 12, 10, CMD_HEAL, 13, AREA_POINT, 0},
        {"the group: the actor's own cell", SDLK_s, 10, 10, CMD_HEAL_GROUP, 1, AREA_DIAMOND, 3},
        {"cancelled", SDLK_a, -1, -1, -1, 13, AREA_POINT, 0},
    };
    for (const Case& c : cases) {
        recording.records().clear();
        int type = -1, size = -1;
        look([](CObjMenu& menu) {
            EXPECT_EQ(menu.getItemText(0), "单体医疗&A");
            EXPECT_EQ(menu.getItemTooltip(0), "单体加血，加血量为医疗值的2倍。");
            EXPECT_EQ(menu.getItemText(1), "群体医疗&S");
            EXPECT_EQ(menu.getItemTooltip(1), "群体加血，加血量等于医疗值。");
        });
        key(c.key);
        duringChoice([&] {
            type = field().previewAreaType;
            size = field().previewAreaSize;
        });
        cell(c.x, c.y);
        EXPECT_EQ(field().healMenu(actor), c.command < 0) << c.name;
        EXPECT_EQ(offeredCells().size(), c.offered) << c.name;
        EXPECT_EQ(type, c.areaType) << c.name;
        EXPECT_EQ(size, c.areaSize) << c.name;
        if (c.command < 0) {
            EXPECT_TRUE(recording.records().empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(recording.records().empty()) << c.name;
        EXPECT_EQ(recording.records()[0].command, c.command) << c.name;
        EXPECT_EQ(recording.records()[0].targetX, c.x) << c.name;
        EXPECT_EQ(recording.records()[0].targetY, c.y) << c.name;
    }
}

// Neither call needs a menu key: both go straight to the choice of a cell. Detox asks for side 0
// and poison for side 1, and a pick on the wrong side records nothing and returns true. Unlike
// healing, poison also turns down an empty cell within reach.
TEST_F(ItemMenus, DetoxOnTheOwnSideAndPoisonOnTheOther)
{
    struct Case {
        const char* name;
        bool detox;
        int x, y;
        int command;
    };
    const Case cases[] = {
        {"detox an ally", true, 10, 11, CMD_DETOX},
        {"detox itself", true, 10, 10, CMD_DETOX},
        {"detox an enemy: back to the menu", true, 11, 10, -1},
        {"poison the enemy", false, 11, 10, CMD_POISON},
        {"poison an ally: back to the menu", false, 10, 11, -1},
        {"poison nobody: back to the menu", false, 12, 10, -1},
    };
    for (const Case& c : cases) {
        recording.records().clear();
        int team = -1;
        duringChoice([&] { team = field().targetTeam; });
        cell(c.x, c.y);
        const bool back = c.detox ? field().detoxMenu(actor) : field().poisonMenu(actor);
        EXPECT_EQ(back, c.command < 0) << c.name;
        EXPECT_EQ(team, c.detox ? 0 : 1) << c.name;
        EXPECT_EQ(offeredCells().size(), 13u) << c.name;
        if (c.command < 0) {
            EXPECT_TRUE(recording.records().empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(recording.records().empty()) << c.name;
        EXPECT_EQ(recording.records()[0].command, c.command) << c.name;
        EXPECT_EQ(recording.records()[0].targetX, c.x) << c.name;
    }
}

} // namespace
