// The main menus' world: the in-game menus' fixture with the picture menu's
// pictures as solid blocks of the demo's sizes, and every screen the menus
// open replaced by a stub that records what was made, with which parent, and
// how it ended.  A stub panel runs its own loop: Escape ends it with -1,
// Return with `nextResult`.  The depth probe counts the stub loops running.
#pragma once

#include "screens/menus/menus_fixture.h"

#include "screens/menus/main_menu.h"
#include "screens/screens_seams.h"
#include "screens/menus/q_menu.h"
#include "ui/loop/key_symbols.h"
#include "world/events/event_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace main_menu_stubs {

struct Record {
    std::vector<std::string> journal;
    int32_t nextResult = -1;
    int depth = 0;
    int deepest = 0;
    int carriageAnswer = 1;
    int loadAnswer = -1;
    int saveAnswer = -1;
    // Visibility of the menu object seen by the full-screen stubs.
    std::vector<bool> menuShown;
    ZYR_Object* menu = nullptr;
    // Run inside an item panel's loop, before it ends (the use of an item).
    int16_t itemUsed = -1;
};
inline Record record;

inline std::string parentName(const ZYR_Object* parent)
{
    if (!parent)
        return "none";
    return parent == record.menu ? "menu" : parent->getName() ? parent->getName() : "?";
}

class StubPanel : public ZYR_Object {
public:
    StubPanel(std::string name, ZYR_Object* parent) : ZYR_Object(KIND_DIALOG, parent), label(std::move(name))
    {
        if (!parent)
            put_obj_to_layer(LAYER_PANELS);
        set_name(label.c_str());
        record.journal.push_back("make " + label + " parent " + parentName(parent));
    }
    int32_t run()
    {
        set_visible(true);
        set_enabled(true);
        if (!getParent())
            set_focus(true);
        const uint32_t id = getId();
        const std::string name = label;
        ++record.depth;
        record.deepest = std::max(record.deepest, record.depth);
        run_modal_loop();
        --record.depth;
        if (!is_object_alive(id)) {
            record.journal.push_back(name + " -2");
            return -2;
        }
        record.journal.push_back(name + " " + std::to_string(result));
        return result;
    }
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        int32_t answer = 0;
        if (handledByBase(type, code, data, answer))
            return answer;
        if (type != MSG_KEY || code != KEY_PRESS || !data)
            return 0;
        const int32_t key = static_cast<const KeyMessageData*>(data)->key;
        if (key == KEYSYM_ESCAPE) {
            result = -1;
            end_modal_loop();
            return 1;
        }
        if (key == KEYSYM_RETURN) {
            result = record.nextResult;
            if (label.rfind("items", 0) == 0 && record.itemUsed >= 0)
                itemToUse = record.itemUsed;
            end_modal_loop();
            return 1;
        }
        return 0;
    }
    std::string label;
    int32_t result = -1;
};

inline MenuPanel make(const std::string& name, ZYR_Object* parent)
{
    auto* panel = new StubPanel(name, parent);
    return {panel, [panel] { return panel->run(); }};
}

template <const char* Name>
MenuPanel stub(ZYR_Object* parent)
{
    return make(Name, parent);
}

inline constexpr char kHeal[] = "heal", kDetox[] = "detox", kSkillEquip[] = "skillEquip", kLevelUp[] = "levelUp",
                      kTasks[] = "tasks", kKtv[] = "ktv", kArena[] = "arena", kHelp[] = "help";

inline void fullScreen(const std::string& name)
{
    record.journal.push_back(name);
    if (record.menu)
        record.menuShown.push_back(record.menu->isVisible());
}

inline void install()
{
    record = Record{};
    MenuScreens& s = menuScreens;
    s.heal = stub<kHeal>;
    s.detox = stub<kDetox>;
    s.skillEquip = stub<kSkillEquip>;
    s.levelUp = stub<kLevelUp>;
    s.tasks = stub<kTasks>;
    s.ktv = stub<kKtv>;
    s.arena = stub<kArena>;
    s.help = stub<kHelp>;
    s.replay = nullptr;
    s.assignPoints = [](ZYR_Object* parent, int role) { return make("points " + std::to_string(role), parent); };
    s.saveLoad = [](ZYR_Object* parent, int load) { return make(load ? "load" : "save", parent); };
    s.items = [](ZYR_Object* parent, int kind) { return make("items " + std::to_string(kind), parent); };
    s.equipment = [] { fullScreen("equipment"); };
    s.chooseRole = [](int kind, int flag, int preselected) {
        fullScreen("chooseRole " + std::to_string(kind) + " " + std::to_string(flag) + " " +
                   std::to_string(preselected));
        return int32_t(0);
    };
    s.summonCompanion = [] {
        fullScreen("summonCompanion");
        return int32_t(0);
    };
    s.dismissChosenMembers = [] {
        fullScreen("dismissChosenMembers");
        return int32_t(0);
    };
    s.dismissAllMembers = [] {
        fullScreen("dismissAllMembers");
        return int32_t(0);
    };
    s.runMemberOrder = [] {
        fullScreen("runMemberOrder");
        return int32_t(0);
    };
    s.openCarriage = [] {
        fullScreen("openCarriage");
        return int32_t(record.carriageAnswer);
    };
    s.openSettings = [] {
        fullScreen("openSettings");
        return int32_t(0);
    };
    s.showCredits = [] {
        fullScreen("showCredits");
        return 0;
    };
    s.chooseAndLoadGame = [] {
        fullScreen("chooseAndLoadGame");
        return record.loadAnswer;
    };
    s.chooseAndSaveGame = [] {
        fullScreen("chooseAndSaveGame");
        return record.saveAnswer;
    };
    s.runTitleScreen = [] { fullScreen("runTitleScreen"); };
}

} // namespace main_menu_stubs

class MainMenuTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        main_menu_stubs::install();
        writeMenuPictures();
    }
    void TearDown() override
    {
        main_menu_stubs::record = main_menu_stubs::Record{};
        resetMenuScreens();
        MenusTest::TearDown();
    }

    // The lit buttons as blocks of the demo's sizes (group 1 50 x 50, group 2
    // 48 x 34, the column 45 or 40 x 38), colour (10 + index, 200, 100).
    void writeMenuPictures()
    {
        for (int i = 0; i < kMenuButtonCount; ++i) {
            const std::string path = std::string(kMainMenuPictures) + "主干菜单按键/" + MenuButtonDef[i].picture;
            const int w = i < 10 ? 50 : i < 18 ? 48 : i < 23 ? 45 : 40;
            const int h = i < 10 ? 50 : i < 18 ? 34 : 38;
            pictures_.push_back(path);
            writePicture({pictures_.back().c_str(), w, h, uint8_t(10 + i), 200, 100});
        }
    }

    // The time a key takes to act: a function's sub-screen slides in and
    // closing it fades, 250 ms each, swallowing input meanwhile.
    static constexpr uint32_t kStep = 700;
    // Taps the keys kStep apart, the first `from` ms from now.
    void typeKeys(std::initializer_list<int> list, uint32_t from = 20)
    {
        uint32_t t = from;
        for (int key : list) {
            after(t, [this, key] { ui().tapKey(key); });
            t += kStep;
        }
    }

    std::vector<std::string>& journal() { return main_menu_stubs::record.journal; }

    // The party: the lead and roles 1.. n - 1, each named.
    void partyOf(int members)
    {
        std::vector<int16_t> roles;
        for (int i = 0; i < members; ++i)
            roles.push_back(int16_t(i));
        setParty(roles);
        gameData.teamCapacity = std::max(gameData.teamCapacity, members);
    }

private:
    std::vector<std::string> pictures_;
};
