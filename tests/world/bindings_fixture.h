// A small game that scripts see: the rules' small game, a script folder, and
// the bindings set up anew by the first script of each test.
#pragma once

#include "script/velt_builtins.h"
#include "script/script_callouts.h"
#include "script/velt_test_support.h"
#include "support/log_guard.h"
#include "support/text.h"
#include "world/rules_fixture.h"
#include "world/bindings/script_bindings.h"

#include <regex>
#include <vector>

struct ScriptCase {
    const char8_t* script;
    const char8_t* expected;
};

class BindingsWorld : public ScriptWorld, protected ScreenlessGame {
protected:
    void SetUp() override
    {
        ScriptWorld::SetUp();
        resetScriptBindings();
        scriptCallouts.setUp = initScriptBindings;
    }
    void TearDown() override
    {
        resetScriptBindings();
        scriptCallouts.setUp = nullptr;
        ScriptWorld::TearDown();
    }

    // The columns of script positions are the language's business (its own
    // tests pin them); these cases compare the rest.
    static std::string withoutColumns(const std::string& text)
    {
        return std::regex_replace(text, std::regex(reinterpret_cast<const char*>(u8"列[0-9]+")), "列");
    }
    // Each script runs from a clean script state over the same game.
    void expectCases(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& c : cases) {
            resetScriptState();
            LogComparedInFull compared; // below, with the case's expected output
            std::string output = runText(c.script);
            EXPECT_TRUE(withoutColumns(output) == withoutColumns(utf8(c.expected))) << "script:\n" << utf8(c.script) << "\noutput:\n" << output
                                                    << "\nexpected:\n" << utf8(c.expected);
        }
    }
    // The GBK form of a UTF-8 text.
    static std::string gbk(const char8_t* text) { return velt_run::toGbk(utf8(text)); }
};
