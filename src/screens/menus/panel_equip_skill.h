// CObjPanelEquipSkill: the panel of the 运功 command.  A table with a row
// per party member: the member's name, the internal art and the light art the
// member keeps equipped.  Choosing an art cell lets the player pick another
// learnt art of that kind; choosing a name opens the member's status page.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjMenu;

class CObjPanelEquipSkill : public ZYR_Object {
public:
    // Kind 114; without a parent in draw layer 7.
    explicit CObjPanelEquipSkill(ZYR_Object* parent);
    ~CObjPanelEquipSkill() override;

    // Runs until Escape: -1, or -2 when the panel was deleted meanwhile.
    int32_t run();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjMenu* getTable() const { return skillMenu; }

    int32_t result = -1;

private:
    void prepare();
    void buildTable();
    void setArtCell(int32_t index, int art);
    void chooseArt(int32_t index);
    void openStatusPage(int role);

    CObjMenu* skillMenu = nullptr;
};
