// The in-game menus' world: the widget harness (screen, fonts, box pictures,
// fake clock and input) with the status bar and the skip button, the small
// game, a script folder holding the two item hooks the menus call
// ("是否能使用某物品" answers nothing, "使用物品" logs its arguments), and the
// shop's two talks.  Keys are queued 20 ms apart before a modal run starts.
#pragma once

#include "support/small_game.h"
#include "support/text.h"
#include "support/widget_fixture.h"
#include "support/world_globals.h"

#include "runners/velt_run/velt_run_core.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/game_script_folder.h"
#include "world/records/game_data.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MenusTest : public WidgetTest, protected SmallGame {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        makeStatusBar();
        makeSkipButton();
        ui().clock().armWatchdog(600000);
        scripts_ = std::make_unique<GameScriptFolder>(folder());
        writeScript(u8"是否能使用某物品", u8"~结果 <-- \"\"\n");
        writeScript(u8"使用物品", u8"显示并换行 \"用\", $参数1, $参数2, $参数3\n");
        setTalks({{2974, "看看有什么需要的？"}, {2975, "你的银两不够。"}});
    }
    void TearDown() override
    {
        scripts_.reset();
        resetWorldGlobals();
        WidgetTest::TearDown();
    }

    // Writes velt/<name>.velt (name and text in UTF-8) as GBK.
    void writeScript(const char8_t* name, const char8_t* text)
    {
        folder().write(velt_run::toGbk("velt/" + utf8(name) + ".velt"), velt_run::toGbk(utf8(text)));
        resetScriptState();
    }
    // Taps the keys 20 ms apart, the first 20 ms from now.
    void keys(std::initializer_list<int> list, uint32_t from = 20)
    {
        uint32_t t = from;
        for (int key : list) {
            after(t, [this, key] { ui().tapKey(key); });
            t += 20;
        }
    }
    // The bag from slot 0 on: item and count.
    static void fillBag(const std::vector<std::pair<int, int>>& slots)
    {
        for (BagSlot& slot : gameData.Bag)
            slot = {-1, 0};
        for (size_t i = 0; i < slots.size(); ++i)
            gameData.Bag[i] = {int16_t(slots[i].first), int16_t(slots[i].second)};
    }
    static std::vector<std::pair<int, int>> bag()
    {
        std::vector<std::pair<int, int>> held;
        for (const BagSlot& slot : gameData.Bag)
            if (slot.item >= 0)
                held.emplace_back(slot.item, uint16_t(slot.count));
        return held;
    }
    // The party: slot 0 first.
    static void setParty(const std::vector<int16_t>& roles)
    {
        for (int16_t& slot : gameData.TeamList)
            slot = -1;
        for (size_t i = 0; i < roles.size(); ++i)
            gameData.TeamList[i] = roles[i];
        gameData.teamMemberCount = int32_t(roles.size());
    }
private:
    std::unique_ptr<GameScriptFolder> scripts_;
};

// Key symbols of the menus' key scripts.
inline constexpr int kReturn = SDLK_RETURN, kEscape = SDLK_ESCAPE, kUp = SDLK_UP, kDown = SDLK_DOWN,
                     kLeft = SDLK_LEFT, kRight = SDLK_RIGHT, kBackspace = SDLK_BACKSPACE;
