// The player's menus' small world: the commands' field (roles placed by
// hand, a record of what was dispatched), the screens of the menus as stubs
// that note their calls, and a player who acts while the menus and choices
// wait: each step waits until its moment (no key or event still queued, a
// menu waiting for a key, or the field waiting for a cell), then acts.  The
// field's own keys of a choice are not needed: a cell step answers the
// choice as a confirmed or cancelled cursor.
#pragma once

#include "battle/commands/command_fixture.h"
#include "battle/field/attack_area.h"
#include "battle/screens/battle_callouts.h"
#include "support/log_guard.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// What the screens of the menus were asked, in order ("status 5 0", "roles",
// "equipment", "bag 3").
inline std::vector<std::string>& screensOpened()
{
    static std::vector<std::string> lines;
    return lines;
}
// The item each bag panel answers, in order (-1 when none is left).
inline std::deque<int32_t>& bagAnswers()
{
    static std::deque<int32_t> answers;
    return answers;
}

class MenuGame : public CommandGame {
protected:
    void SetUp() override
    {
        CommandGame::SetUp();
        if (gameData.maxArtsPerRole <= 0)
            gameData.maxArtsPerRole = 10;
        screensOpened().clear();
        bagAnswers().clear();
        battleCallouts.showStatusScreen = [](int16_t role, int16_t index) {
            screensOpened().push_back("status " + std::to_string(role) + " " + std::to_string(index));
        };
        battleCallouts.showBattleRoleList = [] { screensOpened().push_back("roles"); };
        battleCallouts.showBattleEquipment = [] { screensOpened().push_back("equipment"); };
        battleCallouts.chooseBagItem = [](int32_t category) {
            screensOpened().push_back("bag " + std::to_string(category));
            if (bagAnswers().empty())
                return -1;
            const int32_t item = bagAnswers().front();
            bagAnswers().pop_front();
            return item;
        };
    }
    void TearDown() override
    {
        battleCallouts = BattleCallouts{};
        steps_.clear();
        gameData.lightSkillSet.clear();
        gameData.internalSkillSet.clear();
        CommandGame::TearDown();
    }

    // --- The player's steps ---------------------------------------------------
    // A key on the menu that waits now.
    void key(int sdlKey, SDLMod mods = KMOD_NONE)
    {
        step([this] { return menuWaiting() != nullptr; }, [this, sdlKey, mods] { ui().tapKey(sdlKey, mods); });
    }
    // A key with Ctrl held while the menu that waits now reads it.
    void ctrlKey(int sdlKey)
    {
        step([this] { return menuWaiting() != nullptr; },
             [this, sdlKey] { ui().pressKey(sdlKey, KMOD_LCTRL); });
        step([this] { return menuWaiting() != nullptr; }, [this, sdlKey] { ui().releaseKey(sdlKey); });
    }
    // A key on whatever box waits now in its own loop (a help or message box too).
    void boxKey(int sdlKey)
    {
        step([this] { return ui().pendingEvents() == 0 && currentFocusedObj && currentFocusedObj->getNestedLoop(); },
             [this, sdlKey] { ui().tapKey(sdlKey, KMOD_NONE); });
    }
    // Looks at the menu that waits now (the check runs), then goes on.
    void look(std::function<void(CObjMenu&)> check)
    {
        step([this] { return menuWaiting() != nullptr; }, [this, check] { check(*menuWaiting()); });
    }
    // The cell of the choice that waits now ((-1, -1): cancelled).
    void cell(int x, int y)
    {
        step([this] { return choiceWaiting(); },
             [this, x, y] {
                 lastChoiceMask.assign(field().selectMask, field().selectMask + kBattleCells);
                 lastChoiceState = field().uiState;
                 lastChoiceArea.assign(field().areaMask, field().areaMask + kBattleCells);
                 field().targetCellX = x;
                 field().targetCellY = y;
                 field().end_modal_loop();
             });
    }
    void cancel() { cell(-1, -1); }
    // Any check while the field waits for a cell, before the cell is given.
    void duringChoice(std::function<void()> check)
    {
        step([this] { return choiceWaiting(); }, std::move(check));
    }

    // Any action once the condition holds (and no input is queued).
    void when(std::function<bool()> condition, std::function<void()> action)
    {
        step([this, condition] { return ui().pendingEvents() == 0 && condition(); }, std::move(action));
    }
    // The message box of draw layer 9 shown now, or null.
    static CObjMsgBox* boxWaiting()
    {
        const ObjectList& layer = DrawLayer[LAYER_MSGBOXES];
        for (const ListNode* node = layer.head.next; node != &layer.tail; node = node->next) {
            auto* object = static_cast<ZYR_Object*>(node->data);
            if (object && object->getKind() == KIND_MSGBOX && object->isVisible())
                return static_cast<CObjMsgBox*>(object);
        }
        return nullptr;
    }

    // The menu that waits for a key now, or null.
    CObjMenu* menuWaiting()
    {
        if (ui().pendingEvents() != 0 || !currentFocusedObj || !currentFocusedObj->getNestedLoop() ||
            currentFocusedObj->getKind() != KIND_MENU)
            return nullptr;
        return static_cast<CObjMenu*>(currentFocusedObj);
    }
    bool choiceWaiting()
    {
        return ui().pendingEvents() == 0 && field().getNestedLoop() &&
               (field().uiState == BATTLE_UI_MOVE_TARGET || field().uiState == BATTLE_UI_ATTACK_TARGET);
    }
    // True when every step was taken.
    bool allStepsTaken() const { return steps_.empty(); }

    // The cells a finished choice offered (selectMask 0), in row order.
    std::vector<std::pair<int, int>> offeredCells() const
    {
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < kBattleGridSize; ++y)
            for (int x = 0; x < kBattleGridSize; ++x)
                if (!lastChoiceMask.empty() && lastChoiceMask[size_t(battleCell(x, y))] == 0)
                    cells.emplace_back(x, y);
        return cells;
    }
    std::vector<uint8_t> lastChoiceMask;
    std::vector<uint8_t> lastChoiceArea;
    int32_t lastChoiceState = -1;

    // --- The role's learning ----------------------------------------------------
    // Role n knows the arts in its first slots at that experience.
    static void knows(int n, std::initializer_list<int> arts, int experience = 900)
    {
        int slot = 0;
        for (int a : arts)
            learn(n, slot++, a, experience);
    }
    // The target script answers this cell for every art.
    void targetScriptAnswers(int x, int y)
    {
        script("使用武功时的处理", "如果 $参数4 = -1 那么 &结果 <-- {0: " + std::to_string(x) + ", 1: " +
                                       std::to_string(y) + "}\n");
    }
    // The commands dispatched so far: "1 a0 art 7 at 11,10".
    std::vector<std::string> dispatched() const
    {
        std::vector<std::string> lines;
        for (const attack_info& r : recording.records())
            if (!r.counter && !r.singleHit)
                lines.push_back(std::to_string(r.command) + " a" + std::to_string(r.actor) + " art " +
                                std::to_string(r.art) + " at " + std::to_string(r.targetX) + "," +
                                std::to_string(r.targetY));
        return lines;
    }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void step(std::function<bool()> ready, std::function<void()> act)
    {
        steps_.push_back({std::move(ready), std::move(act)});
        if (steps_.size() == 1)
            after(1, [this] { poll(); });
    }
    void poll()
    {
        if (steps_.empty())
            return;
        if (steps_.front().ready()) {
            Step next = std::move(steps_.front());
            steps_.pop_front();
            next.act();
        }
        if (!steps_.empty())
            after(1, [this] { poll(); });
    }
    std::deque<Step> steps_;
};
