// CObjStatusUI: the full-screen page of one role.  The same object shows the
// attribute page, the skills and equipment page and, for 绛霓 companions, a
// profile page; the caller makes it, calls one show operation and deletes it
// when the call returns.  A modal show runs the page's own loop, inside which
// the pages switch and rebuild; a page that is not modal stays on screen until
// its owner deletes it or moves it to another role (switchRole).
//
// The object's core (fields, page kinds, the corner with the name and
// figure, showing, switching the role, the input common to the pages) is in
// status_ui.cpp, the skills page in status_skill_page.cpp, the attribute and
// profile pages in status_attr_page.cpp.
//
// Every value is computed when a page is built from `record`, the page's copy
// of the role; the page writes nothing to the game data but the three
// shortcut fields of the skills page.
#pragma once

#include "files/record_layouts.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>
#include <vector>

class CBattleRole;
class CObjButton;
class CObjMenu;
class CObjMsgBox;
class CObjRadioButton;
struct StatusNumbers;

// The page kinds: the role shown and the flags they set (applyPageKind).
enum StatusPageKind : int32_t {
    STATUS_TEAM_MEMBER = 0,
    STATUS_SUMMONABLE = 1,
    STATUS_BATTLE_ROLE = 2,
    STATUS_LEGEND = 3,
    STATUS_BEAUTY = 4, // 绛霓 companions: the profile page besides the other two
    STATUS_OTHER = 5,
};

class CObjStatusUI : public ZYR_Object {
public:
    static constexpr int32_t kSlotCount = 50;
    // Slots of the skills page: 0-2 worn items, 4-5 equipped arts, 6 the
    // talent, 7-9 the suit's arts and talent, 10-13 carried items, from 20 on
    // the learnt arts.
    static constexpr int32_t kFirstArtSlot = 20;
    // At most this many art slots are listed, whatever the game allows.
    static constexpr int32_t kMostArtSlots = 30;

    // Kind 111, draw layer 7, "StatusUI"; copies the role's record (zeros for
    // a role outside the table) and hides draw layers 2 to 6.  A battle index
    // counts only while a battle runs (else it is -1).  Draws nothing yet.
    CObjStatusUI(int16_t role, int16_t battleIndex);
    // Frees the children, shows draw layers 2 to 6 again.
    ~CObjStatusUI() override;

    // The attribute page (pageKind and modal -1 keep theirs).
    void showPage(int32_t kind, int8_t modalFlag);
    // The attribute page on the plain background.
    void showPlainPage(int32_t kind, int8_t modalFlag);
    // The skills and equipment page, always modal (a kind of -1 keeps it):
    // buildSkillPage, then showAndRun.
    void showSkillPage(int32_t kind);
    // Builds the skills page without showing it.
    void buildSkillPage(int32_t kind);
    // The profile page of a 绛霓 companion; nothing for a male role.
    void showProfilePage(uint8_t modalFlag);
    // Shows another role on the page already built; nothing for the role and
    // battle index already shown.
    void switchRole(int16_t role, int16_t index);

    // The four flags of the page kind (kinds above 5 keep them).
    void applyPageKind();
    // Deletes what the last page made (slot buttons, mode buttons, buff list,
    // tooltip texts and box, page surface, slot group); slotCount 0.
    void freeChildren();
    // The corner picture of the page kind, the role's name in large letters
    // and its battle figure with a shadow, at the bottom right of the page.
    void drawCornerAndFigure();
    // Where the name in large letters stands and at which size: left of the
    // figure (whose left edge is figureLeft, 640 without one) and, on the
    // skills page (besideTooltip), right of the tooltip box.
    struct NamePlace {
        int32_t x = 0, y = 0, size = 0;
    };
    static NamePlace cornerNamePlace(const std::string& name, bool besideTooltip, int32_t figureLeft);
    // Shows the page; a modal page that runs no loop yet runs one until
    // Escape and frees its children afterwards.
    void showAndRun();
    // Slots 20 on: the learnt arts in the display mode.
    void buildSkillList();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    // The slot's tooltip text ("" outside the slots).
    const std::string& slotText(int32_t slot) const;
    CObjButton* slotButton(int32_t slot) const;
    bool runsLoop() const { return loopRunning; }

    RoleRecord record{};
    int16_t roleNumber = 0;
    int16_t battleIndex = -1;
    CBattleRole* battleRole = nullptr; // the battle's, not owned
    CObjButton* slotButtons = nullptr; // kSlotCount, array new
    CObjMenu* buffList = nullptr;
    std::vector<std::string> tooltipTexts;
    CObjMsgBox* tooltipBox = nullptr;
    int32_t slotCount = 0;
    CObjButton* modeButtons[2] = {};
    CObjRadioButton* slotGroup = nullptr;
    uint8_t modal = 0;
    int32_t shownPage = 0; // 0 none, 1 attribute page, 2 skills page
    uint8_t showCounters = 0;
    uint8_t showBattleState = 0;
    uint8_t skillPowerMode = 0;
    uint8_t attrTotalMode = 0;
    uint8_t showRoleNumber = 0;
    uint8_t pageSwitching = 0;
    uint8_t decorated = 1;
    int32_t pageKind = 0;

    // The three text blocks of the attribute page.
    std::string nameBlockText(const StatusNumbers& numbers) const;
    std::string attributeBlockText(const StatusNumbers& numbers) const;
    std::string counterBlockText() const;

private:
    void drawPortrait(int32_t x, int32_t y);
    // The role's name in large letters at cornerNamePlace.
    void drawCornerName(int32_t figureLeft);
    void makeAttributeModeButtons(int8_t modalArgument);
    void makeBuffList();
    void copyRecord(int16_t role, int16_t index);
    void fetchBattleRole();
    // The skills page's own parts (status_skill_page.cpp).
    void fillItemAndArtSlots();
    void makeSlotGroup();
    void makeSkillModeButtons();
    int32_t handleSkillPageKey(int32_t key);
    void moveAcrossColumns(int32_t key);
    void toggleShortcut(int32_t digit);
    int32_t handleNotice(int32_t code, void* data);
    bool hasCaption(int32_t slot) const;

    bool loopRunning = false;
};

// The numbers of the attribute page: HP and MP with the worn items' parts
// (without them while a battle exists), clamped to 1..9999 and 0..9999; the
// equipment and suit parts of the eight attributes and their totals (the
// battle role's with battleTotals and a battle role); the equipment parts
// of 医疗, 用毒, 解毒, 抗毒 and 带毒.  An item number outside the item table
// is no item.
struct StatusNumbers {
    int32_t life = 0, maxLife = 0, force = 0, maxForce = 0;
    int32_t equipment[8] = {};
    int32_t suit[8] = {};
    int32_t total[8] = {};
    int32_t skillEquipment[5] = {};
};
StatusNumbers statusNumbers(const RoleRecord& record, int16_t roleNumber, const CBattleRole* battleRole,
                            bool battleTotals);
// The words of the page: family 1..7, sect 1..9, art (a name) or "<无>";
// sex 0..3 and double attack 0..2 or "无".
const char* familyWord(int value);
const char* sectWord(int value);
const char* sexWord(int value);
const char* doubleAttackWord(int value);
std::string specialisedArtWord(int art);
// The talk text of a 绛霓 companion's biography: 12401 + the female roles
// of the companion list up to this one, counted from -1.
int32_t biographyTalk(int16_t role);

// The art slots a role's skills page lists (the game's number, at most 30).
int32_t shownArtSlots();
