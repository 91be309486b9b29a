// The animation-script fuzz target on the demo's scripts and damaged copies
// of them: cut at every length, single bytes changed, lines run together.
#include "support/log_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

extern "C" int animation_script_fuzz_input(const uint8_t* data, size_t size);

namespace {

int feed(const std::string& input)
{
    return animation_script_fuzz_input(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(AnimationScriptFuzz, TheDemoScriptsAndTheirDamagedCopiesReadSafely)
{
    for (const char* name : {"opening_ani.txt", "ending_ani.txt"}) {
        const std::string script = readFileBytes(std::string(MIREL_DEMO_SOURCES) + "/ani_script/" + name);
        ASSERT_FALSE(script.empty()) << name;
        EXPECT_EQ(feed(script), 0); // whole, it reads without a word in the log
        // Cut and damaged, most copies are refused with their line.
        ExpectLogged malformed("脚本有错误，退出执行:");
        ExpectLogged untimed("no time data found in script: ");
        for (size_t cut = 0; cut <= script.size(); ++cut)
            EXPECT_EQ(feed(script.substr(0, cut)), 0);
        std::mt19937 random(126);
        static const char kDamageBytes[] = "[]:., \t\r\n\0;\x81\xfe" "0123456789-";
        const std::string damage(kDamageBytes, sizeof kDamageBytes - 1);
        for (int i = 0; i < 3000; ++i) {
            std::string copy = script;
            for (int k = 0; k < 3; ++k)
                copy[random() % copy.size()] = damage[random() % damage.size()];
            EXPECT_EQ(feed(copy), 0);
        }
        std::string oneLine = script;
        for (char& c : oneLine)
            if (c == '\n' || c == '\r')
                c = ' ';
        EXPECT_EQ(feed(oneLine), 0);
    }
}

} // namespace
