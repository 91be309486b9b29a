// The screen root's keys over a running battle: F4 without Alt gives up a
// battle past its twentieth round (turn-based by the round counter,
// half-real-time by any role's own rounds) and closes an open command menu,
// and does nothing before, by the rule the command menu's hook follows too;
// Tab's life-bar setter asks the field to redraw.
#include "battle/battle_fixture.h"

#include "battle/screens/battle_input_hooks.h"
#include "game/game_settings.h"
#include "game/hot_keys.h"
#include "ui/objects/ui_messages.h"
#include "ui/widgets/obj_menu.h"

namespace {

class BattleHotKeys : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        role(1)[RoleField::Life] = role(1)[RoleField::MaxLife] = 100;
        role(2)[RoleField::Life] = role(2)[RoleField::MaxLife] = 100;
        CObjBattle& f = makeField(0);
        f.addRole(1, false, 10, 10, false, false);
        f.addRole(2, true, 12, 10, true, false);
        UserConfig = new CXMLConfig("config.xml", false);
    }
    void TearDown() override
    {
        delete UserConfig;
        UserConfig = nullptr;
        BattleWorld::TearDown();
    }
};

TEST_F(BattleHotKeys, F4GivesUpOnlyAfterTheTwentiethRoundInEitherMode)
{
    const struct {
        int mode, roundCount, ownRounds0, ownRounds1, alive1;
        bool givenUp;
    } rows[] = {
        {1, 20, 25, 25, 1, false}, {1, 21, 0, 0, 1, true},   {2, 30, 20, 20, 1, false},
        {2, 0, 0, 21, 1, true},    {2, 0, 0, 21, 0, true},   {2, 0, 21, 0, 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.roundCount) + " " +
                     std::to_string(row.ownRounds1));
        CObjBattle& f = field();
        gameData.battleMode = row.mode;
        f.roundCount = row.roundCount;
        f.roles[0]->ownRounds = int16_t(row.ownRounds0);
        f.roles[1]->ownRounds = int16_t(row.ownRounds1);
        f.roles[1]->alive = uint8_t(row.alive1);
        f.result = 0;
        EXPECT_EQ(battleMayBeGivenUp(f), row.givenUp);
        EXPECT_EQ(handleHotKey(HotKey::F4, false), 1);
        EXPECT_EQ(f.result, row.givenUp ? 2 : 0);
    }
}

TEST_F(BattleHotKeys, F4ClosesTheOpenCommandMenuWhenItGivesUp)
{
    CObjBattle& f = field();
    gameData.battleMode = 1;
    CObjMenu menu(0);
    menu.addItem("攻击", nullptr, nullptr, 1);
    menu.addItem("等待", nullptr, nullptr, 1);
    menu.escapable = 1;
    menu.current = 1;
    menu.set_enabled(true);
    f.commandMenu = &menu;
    struct Unhook {
        CObjBattle& field;
        ~Unhook() { field.commandMenu = nullptr; }
    } unhook{f};
    f.roundCount = 20;
    handleHotKey(HotKey::F4, false);
    EXPECT_EQ(menu.current, 1);
    f.roundCount = 21;
    handleHotKey(HotKey::F4, false);
    EXPECT_EQ(f.result, 2);
    EXPECT_EQ(menu.current, -1); // Escape left the menu
}

// F4 gives a battle up by one rule whichever way it comes: through the
// screen root's hot keys (where the game offers it first) or through the
// hook of the command menu (where a key the root lets pass arrives).  Both
// end alike, the question whether the menu takes input included.
TEST_F(BattleHotKeys, F4EndsAlikeThroughTheRootAndThroughTheCommandMenusHook)
{
    enum Menu { None, Open, NotTakingInput };
    enum Way { Root, Hook };
    const struct {
        const char* name;
        int mode, roundCount;
        Menu menu;
        int result, current;
        bool playback = false;
    } rows[] = {
        {"round 20, the menu open: nothing", 1, 20, Open, 0, 1},
        {"round 21, the menu open: lost, closed", 1, 21, Open, 2, -1},
        {"round 21, a box over the menu: lost, the menu stays", 1, 21, NotTakingInput, 2, 1},
        {"round 21, no menu: lost", 1, 21, None, 2, 1},
        {"half-real-time, 20 own rounds: nothing", 2, 0, Open, 0, 1},
        {"round 21 of a playing replay: it plays on as recorded", 1, 21, Open, 0, 1, true},
    };
    for (const auto& row : rows)
        for (Way way : {Root, Hook}) {
            SCOPED_TRACE(std::string(row.name) + (way == Root ? " (root)" : " (hook)"));
            CObjBattle& f = field();
            gameData.battleMode = row.mode;
            f.roundCount = row.roundCount;
            f.roles[0]->ownRounds = 20;
            f.roles[1]->ownRounds = 0;
            f.result = 0;
            f.playback = row.playback;
            CObjMenu menu(0);
            menu.addItem("攻击", nullptr, nullptr, 1);
            menu.addItem("等待", nullptr, nullptr, 1);
            menu.current = 1;
            menu.set_message_hook(onCommandMenuMessage);
            menu.set_enabled(row.menu == Open);
            f.commandMenu = row.menu == None ? nullptr : &menu;
            struct Unhook {
                CObjBattle& field;
                ~Unhook()
                {
                    field.commandMenu = nullptr;
                    field.playback = false;
                }
            } unhook{f};
            KeyMessageData f4{HotKey::F4, 0};
            const int32_t consumed =
                way == Root ? handleHotKey(HotKey::F4, false) : onCommandMenuMessage(MSG_KEY, KEY_PRESS, &f4);
            EXPECT_EQ(consumed, 1);
            EXPECT_EQ(f.result, row.result);
            EXPECT_EQ(menu.current, row.current);
        }
}

TEST_F(BattleHotKeys, TheLifeBarSetterRedrawsTheFieldOnlyInBattle)
{
    const int before = ShowLifeBar;
    redrawNeeded = false;
    setShowLifeBar(-1);
    EXPECT_TRUE(redrawNeeded);
    redrawNeeded = false;
    gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    setShowLifeBar(-1);
    EXPECT_FALSE(redrawNeeded);
    EXPECT_EQ(ShowLifeBar, before);
}

} // namespace
