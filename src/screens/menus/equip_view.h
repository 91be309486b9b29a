// CObjEquipView: the full-screen table of a party's equipment.  One row per
// role: the three worn items (weapon, armour, mount) as icon buttons, a name
// button that opens the role's status page, and a line of attack, defence,
// light skill and the best weapon skill with what the equipment adds.
// Choosing a slot lists the bag's items for it, usable ones first, with a live
// comparison on the role's row; the list's last entry "<卸下>" takes the worn
// item off.  The main menus run it over the party and the companions waiting
// at home; the battle runs it over the roles on the field, where equipment is
// looked at but not changed.
//
// A worn slot is empty only when negative: item 0 is an item.
#pragma once

#include "graphics/graph_interface.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphInterface;
class CObjButton;
class CObjMenu;
class CObjMsgBox;
class CObjScrollBar;

// What a role's line shows: attack, defence, light skill and the best weapon
// skill, each as its own value and what equipment and suit add.
struct EquipLine {
    int attack = 0, defence = 0, light = 0, skill = 0;
    int attackBonus = 0, defenceBonus = 0, lightBonus = 0, skillBonus = 0;
    int skillKind = 0; // 0 拳 .. 4 暗: the first largest of the five weapon skills
};

// The line of a role outside battle; `worn` the three items it is computed
// with (the role's own when null).  Bonuses use the role's talent multipliers
// and are truncated after each item; the suit of the three items adds its part.
EquipLine equipLineOf(int role, const int16_t* worn = nullptr);

class CObjEquipView : public ZYR_Object {
public:
    static constexpr int32_t kVisibleRows = 8; // visibleEquipRows
    static constexpr int32_t kRowHeight = 44;
    static constexpr int32_t kFirstRowY = 78;
    static constexpr int32_t kNameColumn = 3;
    static constexpr int32_t kMostListRows = 22;

    // Kind 111, draw layer 7, 640 x 480: the map of the current place (white
    // where there is none) is copied as the background.
    CObjEquipView();
    ~CObjEquipView() override;

    // Runs over the party and the companions at home.
    void run();
    // Runs over the living roles of the battle field; slots do nothing.
    void runInBattle();

    // The bag's items for slot s of row r's role, then "<卸下>"; a choice
    // equips or takes off.
    void chooseEquipment(int32_t row, int32_t slot);
    // The list's entries for the role and slot: the bag's items of the slot
    // with their descriptions (choiceItems, choiceTexts) in display order
    // (choiceOrder, choiceUsable), usable first, then by name.
    void collectChoices(int16_t role, int32_t slot);
    void openStatusPage(int32_t row);

    // The line of row r as drawn, and the comparison line while the item
    // list is open ("" when none).
    std::string statsLine(int32_t row, int32_t labelColour, int32_t valueColour) const;
    std::string comparisonLine() const;

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CGraphInterface* mapSnapshot = nullptr;
    CGraphInterface* listBackground = nullptr;
    CGraphInterface* descriptionBackdrop = nullptr;
    CObjMsgBox* tooltipBox = nullptr;
    uint8_t inBattle = 0;
    int32_t choosing = 0;
    CObjScrollBar* scrollBar = nullptr;
    std::vector<uint8_t> ownFlags;
    std::vector<int16_t> memberRoles;
    std::vector<int16_t> battleIndexes;
    CObjMenu* itemMenu = nullptr;
    int32_t memberCount = 0;
    int32_t topRow = 0;
    int32_t currentRow = 0;
    int32_t currentColumn = 0;
    ZYR_RECT tooltipRect{};
    std::vector<CObjButton*> rowButtons; // four per shown row: slots 0, 1, 2, name
    std::vector<std::string> choiceTexts;
    std::vector<int16_t> choiceItems;
    std::vector<int32_t> choiceOrder;
    std::vector<uint8_t> choiceUsable; // per listed entry, in display order

private:
    void runOver(bool battle);
    void build();
    void releaseRows();
    void collectRows();
    void showAndFocus();
    void setPlaceMapVisible(bool visible);
    void refreshRows(bool withContents);
    void afterMove();
    int32_t handleKey(const KeyMessageData& key);
    int32_t handleNotice(int32_t code, void* data);
    // The item the list's current entry stands for (-1 "<卸下>"), false when
    // no enabled entry is current.
    bool listCandidate(int16_t& item) const;

    bool scrolling = false;
};
