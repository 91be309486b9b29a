/*
 * Lets two roles be picked, shows each on a mini status page and sends them into a battle against
 * each other. run lays the panel out and enters the modal loop; clicks come back through
 * handle_message, which calls chooseSide or startDuel. sideA and sideB hold the picked role
 * numbers, negative for an empty side, and draw, setSide and startDuel go by them. The duel
 * borrows global state (the replay setting, the current place, both role records), which startDuel
 * saves first and writes back on leaving. The panel may be deleted while the role list or the
 * battle runs, so its object id is checked before it is shown again.
 */
#include "screens/menus/panel_arena.h"

#include "base/log.h"
#include "battle/loop/enter_battle.h"
#include "battle/screens/mini_status_page.h"
#include "files/settings.h"
#include "screens/menus/panel_board.h"
#include "screens/menus/role_list.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_check_box.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/maps/big_map.h"
#include "world/maps/map_state.h"
#include "world/maps/scene_map.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"
#include "world/records/text_building.h"
#include "world/rules/role_growth.h"

#include <string>

namespace {

// The name is the middle part of two file names: the "a" picture serves the normal state, the "b"
// picture both others. The caller owns the button, and freeWidgets deletes it.
CObjButton* pictureButton(ZYR_Object* parent, const char* name, int32_t x, int32_t y, char hotKey)
{
    auto* button = new CObjButton();
    const std::string normal = panelPicture((std::string("按键贴图/按键24-对战-") + name + "a.png").c_str());
    const std::string hover = panelPicture((std::string("按键贴图/按键24-对战-") + name + "b.png").c_str());
    button->setPictureFiles(normal.c_str(), hover.c_str(), hover.c_str());
    // Without a normal picture the button would show nothing, so the name itself becomes its
    // caption.
    if (!button->getStateSurface(0))
        button->setCaption(name);
    button->set_parent(parent);
    button->set_position(x, y);
    button->setHotKey(hotKey);
    button->set_visible(true);
    button->set_enabled(true);
    return button;
}

std::string roleName(int16_t role)
{
    const RoleRecord* record = gameData.role(role);
    return record ? shownRoleName(*record) : std::string();
}

} // namespace

CObjPanelArena::CObjPanelArena(ZYR_Object* parent) : CObjBoardPanel(parent)
{
}

CObjPanelArena::~CObjPanelArena()
{
    freeWidgets();
    delete surface_;
    surface_ = nullptr;
}

// The pointers must return to null: buildContents calls this before building anew, and setSide
// deletes whatever page its pointer still names.
void CObjPanelArena::freeWidgets()
{
    delete chooseAButton;
    chooseAButton = nullptr;
    delete chooseBButton;
    chooseBButton = nullptr;
    delete startButton;
    startButton = nullptr;
    delete saveReplayBox;
    saveReplayBox = nullptr;
    delete pageA;
    pageA = nullptr;
    delete pageB;
    pageB = nullptr;
}

// The loop gets result by reference, so it returns the value that escapeOrChildren writes while
// the loop is running.
int32_t CObjPanelArena::run()
{
    set_visible(true);
    set_enabled(true);
    layout();
    return runPanelLoop(this, result);
}

void CObjPanelArena::layout()
{
    placeInSideColumn(darkSideBoard(), "标题贴图/logo-C24对战.png");
    buildContents();
}

void CObjPanelArena::buildContents()
{
    // freeWidgets deletes the mini pages, so the picks are kept here and handed to setSide below,
    // which builds their pages again.
    const int16_t keepA = sideA, keepB = sideB;
    freeWidgets();
    const int32_t x = getX(), y = getY();
    chooseAButton = pictureButton(this, "1选择角色", x + 65, y + 100, '1');
    chooseBButton = pictureButton(this, "2选择角色", x + 315, y + 100, '2');
    startButton = pictureButton(this, "3开始战斗", x + 195, y + 350, '3');
    saveReplayBox = new CObjCheckBox(this, "|b\033F自动保存录像", true);
    saveReplayBox->bindConfigKey("SaveOneOnOneReplay");
    saveReplayBox->set_position(x + 150, startButton->getY() + 40);
    saveReplayBox->setHotKey('4');
    saveReplayBox->set_visible(true);
    saveReplayBox->set_enabled(true);
    {
        // Two throwaway pages without a role or a parent are built only to learn the rectangle a
        // page takes. setSide and draw need both rectangles, so they are measured before any side
        // is set.
        CObjMiniStatusPage probeA(-1, x + 20, y + 140, nullptr);
        CObjMiniStatusPage probeB(-1, x + 270, y + 140, nullptr);
        slotRectA = probeA.get_rect();
        slotRectB = probeB.get_rect();
    }
    sideA = sideB = -1;
    setSide(0, keepA);
    setSide(1, keepB);
    invalidate();
}

void CObjPanelArena::setSide(int32_t side, int16_t role)
{
    // The earlier pick stays. buildContents relies on this for sides still empty, and chooseSide
    // passes on the list's answer without testing it.
    if (role < 0)
        return;
    CObjMiniStatusPage*& page = side == 0 ? pageA : pageB;
    const ZYR_RECT& slot = side == 0 ? slotRectA : slotRectB;
    delete page;
    page = new CObjMiniStatusPage(role, slot.x, slot.y, this);
    (side == 0 ? sideA : sideB) = role;
    invalidate();
}

void CObjPanelArena::chooseSide(int32_t side)
{
    // The id is read before the list opens, because afterwards the panel may be gone and its
    // members out of reach.
    const uint32_t id = getId();
    set_visible(false);
    const int32_t role = chooseRole(3, 0, -1);
    if (!is_object_alive(id))
        return;
    set_visible(true);
    setSide(side, int16_t(role));
}

void CObjPanelArena::startDuel()
{
    const ZYR_COLOR white(255, 255, 255, 255);
    if (sideA < 0 || sideB < 0) {
        showTimedMessage("请先选择对战的双方", &white, 0, TIP_PLAIN, 0, MessageGround::Dense);
        return;
    }
    // Equal numbers name one and the same record, which cannot be both fighters.
    if (sideA == sideB) {
        showTimedMessage("对战双方不可为同一人", &white, 0, TIP_PLAIN, 0, MessageGround::Dense);
        return;
    }
    // The index is tested against the table's count, so battle 803 needs a table of at least 804
    // records.
    BattleRecord* battle =
        kArenaBattle < gameData.battleCount && gameData.BattleTable ? &gameData.BattleTable[kArenaBattle] : nullptr;
    RoleRecord* a = gameData.role(sideA);
    RoleRecord* b = gameData.role(sideB);
    if (!battle || !a || !b) {
        writeLog("The arena has no battle %d or no such roles (%d, %d); no duel.\n", kArenaBattle, sideA, sideB);
        return;
    }

    const uint32_t id = getId();
    // Everything the duel changes comes back on every way out.
    struct Restore {
        CObjPanelArena* panel;
        uint32_t id;
        int16_t roles[2];
        // Whole copies, taken when the struct is filled in below and thus before restoreRole and
        // the battle alter the records. A role that came in wounded is therefore wounded again
        // afterwards.
        RoleRecord records[2];
        int savedReplay;
        int16_t place;
        // Runs when startDuel returns, after the result message. The global values and the records
        // go back even if the panel has been deleted; only the part below the id test touches the
        // panel.
        ~Restore()
        {
            AutoSaveReplay = savedReplay;
            gameData.GameStateWords[StateWord::currentPlace] = place;
            // The records are looked up again by number rather than through pointers kept from
            // before the battle, and a role no longer found is skipped.
            for (int k = 0; k < 2; ++k)
                if (RoleRecord* record = gameData.role(roles[k]))
                    *record = records[k];
            if (!is_object_alive(id))
                return;
            panel->set_visible(true);
            if (ZYR_Object* parent = panel->getParent()) {
                parent->set_visible(true);
                parent->set_focus(true);
                if (place == Place::Scene && currentSceneMap)
                    currentSceneMap->set_visible(false);
                else if (place == Place::WorldMap && currentWorldMap)
                    currentWorldMap->set_visible(false);
            }
        }
    } restore{this, id, {sideA, sideB}, {*a, *b}, AutoSaveReplay, gameData.GameStateWords[StateWord::currentPlace]};

    set_visible(false);
    if (getParent())
        getParent()->set_visible(false);
    // The box's value counts for this battle only, and a missing box counts as unticked.
    AutoSaveReplay = saveReplayBox && saveReplayBox->getValue() ? 1 : 0;
    restoreRole(sideA);
    restoreRole(sideB);
    (*battle)[BattleField::AllyFirst] = sideA;
    (*battle)[BattleField::EnemyFirst] = sideB;
    // A win is the ally side's, and sideA stands in the first ally slot, so true names sideA as
    // the winner.
    const bool won = enterBattle(kArenaBattle, 1, 1);
    const std::string winner = roleName(won ? sideA : sideB), loser = roleName(won ? sideB : sideA);
    {
        // The result is shown with the game's place and settings back.
        AutoSaveReplay = restore.savedReplay;
        gameData.GameStateWords[StateWord::currentPlace] = restore.place;
    }
    // The panel and its parent are shown before the message, so that the result does not appear
    // over a hidden menu. Restore does the same again on the way out.
    if (is_object_alive(id)) {
        set_visible(true);
        if (ZYR_Object* parent = getParent()) {
            parent->set_visible(true);
            parent->set_focus(true);
        }
    }
    std::string text;
    appendFormat(text, "\033%c结果：\033%c%s\033%c 战胜 \033%c%s", 36, 20, winner.c_str(), 36, 20, loser.c_str());
    showTimedMessage(text.c_str(), nullptr, 0, TIP_BATTLE);
}

void CObjPanelArena::draw()
{
    if (!ScreenSurface)
        return;
    if (surface_)
        surface_->blitTo(ScreenSurface, getX(), getY());
    const ZYR_COLOR white(255, 255, 255, 255), fill(1, 1, 1, 95);
    // An empty side gets a frame where its page would stand; a filled side is drawn by its page, a
    // child of this panel.
    if (sideA < 0)
        ScreenSurface->drawRoundBox(&slotRectA, &white, &fill);
    if (sideB < 0)
        ScreenSurface->drawRoundBox(&slotRectB, &white, &fill);
    const ZYR_COLOR red(255, 0, 0, 255);
    // Across, the text starts 20 pixels left of the middle of the gap between the slots: with A
    // ending at 200 and B starting at 280 it starts at 220.
    ScreenSurface->drawShadowText((slotRectA.x + slotRectA.w + slotRectB.x) / 2 - 20,
                                  (slotRectA.y + slotRectA.h) / 2 - 10, "V.S.", &red);
    ZYR_Object::draw();
}

int32_t CObjPanelArena::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    // A negative answer means the message was no key press and may still be a click. Key presses
    // end here, either as Escape or as the children's answer.
    if (const int32_t keyAnswer = escapeOrChildren(type, code, data); keyAnswer >= 0)
        return keyAnswer;
    if (type != MSG_NOTICE || code != NOTICE_CLICKED || !data)
        return 0;
    // The notice carries its sender, so the address tells which button was clicked. The panel may
    // be gone once the call returns, so no member is used after it.
    if (data == chooseAButton) {
        chooseSide(0);
        return 1;
    }
    if (data == chooseBButton) {
        chooseSide(1);
        return 1;
    }
    if (data == startButton) {
        startDuel();
        return 1;
    }
    return 0;
}
