// The event tests' world: the widget harness (fake clock and input, screen,
// fonts, box pictures) and the small game (support/small_game.h).  Event
// lists and talk texts are set per test.  Notices are read back as the
// floating boxes they become while Ctrl is held.
#pragma once

#include "support/log_guard.h"
#include "support/small_game.h"
#include "support/widget_fixture.h"
#include "support/world_globals.h"

#include "base/replay_flags.h"
#include "files/record_files.h"
#include "files/record_layouts.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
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

class EventTest : public WidgetTest, protected SmallGame {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        makeStatusBar();
        makeSkipButton();
    }
    void TearDown() override
    {
        resetWorldGlobals();
        WidgetTest::TearDown();
    }

    // Runs event 0 with `words` from offset 0 and returns the log it wrote.
    std::string run(const Words& words, int16_t offset = 0)
    {
        setEvents({{0, words}});
        return runLogged(0, offset);
    }
    std::string runLogged(int16_t event, int16_t offset = 0)
    {
        LoggedSince logged;
        runEvent(event, offset);
        return logged.consoleText();
    }
    // Runs one handler on an instruction built in memory and returns its jump.
    static int call(const Words& instruction)
    {
        return instructionTable[instruction[0]].handler(instruction.data());
    }

    // Notices become floating boxes while Ctrl is held.
    void holdCtrl() { ui().input().mods = KMOD_LCTRL; }
};
