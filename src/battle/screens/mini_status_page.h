// CObjMiniStatusPage: the small card that shows one role at a glance:
// portrait, name and title, round count, level, HP, MP, stamina, injury and
// poison, and in battle the charge bar and the role's buff list.  The
// battle shows one for the acting role and one for the role under the
// cursor; the arena shows pages for roles outside any battle.  A page is
// never updated: a new one is made for new values.
#pragma once

#include "files/record_layouts.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CBattleRole;
class CObjMenu;

class CObjMiniStatusPage : public ZYR_Object {
public:
    // A role of the running battle, placed by `place`; its buff list (6
    // lines at a time, hidden when empty) is a child of the page.
    CObjMiniStatusPage(int16_t battleIndex, ZYR_Object* parent);
    // A role outside a battle at (x, y), 166 x 185, shown and enabled.
    CObjMiniStatusPage(int16_t roleNumber, int32_t x, int32_t y, ZYR_Object* parent);
    ~CObjMiniStatusPage() override;

    // Battle pages: 166 x 200 at (10 + 320 x rightSide, 5 + 205 x hoverPage).
    void place(uint8_t hover, uint8_t right);

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    // The rich text of the page's lines.
    std::string pageText() const;

    int16_t battleIndex = -1;
    CBattleRole* battleRole = nullptr; // the battle's, not owned
    RoleRecord roleRecord{};
    int16_t roleNumber = -1;
    uint8_t hoverPage = 0;
    uint8_t rightSide = 0;
    CObjMenu* buffMenu = nullptr;

private:
    bool shownRole() const;
    bool listLive() const;
};

// Deletes the page a pointer holds (and clears it) when it goes, however the
// scope ends: the battle's actor page around a turn.
struct StatusPageGone {
    CObjMiniStatusPage*& page;
    ~StatusPageGone();
};
