// The event tests' world: the widget harness (fake clock and input, screen,
// fonts, box pictures) and a small game the tests fill: 120 roles, the 968
// items, 1,000 arts, 200 scenes, 5 shops, playthrough 1, the lead alone in the
// party, in scene 0.  Event lists and talk texts are set per test.  Notices
// are read back as the floating boxes they become while Ctrl is held.
#pragma once

#include "support/idx_grp_fill.h"
#include "support/widget_fixture.h"

#include "base/replay_flags.h"
#include "files/record_files.h"
#include "files/record_layouts.h"
#include "ui/message_services.h"
#include "ui/obj_msgbox.h"
#include "world/events/event_callouts.h"
#include "world/events/event_interpreter.h"
#include "world/events/event_variables.h"
#include "world/records/game_data.h"
#include "world/events/event_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using Words = std::vector<int16_t>;

inline Words operator+(Words a, const Words& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Instruction 50 with sub-instruction p1 and p2 .. p7.
inline Words ext(int16_t p1, int16_t p2 = 0, int16_t p3 = 0, int16_t p4 = 0, int16_t p5 = 0, int16_t p6 = 0,
                 int16_t p7 = 0)
{
    return {50, p1, p2, p3, p4, p5, p6, p7};
}

// The trace line of an instruction.
inline std::string trace(int opcode, const Words& parameters)
{
    std::string line = "Instruction " + std::to_string(opcode) +
                       " is called. Parameter length = " + std::to_string(parameters.size()) + ", para: ";
    for (int16_t p : parameters)
        line += std::to_string(p) + " ";
    return line + "\n";
}

class EventTest : public WidgetTest {
protected:
    static constexpr int kRoles = 120;

    void SetUp() override
    {
        WidgetTest::SetUp();
        makeStatusBar();
        makeSkipButton();
        resetGame();
    }
    // The small game anew (cases of a table start from it).
    static void resetGame()
    {
        gameData.reset();
        gameData.allocateRecordTables(kRoles, kItemNumbers, kSceneCapacity, 1000, 5);
        for (int n = 0; n < kRoles; ++n) {
            for (int slot = 0; slot < 3; ++slot)
                gameData.RoleTable[n][RoleField::Weapon + slot] = -1;
            for (int i = 0; i < kCarriedItemSlots; ++i)
                gameData.RoleTable[n][RoleField::CarriedItemFirst + i] = -1;
        }
        gameData.TeamList[0] = 0;
        gameData.playthrough = 1;
        gameData.difficulty = 1;
        gameData.recomputeDerivedValues();
        std::memset(eventVariables, 0, sizeof eventVariables);
        eventCallouts = EventCallouts{};
        runningSceneEvent = -1;
        itemUsedOnEvent = -1;
        srand(4242);
    }
    void TearDown() override
    {
        eventCallouts = EventCallouts{};
        gameData.reset();
        WidgetTest::TearDown();
    }

    // Event lists by number; numbers not given are empty lists.
    static void setEvents(const std::map<int, Words>& events)
    {
        std::vector<std::string> entries(size_t(events.empty() ? 0 : events.rbegin()->first + 1));
        for (const auto& [n, words] : events)
            entries[size_t(n)].assign(reinterpret_cast<const char*>(words.data()), 2 * words.size());
        fillIdxGrp(gameData.EventScripts, entries);
    }
    // Talk texts by number (GBK), NUL-terminated as the game holds them.
    static void setTalks(const std::map<int, std::string>& talks)
    {
        std::vector<std::string> entries(size_t(talks.rbegin()->first + 1), std::string(1, '\0'));
        for (const auto& [n, text] : talks)
            entries[size_t(n)] = text + '\0';
        fillIdxGrp(gameData.TalkTexts, entries);
    }
    // Runs event 0 with `words` from offset 0 and returns the log it wrote.
    std::string run(const Words& words, int16_t offset = 0)
    {
        setEvents({{0, words}});
        return runLogged(0, offset);
    }
    std::string runLogged(int16_t event, int16_t offset = 0)
    {
        ::testing::internal::CaptureStdout();
        try {
            runEvent(event, offset);
        } catch (...) {
            ::testing::internal::GetCapturedStdout();
            throw;
        }
        return ::testing::internal::GetCapturedStdout();
    }
    // Runs one handler on an instruction built in memory and returns its jump.
    static int call(const Words& instruction)
    {
        return instructionTable[instruction[0]].handler(instruction.data());
    }
    // The same with the log it writes dropped.
    static int callQuietly(const Words& instruction)
    {
        ::testing::internal::CaptureStdout();
        const int jump = call(instruction);
        ::testing::internal::GetCapturedStdout();
        return jump;
    }

    // Notices become floating boxes while Ctrl is held.
    void holdCtrl() { ui().input().mods = KMOD_LCTRL; }
    // The texts of the shown message boxes (draw layer 9) with their tip kinds, oldest first.
    static std::vector<std::pair<std::string, int>> notices()
    {
        std::vector<std::pair<std::string, int>> texts;
        for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail;
             n = n->next) {
            auto* object = static_cast<ZYR_Object*>(n->data);
            if (object->getKind() == KIND_MSGBOX && object->isVisible()) {
                auto* box = static_cast<CObjMsgBox*>(object);
                if (box->getText() && box != StatusMessageBar)
                    texts.emplace_back(box->getText(), box->tipKind);
            }
        }
        return texts;
    }

    static RoleRecord& role(int n) { return gameData.RoleTable[n]; }
    static ItemRecord& item(int n) { return gameData.ItemTable[n]; }
    static int16_t* header() { return gameData.GameStateWords; }
    static void setName(char* field, size_t width, const std::string& gbk)
    {
        std::memset(field, 0, width);
        std::memcpy(field, gbk.data(), std::min(gbk.size(), width));
    }
};
