// What reaches the battle field as messages: nothing outside the battle
// place, the map's own handling first, then (in a playback) the playback bar,
// then the field's keys, mouse, timers and notices.  The keys cancel auto
// battle, show the help, move a free view and the cursor of a target choice;
// the mouse drags the view, hovers over cells and roles, confirms a target
// and opens a role's status screen; the timers blink the highlight and tick
// the half-real-time wait.
#include "battle/field/obj_battle.h"
#include "battle/screens/battle_callouts.h"
#include "battle/screens/battle_menus.h"
#include "battle/screens/mini_status_page.h"
#include "battle/screens/playback_ctrl.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "ui/dialogs/obj_help_dialog.h"
#include "ui/loop/key_symbols.h"
#include "ui/objects/ui_messages.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The playback bar takes the keys it knows before the field does.
int32_t offerToPlaybackBar(CObjBattle& field, int32_t type, int32_t code, void* data)
{
    CObjPlaybackCtrl* bar = field.playbackState.playbackBar;
    return bar && type == MSG_KEY ? bar->send_message(type, code, data) : 0;
}

// The bar's buttons drive the playback.
void playbackBarNotice(CObjBattle& field, int32_t notice)
{
    switch (notice) {
    case NOTICE_PLAY: field.resumePlayback(); break;
    case NOTICE_PAUSE: field.pausePlayback(); break;
    case NOTICE_STOP: field.endPlayback(); break;
    case NOTICE_SEEK:
        if (CObjPlaybackCtrl* bar = field.playbackState.playbackBar)
            field.seekReplay(bar->getPosition(), -1);
        break;
    default: break;
    }
}

// A press becomes a drag once the pointer is this far away in x or in y.
constexpr int32_t kDragSlack = 9;
// Pointers right of this x put the cursor's status page on the left.
constexpr int32_t kScreenMiddleX = 319;

bool targetChoice(const CObjBattle& field)
{
    return field.uiState == BATTLE_UI_MOVE_TARGET || field.uiState == BATTLE_UI_ATTACK_TARGET;
}

bool inspecting(const CObjBattle& field)
{
    return field.uiState == BATTLE_UI_COMMAND_MENU || field.pausedInspect;
}

bool liveAndEnabled(const ZYR_Object* object)
{
    return object && object->isVisible() && object->isEnabled();
}

// The cell one arrow key away, or the cell itself for any other key.
GridPoint stepped(int32_t x, int32_t y, int32_t key)
{
    switch (key) {
    case KEYSYM_UP: return {x, y - 1};
    case KEYSYM_DOWN: return {x, y + 1};
    case KEYSYM_LEFT: return {x - 1, y};
    case KEYSYM_RIGHT: return {x + 1, y};
    default: return {x, y};
    }
}

bool arrowKey(int32_t key)
{
    return key == KEYSYM_UP || key == KEYSYM_DOWN || key == KEYSYM_LEFT || key == KEYSYM_RIGHT;
}

// The cursor's status page shows the living role of battle index r (placed
// on the left or the right), stays when it shows r already, and goes when
// there is no such role.
void showCursorPage(CObjBattle& field, int16_t r, bool left)
{
    const CBattleRole* role = field.roleAt(r);
    if (!role || !role->alive) {
        delete field.cursorStatusPage;
        field.cursorStatusPage = nullptr;
        return;
    }
    if (field.cursorStatusPage && field.cursorStatusPage->battleIndex == r)
        return;
    delete field.cursorStatusPage;
    field.cursorStatusPage = new CObjMiniStatusPage(r, &field);
    field.cursorStatusPage->place(1, left ? 0 : 1);
}

// The role standing on a cell of the grid, -1 none.
int16_t roleOnCell(const CObjBattle& field, GridPoint cell)
{
    return onBattleGrid(cell.x, cell.y) ? field.cellRoles[battleCell(cell.x, cell.y)] : int16_t(-1);
}

// The cell of the living role whose figure shows at a screen point (the one
// in front when figures overlap), or (-1, -1).
GridPoint figureCellAt(CObjBattle& field, int32_t sx, int32_t sy)
{
    GridPoint found{-1, -1};
    for (const CBattleRole* role : field.roles) {
        if (!role || !role->alive || !onBattleGrid(role->x, role->y))
            continue;
        // Figures are drawn row by row, each row left to right: a later one covers an earlier.
        if (found.x >= 0 && (role->y < found.y || (role->y == found.y && role->x < found.x)))
            continue;
        const RLE8Pic picture = findPicture(role->pictureNumber());
        const GridPoint p = field.tileToScreen(role->x, role->y, field.viewX, field.viewY);
        ZYR_RECT box = pictureRect(picture);
        box.x += p.x;
        box.y += p.y;
        if (sx < box.x || sy < box.y || sx >= box.x + box.w || sy >= box.y + box.h)
            continue;
        RLE8Pixels pixels;
        if (!decodeRLE8Pic(picture, pixels) || pixels.width != box.w || pixels.height != box.h ||
            !pixels.mask[size_t((sy - box.y) * box.w + (sx - box.x))])
            continue;
        found = {role->x, role->y};
    }
    return found;
}

// The cell a pointer means: a figure's own cell when the pointer is on the
// figure (and, in a choice, that cell may be chosen), else the cell under it.
GridPoint pointedCell(CObjBattle& field, int32_t sx, int32_t sy)
{
    const GridPoint under = field.screenToTileAround(sx, sy, field.viewX, field.viewY);
    if (onBattleGrid(under.x, under.y) && field.cellRoles[battleCell(under.x, under.y)] >= 0)
        return under;
    const GridPoint figure = figureCellAt(field, sx, sy);
    if (!onBattleGrid(figure.x, figure.y))
        return under;
    if (targetChoice(field) && field.selectMask[battleCell(figure.x, figure.y)] == 1)
        return under;
    return figure;
}

// A new target cell of a choice: the area previewed around it in an attack
// choice, the frame redrawn.
void moveTargetCell(CObjBattle& field, GridPoint cell)
{
    field.targetCellX = cell.x;
    field.targetCellY = cell.y;
    if (field.uiState == BATTLE_UI_ATTACK_TARGET)
        field.computeAttackArea(field.currentActor, cell.x, cell.y, field.previewAreaType, field.previewAreaSize,
                                field.previewAreaExtra, nullptr);
    field.invalidate();
}

// Escape, whatever else it does: auto battle ends, and the player leads the
// acting role again when it is the player's own.
void cancelAutoBattle(CObjBattle& field)
{
    field.autoBattleAi = 0;
    if (field.cancelAutoButton && field.cancelAutoButton->isVisible()) {
        field.cancelAutoButton->set_visible(false);
        field.cancelAutoButton->set_enabled(false);
    }
    CBattleRole* actor = field.roleAt(field.currentActor);
    if (actor && actor->alive && actor->team == 0 && !actor->isNpc)
        actor->aiType = 0;
}

void showBattleHelp(const CObjBattle& field)
{
    const bool replay = field.playback;
    CObjHelpDlg dialog(nullptr, replay ? "&A进入 replay 时自动显示本帮助" : "&A进入战斗时自动显示本帮助",
                       replay ? "ShowHelpWhenReplay" : "ShowHelpWhenBattle", 1);
    dialog.loadText(replay ? "mirel/text/replay_help.txt" : "mirel/text/battle_help.txt");
    dialog.fill = kBattleBoardFill;
    dialog.run(true);
}

// A role's full status screen over the hidden field, its menu and pages;
// they come back as they were, also when the screen fails.
void showStatusScreenOver(CObjBattle& field, const CBattleRole& role)
{
    struct Shown {
        uint32_t id;
        bool visible;
    };
    std::vector<Shown> before;
    for (ZYR_Object* object : {static_cast<ZYR_Object*>(&field), static_cast<ZYR_Object*>(field.commandMenu),
                               static_cast<ZYR_Object*>(field.actorStatusPage),
                               static_cast<ZYR_Object*>(field.cursorStatusPage)})
        if (object) {
            before.push_back({object->getId(), object->isVisible()});
            object->set_visible(false);
        }
    struct ShowAgain {
        const std::vector<Shown>& before;
        ~ShowAgain()
        {
            for (const Shown& shown : before)
                if (ZYR_Object* object = get_object_by_id(shown.id))
                    object->set_visible(shown.visible);
        }
    } showAgain{before};
    openBattleStatusScreen(role.roleNumber, role.battleIndex);
}

} // namespace

int32_t CObjBattle::handle_message(int32_t type, int32_t code, void* data)
{
    if (gameData.GameStateWords[StateWord::currentPlace] != Place::Battle)
        return 0;
    if (const int32_t handled = CObjMap::handle_message(type, code, data))
        return handled;
    if (playback) {
        const KeyMessageData* key = type == MSG_KEY && code == KEY_PRESS ? static_cast<const KeyMessageData*>(data)
                                                                          : nullptr;
        const bool escape =
            key && key->key == KEYSYM_ESCAPE && (key->modifiers & (kAltModifiers | kCtrlModifiers)) == 0;
        if (playbackState.seeking) {
            // A seek asked for and not yet begun (its rewind waits for the
            // next pause point) is dropped by Escape, which asks the stop
            // question as it does while the seek runs (stopSeekOnEscape).
            if (!escape || !playbackState.takeRewind())
                return 0;
            stopSeeking();
            endPlayback(0);
            return 1;
        }
        // Escape leaves the playback in whatever state it is, as the bar's stop.
        if (escape) {
            endPlayback(0);
            return 1;
        }
        const bool barKey = key && (key->modifiers & kAltModifiers) == 0;
        if (barKey || type == MSG_MOUSE)
            if (const int32_t taken = offerToPlaybackBar(*this, type, code, data))
                return taken;
    }
    switch (type) {
    case MSG_KEY:
        return code == KEY_PRESS && data ? handleKeyPress(*static_cast<const KeyMessageData*>(data)) : 0;
    case MSG_MOUSE: return data ? handleMouse(code, *static_cast<const MouseMessageData*>(data)) : 0;
    case MSG_TIMER: return code == TIMER_TICK ? handleTimerTick(data) : 0;
    case MSG_NOTICE: return handleNotice(code, data);
    default: return 0;
    }
}

int32_t CObjBattle::handleKeyPress(const KeyMessageData& key)
{
    if (key.key == KEYSYM_ESCAPE)
        cancelAutoBattle(*this);
    if (key.key == KEYSYM_F1) {
        showBattleHelp(*this);
        return 1;
    }
    if (key.modifiers & kAltModifiers) {
        // Alt with the arrows moves a free view; without one it does nothing.
        if (freeView && arrowKey(key.key)) {
            const GridPoint centre = stepped(viewX, viewY, key.key);
            viewX = std::clamp(centre.x, 0, kBattleGridSize - 1);
            viewY = std::clamp(centre.y, 0, kBattleGridSize - 1);
            invalidate();
        }
        return 0;
    }
    if (key.modifiers & kCtrlModifiers) {
        if (!liveAndEnabled(actorStatusPage))
            return 0;
        KeyMessageData copy = key;
        actorStatusPage->send_message(MSG_KEY, KEY_PRESS, &copy);
        return 1;
    }
    if (!targetChoice(*this))
        return 0;
    if (isConfirmKey(key.key)) {
        end_modal_loop();
    } else if (key.key == KEYSYM_ESCAPE) {
        targetCellX = -1;
        targetCellY = -1;
        end_modal_loop();
    } else if (arrowKey(key.key) && onBattleGrid(targetCellX, targetCellY)) {
        GridPoint cell = stepped(targetCellX, targetCellY, key.key);
        cell.x = std::clamp(cell.x, 0, kBattleGridSize - 1);
        cell.y = std::clamp(cell.y, 0, kBattleGridSize - 1);
        if (selectMask[battleCell(cell.x, cell.y)] == 1 || (cell.x == targetCellX && cell.y == targetCellY))
            return 0;
        moveTargetCell(*this, cell);
        showCursorPage(*this, roleOnCell(*this, cell), tileToScreen(cell.x, cell.y, viewX, viewY).x > kScreenMiddleX);
    }
    return 0;
}

int32_t CObjBattle::handleMouse(int32_t code, const MouseMessageData& pointer)
{
    if (inspecting(*this) && liveAndEnabled(actorStatusPage)) {
        MouseMessageData copy = pointer;
        if (const int32_t taken = actorStatusPage->send_message(MSG_MOUSE, code, &copy))
            return taken;
    }
    switch (code) {
    case MOUSE_LDOWN: {
        dragStartX = pointer.x;
        dragStartY = pointer.y;
        dragViewX = viewX;
        dragViewY = viewY;
        MouseMessageData copy = pointer;
        send_message(MSG_MOUSE, MOUSE_MOVE, &copy);
        return 0;
    }
    case MOUSE_MOVE: return handleMouseMove(pointer);
    case MOUSE_LUP:
        dragStartX = dragStartY = dragViewX = dragViewY = -1;
        dragging = false;
        return 0;
    case MOUSE_LCLICK:
        if (targetChoice(*this)) {
            KeyMessageData enter{KEYSYM_RETURN, 0};
            send_message(MSG_KEY, KEY_PRESS, &enter);
        } else if (inspecting(*this)) {
            const GridPoint cell = pointedCell(*this, pointer.x, pointer.y);
            if (const CBattleRole* role = livingRoleOn(cell.x, cell.y))
                showStatusScreenOver(*this, *role);
        }
        return 0;
    default: return 0;
    }
}

int32_t CObjBattle::handleMouseMove(const MouseMessageData& pointer)
{
    const bool pressed = dragStartX >= 0 && dragStartY >= 0;
    if (dragging || (pressed && (std::abs(pointer.x - dragStartX) > kDragSlack ||
                                 std::abs(pointer.y - dragStartY) > kDragSlack))) {
        dragging = true;
        if (freeView) {
            // A cell is 36 pixels wide and 18 high: half a cell's width right
            // and half its height down is one column; the view follows the
            // pointer, so the centre moves the other way.
            const double dx = pointer.x - dragStartX, dy = pointer.y - dragStartY;
            const int32_t columns = int32_t(std::trunc((dx / 18.0 + dy / 9.0) * 0.5));
            const int32_t rows = int32_t(std::trunc((dy / 9.0 - dx / 18.0) * 0.5));
            viewX = std::clamp(dragViewX - columns, 0, std::max(mapWidth - 1, 0));
            viewY = std::clamp(dragViewY - rows, 0, std::max(mapHeight - 1, 0));
            invalidate();
            return 1;
        }
    }
    const GridPoint cell = pointedCell(*this, pointer.x, pointer.y);
    if (!onBattleGrid(cell.x, cell.y))
        return 0;
    if (targetChoice(*this)) {
        if (selectMask[battleCell(cell.x, cell.y)] == 1 || (cell.x == targetCellX && cell.y == targetCellY))
            return 0;
        moveTargetCell(*this, cell);
        showCursorPage(*this, roleOnCell(*this, cell), pointer.x > kScreenMiddleX);
        return 0;
    }
    if (inspecting(*this)) {
        const int16_t r = roleOnCell(*this, cell);
        if (r == currentActor && !playback) {
            delete cursorStatusPage;
            cursorStatusPage = nullptr;
        } else {
            showCursorPage(*this, r, false);
        }
    }
    return 0;
}

int32_t CObjBattle::handleTimerTick(void* timer)
{
    if (timer != nullptr && timer == blinkTimer) {
        blinkPhase = !blinkPhase;
        invalidate();
        return 1;
    }
    if (timer != nullptr && timer == tickTimer) {
        if (uiState != BATTLE_UI_TICK_WAIT || gameData.battleMode != 2)
            return 0;
        halfRealTimeTick();
        return 1;
    }
    return 0;
}

int32_t CObjBattle::handleNotice(int32_t code, void* sender)
{
    switch (code) {
    case NOTICE_CLICKED:
        if (sender != nullptr && sender == cancelAutoButton) {
            KeyMessageData escape{KEYSYM_ESCAPE, 0};
            send_message(MSG_KEY, KEY_PRESS, &escape);
        }
        return 1;
    case NOTICE_PLAY:
    case NOTICE_PAUSE:
    case NOTICE_STOP:
    case NOTICE_SEEK:
        playbackBarNotice(*this, code);
        return 1;
    default: return 0;
    }
}
