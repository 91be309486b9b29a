// The world of the new-game screen and card-browser tests: the widget test's
// window, fonts and data folder, the screens' pictures as solid colours, the
// small game (support/small_game.h) with roles given portraits, arts with
// passive-effect texts and a companion list, a "gamec.zml" store in memory
// and the profile written and read back through the saves code.
#pragma once

#include "support/small_game.h"
#include "support/widget_fixture.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Colours of the test pictures the pixel checks look for.
struct ScreenColours {
    static constexpr uint8_t kBackground[3] = {10, 20, 30};
    static constexpr uint8_t kEmptyCard[3] = {200, 0, 0};
    static constexpr uint8_t kFrame[3] = {0, 200, 0};
    static constexpr uint8_t kPortrait[3] = {0, 0, 200};
};

class ScreensTest : public WidgetTest, protected SmallGame {
protected:
    void SetUp() override;
    void TearDown() override;

    // The profile: playthroughs unlocked, best difficulty per finished cycle
    // and the roles met per difficulty 1..5; written and read back.
    void writeProfile(int32_t unlocked, const std::vector<uint32_t>& best,
                      const std::vector<std::set<int16_t>>& met = {});
    // The companion list (each role gets portrait number 100 + role).
    void setCompanions(const std::vector<int16_t>& roles);
    // "RoleRound1".."RoleRound6" of the game configuration.
    void setRoundLists(const std::vector<std::string>& lists);
    // Art `art` with its name and the talk text of its passive effect.
    void setArt(int art, const std::string& name, int passiveTalk);
    // Deletes the screens' pictures (the missing-picture cases).
    void removePicture(const std::string& path);
};
