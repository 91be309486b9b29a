/*
 * Runs the control bar of a battle replay: it turns clicks and keys into a position, a playing
 * state and notices, and leaves the replaying itself to its parent. Buttons report to
 * handle_message, which calls play, pause, stop or the look-up menu, or changes the shared
 * BattleSpeed. A seek first stores the clamped position and then tells the parent, which receives
 * the bar with the notice. The layout, including the progress bar used for drawing and clicks, is
 * set in set_position, so the bar has to be positioned before use.
 */
#include "battle/screens/playback_ctrl.h"

#include "base/headless_mode.h"
#include "base/log.h"
#include "base/zyr_color.h"
#include "battle/field/obj_battle.h"
#include "battle/screens/battle_callouts.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>


namespace {

constexpr const char* kPlaybackBackground = "mirel/pic/playback_bg.png";
constexpr int kPlaybackLookX = 510, kPlaybackLookY = 10;
constexpr int kPlaybackMenuX = 460;
// The look-up menu's first five entries are the bag's item kinds, and their index is passed on as
// the kind. Reordering the entries changes what they open.
constexpr int kPlaybackItemKinds = 5;
constexpr uint32_t kSpeedButtonSize = 24;
// The speed and time lines: where they start from the bar's corner, in
// pixels of this size.
constexpr int32_t kPlaybackTextX = 120, kPlaybackSpeedY = 40, kPlaybackTimeY = 58;
constexpr int32_t kPlaybackTextSize = 15;

const ZYR_COLOR kPlaybackGreen(0, 255, 0, 255);
const ZYR_COLOR kPlaybackWhite(255, 255, 255, 255);
const ZYR_COLOR kPlaybackBoard(1, 1, 1, 224);

// A picture of the bar, or null; each is loaded once per bar, and a missing
// one logged then.  Nothing is drawn in the headless mode: no picture is
// loaded then.
CGraphInterface* playbackBarPicture(const std::string& path)
{
    // Callers get null here just as for a missing file, and they handle both alike.
    if (headlessMode)
        return nullptr;
    CGraphInterface* picture = loadImageSurface(path.c_str());
    if (!picture)
        logWarning("The playback bar's picture %s is missing; it is drawn without it.\n", path.c_str());
    return picture;
}

constexpr int32_t kPlaybackBarX = 5, kPlaybackBarY = 399;

} // namespace

CObjPlaybackCtrl* makePlaybackBar(ZYR_Object& field, int32_t actions)
{
    // The constructor lays nothing out, so the position is set right after it.
    auto* bar = new CObjPlaybackCtrl(&field, actions);
    bar->set_position(kPlaybackBarX, kPlaybackBarY);
    return bar;
}

// A negative count becomes 0, the empty recording, which the methods that divide by the count or
// clamp to it treat separately.
CObjPlaybackCtrl::CObjPlaybackCtrl(ZYR_Object* parent, int32_t count)
    : ZYR_Object(KIND_REPLAY_CONTROL, parent), actionCount(std::max(count, 0))
{
    // Play and pause share one place on the bar, and one of them is shown at a time. The bar
    // starts paused, so pause is hidden.
    playButton = pictureButton("play");
    pauseButton = pictureButton("pause");
    pauseButton->set_visible(false);
    pauseButton->set_enabled(false);
    stopButton = pictureButton("stop");

    // Makes the buttons that show text instead of pictures, ready for use at once.
    const auto captionButton = [this](const char* caption) {
        auto* button = new CObjButton(this, caption);
        button->setTextColors(kPlaybackGreen, kPlaybackWhite, kPlaybackWhite);
        button->set_visible(true);
        button->set_enabled(true);
        return button;
    };
    fasterButton = captionButton("+");
    slowerButton = captionButton("-");
    // A caption of one sign is narrower than its own layout: the two get
    // room for it.
    for (CObjButton* speed : {fasterButton, slowerButton})
        speed->set_size(kSpeedButtonSize, kSpeedButtonSize);
    background = playbackBarPicture(kPlaybackBackground);
    lookButton = captionButton("查看背包&Q");
    lookButton->setBorderColors(kPlaybackWhite, kPlaybackWhite, kPlaybackWhite);
    // The button stands over the battle's map: a dark board keeps its green
    // caption readable on grass and sand.
    lookButton->setFillColors(kPlaybackBoard, kPlaybackBoard, kPlaybackBoard);
    set_visible(true);
    set_enabled(true);
}

CObjPlaybackCtrl::~CObjPlaybackCtrl()
{
    // The bar deletes its buttons itself, though they have it as their parent.
    for (CObjButton* button : {playButton, pauseButton, stopButton, fasterButton, slowerButton, lookButton})
        delete button;
    delete background;
}

CObjButton* CObjPlaybackCtrl::pictureButton(const char* stem)
{
    // The loaded pictures belong to this method and are freed when it returns; the button is
    // handed plain pointers to them.
    std::unique_ptr<CGraphInterface> looks[3];
    for (int k = 0; k < 3; ++k) {
        // The stem "play" gives play_1.png, play_2.png and play_3.png, one for each look. A
        // missing one stays null and is not zoomed.
        looks[k].reset(playbackBarPicture(std::string("mirel/pic/") + stem + "_" + std::to_string(k + 1) + ".png"));
        if (looks[k])
            looks[k]->zoomTo(kButtonSize, kButtonSize, 1);
    }
    auto* button = new CObjButton(this, nullptr);
    button->setPictures(looks[0].get(), looks[1].get(), looks[2].get());
    // Without its pictures the button keeps its place and takes clicks.
    button->set_size(kButtonSize, kButtonSize);
    button->set_visible(true);
    button->set_enabled(true);
    return button;
}

// Everything but the look button is placed relative to the bar's corner. The buttons are used
// without a null test, so they must exist before the first call.
int32_t CObjPlaybackCtrl::set_position(int32_t newX, int32_t newY)
{
    const int32_t answer = ZYR_Object::set_position(newX, newY);
    set_size(kWidth, kHeight);
    // A 2-pixel frame surrounds the part that fills and takes clicks, which is therefore 236 by 6.
    progressRect = {newX + 5, newY + 5, 240, 10};
    playButton->set_position(newX + 4, newY + 18);
    pauseButton->set_position(newX + 4, newY + 18);
    stopButton->set_position(newX + 53, newY + 28);
    fasterButton->set_position(newX + 131, newY + 17);
    slowerButton->set_position(newX + 211, newY + 17);
    // Always at the top right of the screen.
    lookButton->set_position(kPlaybackLookX, kPlaybackLookY);
    // Fitted to the bar's size here, so draw can copy it without scaling.
    if (background)
        background->zoomTo(kWidth, kHeight, 1);
    return answer;
}

void CObjPlaybackCtrl::showPosition(int32_t p)
{
    // With 20 actions the range is 0 to 19, so 25 becomes 19. The empty case is separate because
    // its upper bound would be -1.
    position = actionCount == 0 ? 0 : std::clamp(p, 0, actionCount - 1);
    // No notice goes out, so a caller can show progress without setting off a seek.
    invalidate();
}

void CObjPlaybackCtrl::seekTo(int32_t p)
{
    // Stored before the notice, so a parent that reads the position from the bar finds the clamped
    // value.
    showPosition(p);
    tellParent(NOTICE_SEEK);
}

void CObjPlaybackCtrl::play()
{
    playButton->set_visible(false);
    playButton->set_enabled(false);
    // The bag can be looked at only while paused: the button goes here and returns in pause.
    lookButton->set_visible(false);
    lookButton->set_enabled(false);
    pauseButton->set_visible(true);
    pauseButton->set_enabled(true);
    // The whole state is changed before the parent hears of it, so whatever it does in answer
    // meets a bar that already counts as playing.
    playing = true;
    invalidate();
    tellParent(NOTICE_PLAY);
}

void CObjPlaybackCtrl::pause()
{
    pauseButton->set_visible(false);
    pauseButton->set_enabled(false);
    playButton->set_visible(true);
    playButton->set_enabled(true);
    lookButton->set_visible(true);
    lookButton->set_enabled(true);
    // As in play, the flag is changed before the notice goes out.
    playing = false;
    invalidate();
    tellParent(NOTICE_PAUSE);
}

void CObjPlaybackCtrl::stop()
{
    // The bar's own state stays as it is; ending the replay is the parent's business.
    tellParent(NOTICE_STOP);
}

void CObjPlaybackCtrl::tellParent(int32_t notice)
{
    // A bar without a parent works on its own and tells nobody.
    if (ZYR_Object* parent = getParent())
        parent->send_message(MSG_NOTICE, notice, this);
}

int32_t CObjPlaybackCtrl::positionAtClick(int32_t clickX) const
{
    // The caller has checked that the click lies within the inner bar, so the difference is not
    // expected to be negative before the cast.
    const uint32_t offset = uint32_t(clickX - (getX() + kInnerBarOffset));
    // The click's share of the width becomes the same share of the actions: halfway along, with 20
    // actions, gives 10. The cap below keeps the far end at the last action.
    const uint32_t p = uint32_t(actionCount) * offset / kInnerBarWidth;
    return actionCount == 0 ? 0 : int32_t(std::min<uint32_t>(p, uint32_t(actionCount - 1)));
}

uint32_t CObjPlaybackCtrl::fillWidth() const
{
    if (actionCount == 0)
        return 0;
    // Position counts from 0, so 1 is added and the last action fills the bar. Position 4 of 20
    // gives 236 * 5 / 20 = 59 pixels. Multiplying first matters, as the integer quotient 5 / 20
    // would be 0.
    return uint32_t(progressRect.w - 4) * uint32_t(position + 1) / uint32_t(actionCount);
}

void CObjPlaybackCtrl::showLookUpMenu()
{
    static const char* const kEntries[] = {"查看剧情物品&S", "查看神兵宝甲&D", "查看武功秘笈&F", "查看灵丹妙药&Z",
                                          "查看伤人暗器&X", "查看人物状态&C", "查看人物装备&V"};
    const int32_t count = int32_t(std::size(kEntries));
    std::unique_ptr<CObjMenu> menu(new CObjMenu(count, kEntries, nullptr, nullptr, nullptr));
    // Hangs 5 pixels below the look button, wherever that stands.
    menu->set_position(kPlaybackMenuX, lookButton->getY() + int32_t(lookButton->getHeight()) + 5);
    const int32_t chosen = menu->show(true, false, true);
    // The menu is destroyed before the bag opens, so it does not remain on the screen behind it.
    menu.reset();
    // The two role entries are offered but open nothing.
    if (chosen >= 0 && chosen < kPlaybackItemKinds && battleCallouts.lookAtBag)
        battleCallouts.lookAtBag(chosen);
}

int32_t CObjPlaybackCtrl::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    // A button is known by its address, which arrives as the notice's data.
    if (type == MSG_NOTICE && code == NOTICE_CLICKED && data) {
        if (data == playButton)
            play();
        else if (data == pauseButton)
            pause();
        else if (data == stopButton)
            stop();
        else if (data == fasterButton)
            setBattleSpeed(BattleSpeed + 1);
        else if (data == slowerButton)
            setBattleSpeed(BattleSpeed - 1);
        else if (data == lookButton)
            showLookUpMenu();
        invalidate();
        return answer;
    }
    // A negative key means that the message is no key press, and it falls through to the mouse
    // test.
    if (const int32_t key = pressedKey(type, code, data); key >= 0) {
        const bool ctrl = pressedWithCtrl(type, code, data);
        switch (key) {
        case KEYSYM_RETURN:
        case KEYSYM_SPACE:
        case KEYSYM_KP_ENTER:
            if (playing)
                pause();
            else
                play();
            return 1;
        // Goes through the button's own click, so the key and the mouse take the same way to the
        // speed change.
        case KEYSYM_UP: fasterButton->click(); return 1;
        case KEYSYM_DOWN: slowerButton->click(); return 1;
        // Ctrl steps by 10, and seekTo cuts the overshoot: from 15 of 20 actions it lands on 19.
        case KEYSYM_RIGHT:
            // At the last action there is nothing ahead: a held key's
            // repeats would otherwise restart it again and again.
            if (position < actionCount - 1)
                seekTo(position + (ctrl ? 10 : 1));
            return 1;
        case KEYSYM_LEFT:
            // With Ctrl, positions 0 to 9 go to 0 and 12 goes to 2. Without it, the step back
            // stops at 0.
            seekTo(ctrl ? (position <= 9 ? 0 : position - 10) : std::max(position - 1, 0));
            return 1;
        case KEYSYM_BACKSPACE: seekTo(0); return 1;
        // Keys the bar has no use for are offered to its children, the buttons.
        default: return send_message_to_children(type, code, data);
        }
    }
    if (type == MSG_MOUSE && code == MOUSE_LCLICK && data) {
        const auto* mouse = static_cast<const MouseMessageData*>(data);
        // The same inner area that draw fills, so a click on the frame does not seek.
        const ZYR_RECT inner{progressRect.x + 2, progressRect.y + 2, progressRect.w - 4, progressRect.h - 4};
        if (mouse->x >= inner.x && mouse->x < inner.x + inner.w && mouse->y >= inner.y &&
            mouse->y < inner.y + inner.h) {
            seekTo(positionAtClick(mouse->x));
            return 1;
        }
    }
    return 0;
}

void CObjPlaybackCtrl::draw()
{
    if (!ScreenSurface)
        return;
    if (background)
        background->blitTo(ScreenSurface, getX(), getY());
    // Zero for an empty recording, and then nothing is filled.
    const uint32_t fill = fillWidth();
    if (fill > 0)
        ScreenSurface->fillRect(progressRect.x + 2, progressRect.y + 2, int(fill), progressRect.h - 4, &kPlaybackGreen);
    // The two lines stand inside the bar's frame, below the speed buttons,
    // with a gap between them: the bar has room for them only in the
    // smaller size.
    ScreenSurface->setChineseFont(nullptr, kPlaybackTextSize);
    ScreenSurface->setEnglishFont(nullptr, kPlaybackTextSize + 1);
    char text[64];
    snprintf(text, sizeof text, "战斗速度：%d", BattleSpeed);
    ScreenSurface->drawText(getX() + kPlaybackTextX, getY() + kPlaybackSpeedY, text, &kPlaybackWhite);
    // Shown counting from 1, so the last of 20 actions reads 20/20.
    snprintf(text, sizeof text, "时间：%d/%d", position + 1, actionCount);
    ScreenSurface->drawText(getX() + kPlaybackTextX, getY() + kPlaybackTimeY, text, &kPlaybackWhite);
    // The fonts are set on the shared screen surface, so the defaults must return before anything
    // else draws its text.
    ScreenSurface->setDefaultFonts();
    ZYR_Object::draw();
}
