// CObjSetAIDlg: the policy dialog of the command menu's "自动": one row per
// living party member the player commands, its name and its AI mode; choosing
// a mode moves it on (0 -> 2 -> 3 -> ... -> 6 -> 0), at once.  Escape closes.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <vector>

class CObjMenu;

class CObjSetAIDlg : public ZYR_Object {
public:
    // Kind 114 without parent, in draw layer 7; no rows, no menu yet.
    CObjSetAIDlg();
    ~CObjSetAIDlg() override;

    // At (x, y) (a negative x: 180, y: 20): shown, its rows built, focused,
    // and its modal loop run; the loop's end.
    int32_t run(int32_t x, int32_t y);
    // The rows anew from the running battle.
    void rebuild();

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    const std::vector<int16_t>& listed() const { return list_; }
    CObjMenu* menu() const { return menu_; }

private:
    std::vector<int16_t> list_;
    CObjMenu* menu_ = nullptr;
};
