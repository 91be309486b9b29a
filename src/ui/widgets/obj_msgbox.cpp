/*
 * Shows text in a box and, in its modal forms, waits for a key, a click or a deadline. showText
 * lays out the text and fits the box to it; the timed, floating, message and question forms build
 * on it and add a deadline, buttons or a modal loop. runDialogue goes its own way: it shows its
 * text page by page, and drawDialogue tells it through nextPage where the next page starts.
 * handle_message passes timer ticks to handleTick and a question's input to handleQuestion. close
 * empties the box, ends the modal loop and, for a floating box, deletes the object.
 */
#include "ui/widgets/obj_msgbox.h"

#include "base/headless_mode.h"
#include "base/zyr_color.h"
#include "graphics/rich_text.h"
#include "graphics/text_fitting.h"
#include "base/log.h"
#include "platform/sdl_platform.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "base/zyr_exception.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/battle_view.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/ui_callouts.h"

#include <algorithm>
#include <cstring>
#include <exception>

const char* const kChoiceBoxPicture = "mirel/pic/各种流程菜单/底图/选择框.png";

const char* const kDialogueFramePicture = "mirel/pic/各种流程菜单/底图/图框a.png";
const char* const kNarrationFramePicture = "mirel/pic/各种流程菜单/底图/图框b.png";

namespace {

// Deadlines are looked at on these ticks, so a timed box can outlast its time by about one tick.
constexpr uint32_t kTickMs = 50;
// Growing takes 5 steps of 50 ms, 250 ms in all, which showFloating adds to its deadline.
constexpr uint32_t kFloatingSteps = 5;
constexpr int32_t kChoiceBoxW = 300;
constexpr int32_t kChoiceBoxH = 100;
constexpr int32_t kNameSize = 24;
// The speaker's name stands centred on x 60 of the frame's name tab, which
// holds eight bytes at the name's size; a longer name is drawn smaller, down
// to kSmallestNameSize, then cut.
constexpr int32_t kNameMiddle = 60;
// 4 * 24 = 96 pixels, which is eight bytes at half the name's size each.
constexpr int32_t kNameRoom = 4 * kNameSize;
constexpr int32_t kSmallestNameSize = 14;
constexpr int32_t kNameTop = 5;
constexpr ZYR_RECT kPortraitSource{100, 0, 460, 400};
constexpr ZYR_RECT kPortraitPlace{135, 80, 460, 400};
constexpr ZYR_RECT kDialogueTextBox{110, 60, 480, 100};
// What the talk's frame covers: its picture at the screen's top left, the
// text box within its border.
constexpr ZYR_RECT kDialogueFrameArea{0, 0, 640, 172};

// Looked up by kind - 1, so the order must follow the TIP_ values, and a new kind needs an entry
// here and a slot in tipBarPicture's paths.
const char* const kTipBarNames[] = {"2任务类", "1物品类", "3能力类", "4战斗类", "5其他类"};

bool isClosingKey(int32_t key)
{
    return key == KEYSYM_RETURN || key == KEYSYM_SPACE || key == KEYSYM_KP_ENTER;
}

bool isTipBar(int32_t kind)
{
    return kind >= TIP_TASK && kind <= TIP_OTHER;
}

// The time has reached the deadline (across a wrap of the tick counter).
bool reached(uint32_t now, uint32_t deadline)
{
    // The unsigned difference is read as signed: with now 0x10 and deadline 0xFFFFFFF0 it is 32,
    // so the deadline has passed. A deadline must lie less than 2^31 ms ahead, or it would count
    // as passed already.
    return int32_t(now - deadline) >= 0;
}

int32_t keyOf(void* data)
{
    return data ? static_cast<const KeyMessageData*>(data)->key : 0;
}

} // namespace

const char* tipBarPicture(int32_t kind)
{
    // Each path is built on first use and kept for the program's life, so callers may hold the
    // pointer and must not free it. A kind that is no tip bar gives null.
    static char paths[5][80];
    if (!isTipBar(kind))
        return nullptr;
    char* path = paths[kind - 1];
    if (path[0] == '\0')
        std::snprintf(path, sizeof paths[0], "mirel/pic/各种流程菜单/底图/提示条-%s.png", kTipBarNames[kind - 1]);
    return path;
}

// The label carries its number and look picks the variant: "1确认" with 'a' ends in "确认按键-1确认a.png".
// The callers here use 'a' for the normal look and 'b' for the lit one.
std::string choiceButtonPicture(const char* label, char look)
{
    return std::string("mirel/pic/各种流程菜单/按键贴图/确认按键-") + label + look + ".png";
}

// ---------------------------------------------------------------------------
// Construction

CObjMsgBox::CObjMsgBox(ZYR_Object* parent, std::source_location madeAt) : ZYR_Object(KIND_MSGBOX, parent)
{
    madeAt_ = madeAt;
    if (!parent)
        put_obj_to_layer(LAYER_MSGBOXES);
}

CObjMsgBox::~CObjMsgBox()
{
    // close ends with delete this for a self-deleting box, which inside the destructor would
    // destroy the object twice. The handlers below keep exceptions in, since one that left a
    // destructor would end the program.
    selfDeleting = false;
    try {
        close();
    } catch (ZYR_Exception& e) {
        logError("A message box could not close (error %d): %s\n", e.errorNumber(), e.message());
    } catch (std::exception& e) {
        logError("A message box could not close: %s\n", e.what());
    } catch (...) {
        logError("A message box could not close.\n");
    }
    // close has already deleted the portrait and set it to null, unless it threw before it got
    // that far.
    delete portrait;
}

// The box owns its picture: the old one is freed and the new one taken over, null meaning none. An
// argument made from the old picture, as in fitChoiceText, is finished before the old one goes.
void CObjMsgBox::replacePicture(CGraphInterface* picture)
{
    delete surface_;
    surface_ = picture;
}

// Gives the speaker's number for the portrait, or a negative value for none. Position 2, the
// narration frame, has no speaker; otherwise the last four digits count, so 12034 gives 2034.
int32_t CObjMsgBox::dialogueSpeaker(int32_t argument, int32_t position)
{
    if (position == 2)
        return -1;
    return argument < 0 ? argument : argument % 10000;
}

// ---------------------------------------------------------------------------
// Showing

namespace {

// A tip bar's text starts 62 pixels in, past its badge, and ends 3 short of
// its right edge.
constexpr int32_t kTipBarTextInset = 65;

// Whether the text, laid out `width` wide at `size`, takes one line.
bool fitsOneLine(const char* text, int32_t size, int32_t width)
{
    // The height of "A" at the same size stands for one line, so a text that wraps or holds a line
    // break comes out taller and fails.
    return layoutRichText(text, size, width).h <= layoutRichText("A", size, width).h;
}

// The choice box's text starts 5 below its top; its lines end this far above
// its buttons.
constexpr int32_t kChoiceTextTop = 5;
constexpr int32_t kChoiceTextGap = 4;
// The sizes a choice box's text takes: the default, and smaller ones only
// for a text that even a box as tall as the screen would not hold.
constexpr int32_t kChoiceTextSizes[] = {20, 16, 12};

// A copy of the picture `height` tall (taller than it): its top half, its
// middle row again and again, its bottom half, so that its frame runs on
// down its sides.
CGraphInterface* tallerPicture(CGraphInterface* picture, int32_t height)
{
    // Needs height to be at least the picture's own, or the two halves would overlap. For a
    // picture 100 tall stretched to 160, the top half fills rows 0 to 49, row 50 is repeated over
    // rows 50 to 109, and the bottom half starts at 110. The caller owns the new surface; the
    // source is left as it was.
    const int32_t w = picture->width, h = picture->height, middle = h / 2;
    CGraphInterface* taller = createSurface(w, height, 1);
    const ZYR_RECT top{0, 0, w, middle}, bottom{0, middle, w, h - middle};
    const ZYR_RECT topPlace{0, 0, w, middle}, bottomPlace{0, height - (h - middle), w, h - middle};
    picture->blitTo(taller, &top, &topPlace);
    const ZYR_RECT row{0, middle, w, 1};
    for (int32_t y = middle; y < height - (h - middle); ++y) {
        const ZYR_RECT place{0, y, w, 1};
        picture->blitTo(taller, &row, &place);
    }
    picture->blitTo(taller, &bottom, &bottomPlace);
    return taller;
}

} // namespace

// Call this after showText, whose text, place and size it starts from, and before placing the
// buttons, because it may change y_ and height_. It replaces the text rectangle showText made and
// sets textSize, which drawPlain prefers to fontSize. lift must be the distance above the middle
// that the caller used.
void CObjMsgBox::fitChoiceText(int32_t wrap, int32_t buttonHeight, bool centred, int32_t lift)
{
    // The lines must end above the buttons, which stand 5 above the box's
    // bottom: a text of more lines makes the box taller, down to the
    // screen's height.
    const int32_t w = int32_t(width_), h = int32_t(height_);
    const int32_t reserved = kChoiceTextTop + kChoiceTextGap + buttonHeight + 5;
    ZYR_RECT laid{};
    // Stops at the first size whose lines fit between the margins on a box as tall as the screen.
    // If none does, the smallest stays and the text's height is cut below.
    for (const int32_t size : kChoiceTextSizes) {
        textSize = size;
        laid = layoutRichText(text, size, wrap);
        if (laid.h + reserved <= kLogicalScreenHeight)
            break;
    }
    const int32_t needed = std::min(laid.h + reserved, kLogicalScreenHeight);
    // The box grows here but never shrinks: a short text leaves it as it was.
    if (needed > h) {
        if (surface_)
            replacePicture(tallerPicture(surface_, needed));
        height_ = uint32_t(needed);
        // A centred box is centred anew at its new height; one placed by the caller keeps its top
        // and moves up just far enough for its bottom to stay on the screen.
        y_ = centred ? (kLogicalScreenHeight - needed) / 2 - lift : std::min(y_, kLogicalScreenHeight - needed);
        y_ = std::max(y_, 0);
    }
    const int32_t textHeight = std::min(laid.h, int32_t(height_) - reserved);
    // The text block is centred as a whole by its widest line.
    textRect = ZYR_RECT{x_ + (w - laid.w) / 2, y_ + kChoiceTextTop, laid.w, textHeight};
}

int32_t CObjMsgBox::centredX() const
{
    // A value strictly between 0 and the screen's width names a part at the screen's left to
    // centre in: in a part 400 wide, a box 300 wide starts at 50. Other values mean the whole
    // screen.
    if (centredAcross <= 0 || centredAcross >= kLogicalScreenWidth)
        return (kLogicalScreenWidth - int32_t(width_)) / 2;
    // Wider than its part, it starts at the screen's left edge.
    const int32_t x = (centredAcross - int32_t(width_)) / 2;
    return x < 0 ? 0 : x;
}

// A rect with a positive width gives place and size, one without gives the place alone, and null
// centres the box 100 above the middle. Negative coordinates are centred too. A picture then
// overrides the size and the horizontal place, and a box without one may still grow to hold its
// lines.
void CObjMsgBox::showText(const char* newText, const ZYR_COLOR* colour, const ZYR_RECT* rect)
{
    textColor = colour && !colour->isUnset() ? *colour : colorWhite;

    // The old text is freed before the new one is copied, so newText must not point into this
    // box's own text.
    delete[] text;
    const char* given = newText ? newText : "";
    const size_t length = std::strlen(given);
    text = new char[length + 1];
    std::memcpy(text, given, length + 1);

    bool tipBar = isTipBar(tipKind);
    if (tipBar) {
        width_ = 400;
        height_ = 30;
        replacePicture(loadImageSurface(tipBarPicture(tipKind)));
        textColor = colorBlack;
        // A tip bar holds one line of text: a longer text would lose its
        // second line under the bar's edge, so it gets a plain box instead.
        const int32_t barWidth = surface_ ? surface_->width : rect && rect->w > 0 ? rect->w : 400;
        // A bar 400 wide leaves 400 - 65 = 335 pixels for the line.
        if (!fitsOneLine(text, fontSize ? fontSize : 20, barWidth - kTipBarTextInset)) {
            replacePicture(nullptr);
            width_ = 0;
            height_ = 0;
            textColor = colour && !colour->isUnset() ? *colour : colorWhite;
            tipBar = false;
        }
    }
    if (!tipBar) {
        if (width_ == 0)
            width_ = uint32_t(10 * length + 10);
        if (height_ == 0)
            height_ = 26;
        if (width_ > 630)
            width_ = 630;
    }

    if (rect && rect->w > 0) {
        x_ = rect->x;
        y_ = rect->y;
        width_ = uint32_t(rect->w);
        height_ = uint32_t(rect->h);
    } else {
        // Sized by the text; a tip bar keeps its 400 x 30, which its text
        // rectangle needs.  An empty text makes no box at all, rather than a
        // 10 x 6 speck of one.
        if (!tipBar) {
            // Lines wrap at 600 pixels, and the margins add 10 across and 6 down: a text of 200 x
            // 20 makes a box of 210 x 26.
            const ZYR_RECT laid = layoutRichText(text, fontSize ? fontSize : 20, 600);
            textRect = laid;
            width_ = length == 0 ? 0 : uint32_t(laid.w + 10);
            height_ = length == 0 ? 0 : uint32_t(laid.h + 6);
        }
        if (rect) {
            x_ = rect->x;
            y_ = rect->y;
        } else {
            x_ = centredX();
            y_ = (kLogicalScreenHeight - int32_t(height_)) / 2 - 100;
        }
    }

    // With a picture the rect's x no longer counts, as the box is centred across again; its y
    // stays.
    if (surface_) {
        width_ = uint32_t(surface_->width);
        height_ = uint32_t(surface_->height);
        x_ = centredX();
    } else if (x_ < 0) {
        x_ = centredX();
    }
    if (y_ < 0) {
        // height_ is unsigned, so the sum is done in signed 64 bits to let it go below zero, where
        // a tall box is put at the top instead.
        const int64_t centred = (int64_t(kLogicalScreenHeight) - int64_t(height_)) / 2 - 100;
        y_ = centred < 0 ? 0 : int32_t(centred);
    }

    const int32_t w = int32_t(width_), h = int32_t(height_);
    if (tipBar) {
        // For a bar of 400 x 30 the text gets 335 x 23, starting 62 in and 5 down.
        textRect = ZYR_RECT{x_ + 62, y_ + 5, w - kTipBarTextInset, h - 7};
    } else {
        // Laid out at the size it is drawn at, so that the rectangle holds
        // the lines the drawing makes.
        const ZYR_RECT laid = layoutRichText(text, fontSize ? fontSize : 20, w - 10);
        textRect = ZYR_RECT{x_ + 5, y_ + 3, laid.w, laid.h};
        // Centring applies just to a box whose size the caller gave, and never goes below the
        // usual margins of 5 and 3.
        if (centredText && rect && rect->w > 0)
            textRect = ZYR_RECT{x_ + std::max((w - laid.w) / 2, 5), y_ + std::max((h - laid.h) / 2, 3), laid.w, laid.h};
        // A box 26 high with 40 pixels of text becomes 46 high, and moves up if its bottom would
        // leave the screen.
        if (laid.h > 0 && laid.h > h - 1 && !surface_) {
            // A text of more lines than the box was given makes it taller,
            // as one sized by its text, rather than lose its last lines.
            height_ = uint32_t(laid.h + 6);
            if (y_ + laid.h + 6 > kLogicalScreenHeight)
                y_ = std::max(kLogicalScreenHeight - laid.h - 6, 0);
            // Set again because y_ may have moved and the centring above was worked out for the
            // old height.
            textRect.y = y_ + 3;
        } else if (laid.h >= h - 2) {
            // A picture cannot grow with its text, so the text's rectangle is held to the box
            // instead.
            textRect.h = h - 3;
        }
    }

    if (getParent())
        remove_from_layer();
    set_visible(true);
    // A plain box takes no input; the forms that wait for an answer enable it after this call.
    set_enabled(false);
    invalidate();
}

void CObjMsgBox::showTimed(const char* newText, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect)
{
    if (showingSkipped())
        return;
    // Stops the timer and clears the state of an earlier showing, sizes included, so that showText
    // starts from an empty box.
    close();
    showText(newText, colour, rect);
    timed = true;
    // A negative time sets no timer, so the box stays until something else closes it.
    if (ms >= 0) {
        deadline = getTicks() + uint32_t(ms);
        timer.reset(new CObjTimer(kTickMs, this));
    }
}

void CObjMsgBox::showTimedModal(const char* newText, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect)
{
    // Counted before the skip test, so the nominal wait is added even when the box is not shown.
    if (headlessMode)
        addNominalWait(ms);
    if (showingSkipped())
        return;
    showTimed(newText, colour, ms, rect);
    // The loop ends through handleTick, whose close calls end_modal_loop.
    run_modal_loop();
}

void CObjMsgBox::showFloating(const char* newText, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect)
{
    if (showingSkipped())
        return;
    showText(newText, colour, rect);
    // From here on close deletes the object, so the box must have been made with new, and its
    // maker must not use the pointer once the animation has run.
    selfDeleting = true;
    stepCount = kFloatingSteps;
    step = 0;
    phase = 1;
    // The growing time is added so that the full box stands for about ms: with 1000 the shrinking
    // starts some 1250 ms from now.
    deadline = getTicks() + uint32_t(ms) + kFloatingSteps * kTickMs;
    timer.reset(new CObjTimer(kTickMs, this));
}

void CObjMsgBox::showAndWait(const char* newText, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect)
{
    if (headlessMode)
        addNominalWait(ms);
    if (showingSkipped())
        return;
    showText(newText, colour, rect);
    set_enabled(true);
    // A playback's bar keeps the keys while a timed box shows.
    if (!playbackKeepsFocus(ms))
        set_focus(true);
    // The box may be deleted while it waits, so its id is kept in a local and checked before any
    // member is touched again.
    const uint32_t id = getId();
    waitForKey(skippable, ms);
    if (is_object_alive(id))
        close();
}

void CObjMsgBox::runMessageBox(const char* newText, const ZYR_COLOR* colour, const int32_t* position)
{
    if (showingSkipped())
        return;
    confirmation = true;
    width_ = kChoiceBoxW;
    height_ = kChoiceBoxH;
    replacePicture(loadImageSurface(kChoiceBoxPicture));

    int32_t x = position ? position[0] : -1;
    int32_t y = position ? position[1] : -1;
    if (x < 0)
        x = (kLogicalScreenWidth - int32_t(width_)) / 2;
    if (y < 0)
        y = (kLogicalScreenHeight - int32_t(height_)) / 2 - 40;
    // Tells fitChoiceText whether to centre a grown box again; it must match the test on y above.
    const bool centred = !position || position[1] < 0;
    const ZYR_RECT place{x, y, int32_t(width_), int32_t(height_)};
    showText(newText, colour, &place);

    // The button comes before the fitting because its height is part of the room kept below the
    // text, and it is placed after it because the box's bottom may have moved.
    confirmButton.reset(new CObjButton(this, nullptr));
    const std::string normal = choiceButtonPicture("1确认", 'a');
    const std::string lit = choiceButtonPicture("1确认", 'b');
    confirmButton->setPictureFiles(normal.c_str(), lit.c_str(), lit.c_str());
    const int32_t bw = int32_t(confirmButton->getWidth()), bh = int32_t(confirmButton->getHeight());
    fitChoiceText(int32_t(width_) - 10, bh, centred, 40);
    const int32_t w = int32_t(width_), h = int32_t(height_);
    confirmButton->set_position(x_ + w / 2 - bw / 2, y_ + h - 5 - bh);

    set_enabled(true);
    set_visible(true);
    set_focus(true);
    // The key or click ends the loop but does not close the box: it still shows, with its text and
    // button, until the caller closes or deletes it.
    run_modal_loop();
}

// Returns 0 for the left button, 1 for the right, and defaultAnswer on Escape or if the box is
// deleted while it runs.
int32_t CObjMsgBox::runQuestion(const char* newText, const ZYR_COLOR* colour, int32_t buttonKind,
                                const int32_t* position, int32_t defaultAnswer)
{
    width_ = kChoiceBoxW;
    height_ = kChoiceBoxH;
    x_ = -1;
    y_ = -1;
    replacePicture(loadImageSurface(kChoiceBoxPicture));

    int32_t x = position ? position[0] : 0;
    int32_t y = position ? position[1] : 0;
    // Zero counts as unset here, whereas runMessageBox takes it as a real coordinate.
    if (x <= 0)
        x = (kLogicalScreenWidth - int32_t(width_)) / 2;
    if (y <= 0)
        y = (kLogicalScreenHeight - int32_t(height_)) / 2 - 80;
    const bool centred = !position || position[1] <= 0;
    defaultChoice = defaultAnswer;
    const ZYR_RECT place{x, y, int32_t(width_), int32_t(height_)};
    showText(newText, colour, &place);
    question = true;
    // A self-deleting box would be destroyed by the close at the end, while this method is still
    // running.
    selfDeleting = false;
    // The highlight needs a real button, but defaultChoice keeps the value as given. With -1 the
    // left button is lit, Return answers 0 and Escape answers -1, so the caller can tell them
    // apart.
    choice = std::clamp(defaultAnswer, 0, 1);

    deleteButtonArray(questionButtons);
    questionButtons = new CObjButton[2];
    const char* labels[2] = {"1确认", "2取消"};
    if (buttonKind == 9) {
        labels[0] = "5战斗";
        labels[1] = "4否";
    } else if (buttonKind == 8) {
        labels[0] = "3是";
        labels[1] = "4否";
    }
    for (int i = 0; i < 2; ++i) {
        const std::string normal = choiceButtonPicture(labels[i], 'a');
        const std::string lit = choiceButtonPicture(labels[i], 'b');
        questionButtons[i].setPictureFiles(normal.c_str(), lit.c_str(), lit.c_str());
    }
    const int32_t w0 = int32_t(questionButtons[0].getWidth()), h0 = int32_t(questionButtons[0].getHeight());
    fitChoiceText(int32_t(width_) - 20, h0, centred, 80);
    const int32_t w = int32_t(width_), h = int32_t(height_);
    const int32_t buttonY = y_ + h - 5 - h0;
    // The buttons are centred on the quarter points, 75 and 225 in a box 300 wide. Both use the
    // first button's size, so the two pictures should be equally large.
    questionButtons[0].set_position(x_ + w / 4 - w0 / 2, buttonY);
    questionButtons[1].set_position(x_ + 3 * w / 4 - w0 / 2, buttonY);
    const char hotKeys[2] = {'y', 'n'};
    for (int i = 0; i < 2; ++i) {
        questionButtons[i].resetOnLeave = false;
        // These keys reach the buttons through handleQuestion, which hands its children every key
        // it does not use itself.
        questionButtons[i].setHotKey(hotKeys[i]);
        questionButtons[i].set_parent(this);
    }

    updateChoiceButtons();
    set_enabled(true);
    set_visible(true);
    set_focus(true);
    ScopedDeletedFlag gone(this);
    run_modal_loop();
    if (gone.deleted())
        return defaultAnswer;
    // Read before close, which sets choice back to 0.
    const int32_t result = choice;
    close();
    return result;
}

void CObjMsgBox::runDialogue(const char* newText, int32_t speakerArgument, int32_t position, int32_t wait)
{
    dialoguePosition = position;
    if (headlessMode)
        addNominalWait(wait);
    const uint32_t id = getId();
    for (;;) {
        if (showingSkipped())
            return;
        remove_from_layer();
        put_obj_to_layer(LAYER_DIALOGUE);
        dialogue = true;
        speaker = dialogueSpeaker(speakerArgument, position);
        set_visible(true);
        set_enabled(true);
        // The text is copied on the first pass alone; later passes keep it and move pageStart. A
        // null text from the caller keeps what the box already holds.
        if (newText) {
            delete[] text;
            const size_t length = std::strlen(newText);
            text = new char[length + 1];
            std::memcpy(text, newText, length + 1);
            pageStart = 0;
            newText = nullptr;
        }
        invalidate();
        // Cleared before each wait, so that a value left by the page before cannot pass for this
        // one's.
        nextPage = 0;
        waitForKey(true, wait);
        if (!is_object_alive(id))
            return;
        // A frame that drew the page set the next one; a wait that ended
        // before any frame (skipping) ends the dialogue.
        if (nextPage == 0)
            break;
        // For a text of 300 bytes whose first page takes 180, drawDialogue sets nextPage to 180;
        // the second page draws the other 120, leaves it at 0 and the dialogue ends.
        pageStart = nextPage;
        nextPage = 0;
    }
    close();
}

void CObjMsgBox::close()
{
    timer.reset(); // also when the timer is in its own tick
    delete[] text;
    text = nullptr;
    deleteButtonArray(questionButtons);
    confirmButton.reset();
    replacePicture(nullptr);
    delete portrait;
    portrait = nullptr;
    portraitOf = -1;
    x_ = 0;
    y_ = 0;
    width_ = 0;
    height_ = 0;
    deadline = 0;
    choice = 0;
    defaultChoice = 0;
    textSize = 0;
    if (isFocused())
        pass_focus(true);
    set_visible(false);
    set_enabled(false);
    timed = false;
    confirmation = false;
    question = false;
    dialogue = false;
    stepCount = 0;
    step = 0;
    phase = 0;
    end_modal_loop();
    // This must stay the last step, since no member exists after it; a caller that may hold a
    // self-deleting box has to return at once. The destructor runs close again with selfDeleting
    // off.
    if (selfDeleting)
        delete this;
}

void CObjMsgBox::updateChoiceButtons()
{
    if (!questionButtons)
        return;
    questionButtons[0].setState(choice == 0 ? CObjButton::STATE_HOVER : CObjButton::STATE_NORMAL);
    questionButtons[1].setState(choice == 1 ? CObjButton::STATE_HOVER : CObjButton::STATE_NORMAL);
}

// ---------------------------------------------------------------------------
// Drawing

void CObjMsgBox::draw()
{
    if (ScreenSurface) {
        if (dialogue)
            drawDialogue();
        else if (phase == 1 || phase == 3)
            drawGrowing();
        else
            drawPlain();
    }
    // The base's drawing comes after the box's own, so whatever it draws lies on top.
    ZYR_Object::draw();
}

// Must follow the branches of draw: a change to what one of them paints needs the same change
// here.
ZYR_RECT CObjMsgBox::coveredArea() const
{
    if (!isVisible())
        return ZYR_RECT{};
    // A talk draws its frame at the screen's top, whatever box it was given.
    if (dialogue)
        return kDialogueFrameArea;
    if (!dialogue && (phase == 1 || phase == 3))
        return ZYR_RECT{x_, y_, int(int64_t(width_) * step / kFloatingSteps),
                        int(int64_t(height_) * step / kFloatingSteps)};
    if (!dialogue && !surface_ && !background && (!text || !*text))
        return ZYR_RECT{};
    return ZYR_RECT{x_, y_, int(width_), int(height_)};
}

void CObjMsgBox::drawDialogue()
{
    CGraphInterface* screen = ScreenSurface;
    screen->drawPicFile(dialoguePosition == 2 ? kNarrationFramePicture : kDialogueFramePicture, 0, 0);
    if (speaker >= 0) {
        // The portrait is kept between frames and fetched again when the speaker changes. The
        // number is below 10000, so it fits the 16 bits of the call.
        if ((!portrait || portraitOf != speaker) && uiCallouts.rolePortrait) {
            delete portrait;
            portrait = uiCallouts.rolePortrait(int16_t(speaker));
            portraitOf = speaker;
        }
        if (portrait)
            portrait->blitTo(screen, &kPortraitSource, &kPortraitPlace);
        if (!speakerName.empty()) {
            const FittedText name = fitTextToWidth(speakerName, kNameSize, kSmallestNameSize, kNameRoom);
            screen->setChineseFont(fontPath, name.size);
            const int x = kNameMiddle - richTextWidth(name.text, name.size) / 2;
            // A smaller name is moved down by half the difference to stay level in the tab: at
            // size 14 it starts at 5 + 5 = 10.
            screen->drawBoldText(x, kNameTop + (kNameSize - name.size) / 2, name.text.c_str(), &colorWhite);
            screen->setDefaultFonts();
        }
    }
    if (!text)
        return;
    const char* rest = text + pageStart;
    const int32_t restLength = int32_t(std::strlen(rest));
    int32_t drawn = drawRichTextPage(screen, &kDialogueTextBox, rest, &colorWhite);
    if (drawn == 0 && restLength > 0) {
        // A first line taller than the box: the page still moves on by that line.
        const ZYR_RECT laid = layoutRichText(rest, screen->chineseFontSize, kDialogueTextBox.w);
        // A layout without any size has nothing to show, so the rest counts as drawn and the
        // dialogue can end. Otherwise the page skips to where the second line starts, or to the
        // end if there is none.
        if (laid.w == 0 && laid.h == 0)
            drawn = restLength;
        else
            drawn = richTextLines.size() > 1 ? richTextLines[1].startOffset : restLength;
    }
    // 0 can mark the last page because drawn is above 0 whenever text is left, so a following page
    // never starts at 0.
    nextPage = drawn < restLength ? pageStart + drawn : 0;
}

void CObjMsgBox::drawGrowing()
{
    // At step 2 of 5 a box 200 wide is drawn 80 wide. The top left corner stays put, so the box
    // grows to the right and down, without its text.
    const int w = int(int64_t(width_) * step / kFloatingSteps);
    const int h = int(int64_t(height_) * step / kFloatingSteps);
    ScreenSurface->drawRoundBox(x_, y_, w, h, &colorWhite, &fill);
}

void CObjMsgBox::drawPlain()
{
    CGraphInterface* screen = ScreenSurface;
    if (surface_)
        surface_->blitTo(screen, x_, y_);
    else if (background && width_ > 0 && height_ > 0)
        screen->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &fill);
    if (!text || !*text)
        return;
    // The size chosen by fitChoiceText comes first, then the caller's. 0 and 20 both mean the
    // screen's default fonts, which then need no switching.
    const int32_t size = textSize ? textSize : fontSize;
    const bool switched = size != 0 && size != 20;
    if (switched) {
        screen->setChineseFont(nullptr, size);
        screen->setEnglishFont(nullptr, size + 1);
    }
    screen->drawTextInRect(&textRect, text, &textColor, true);
    if (switched)
        screen->setDefaultFonts();
}

// ---------------------------------------------------------------------------
// Messages

int32_t CObjMsgBox::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    // The tick must come from the timer the box holds now; one from a timer already replaced is
    // not acted on.
    if (type == MSG_TIMER && code == TIMER_TICK && timer && data == timer.get())
        return handleTick();
    if (question)
        return handleQuestion(type, code, data);
    if (confirmation) {
        const bool closingKey = type == MSG_KEY && code == KEY_PRESS &&
                                (isClosingKey(keyOf(data)) || keyOf(data) == KEYSYM_ESCAPE);
        const bool clicked = type == MSG_NOTICE && code == NOTICE_CLICKED && confirmButton &&
                             data == confirmButton.get();
        if (closingKey || clicked) {
            end_modal_loop();
            invalidate();
            return 1;
        }
    }
    return 0;
}

int32_t CObjMsgBox::handleTick()
{
    const uint32_t now = getTicks();
    // A floating box grows in phase 1, stands in phase 2 until the deadline and shrinks in phase
    // 3. Five ticks take step from 0 to 5 and five more take it back to 0; the tick after that
    // closes the box.
    if (phase != 0) {
        switch (phase) {
        case 1:
            if (++step >= stepCount)
                phase = 2;
            break;
        case 2:
            if (reached(now, deadline)) {
                phase = 3;
                step = kFloatingSteps;
            }
            break;
        default:
            if (step == 0) {
                close(); // a self-deleting box is gone after this
                return 1;
            }
            --step;
            break;
        }
        invalidate();
        return 1;
    }
    // A replay seeking ends the wait at once.
    if (timed && (replaySeeking || reached(now, deadline)))
        close();
    return 1;
}

int32_t CObjMsgBox::questionButtonIndex(void* data) const
{
    if (!questionButtons || !data)
        return -1;
    // The sender is told by its address alone; data is not read, so a notice from any other object
    // gives -1.
    if (data == &questionButtons[0])
        return 0;
    if (data == &questionButtons[1])
        return 1;
    return -1;
}

int32_t CObjMsgBox::handleQuestion(int32_t type, int32_t code, void* data)
{
    if (type == MSG_KEY && code == KEY_PRESS) {
        const int32_t key = keyOf(data);
        int32_t result = 1;
        if (isClosingKey(key)) {
            end_modal_loop();
        } else if (key == KEYSYM_ESCAPE) {
            // Escape drops the highlighted choice for the caller's default, unclamped.
            choice = defaultChoice;
            end_modal_loop();
        } else if (key == KEYSYM_RIGHT || key == KEYSYM_LEFT) {
            choice = key == KEYSYM_RIGHT ? 1 : 0;
            updateChoiceButtons();
        } else {
            // A button's hot key may set off a handler that deletes the box, so the id is checked
            // before invalidate touches it.
            const uint32_t id = getId();
            result = send_message_to_children(type, code, data);
            if (!is_object_alive(id))
                return result;
        }
        invalidate();
        return result;
    }
    if (type == MSG_NOTICE && (code == NOTICE_HOVER || code == NOTICE_CLICKED)) {
        const int32_t index = questionButtonIndex(data);
        if (index < 0)
            return 0;
        choice = index;
        // Hovering moves the highlight and the choice, so a Return afterwards takes the button
        // last pointed at; a click also ends the loop.
        if (code == NOTICE_HOVER) {
            updateChoiceButtons();
            invalidate();
            return 0;
        }
        end_modal_loop();
        invalidate();
        return 1;
    }
    return 0;
}
