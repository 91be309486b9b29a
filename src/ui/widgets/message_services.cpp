#include "ui/widgets/message_services.h"

#include "base/headless_mode.h"
#include "base/zyr_color.h"
#include "platform/sdl_platform.h"
#include "files/settings.h"
#include "base/zyr_exception.h"
#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "ui/loop/event_source.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/battle_view.h"
#include "ui/objects/owned_object.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

CObjMsgBox* StatusMessageBar = nullptr;
CObjButton* SkipDialogueButton = nullptr;

namespace {

constexpr size_t kStatusTextSize = 2000;
// The status line's box: this much taller than its line of text, and this
// much wider (its text starts 5 in; a Latin letter at the line's end, drawn a
// little wider than its place, keeps a gap to the right border too).
constexpr int32_t kStatusLineRoom = 12;
constexpr int32_t kStatusLineSides = 14;
constexpr uint32_t kWaitTickMs = 10;
constexpr uint32_t kSkipButtonLingerMs = 2000;
constexpr uint32_t kNoticeBurstMs = 2999;
constexpr int32_t kNoticeStep = 30;
constexpr int32_t kNoticeMs = 2000;

char statusText[kStatusTextSize];
uint32_t lastNoticeTime = 0;
int32_t lastNoticeOffset = 0;
bool quitQuestionOpen = false;
// Waits running that allow skipping: the skip button stays while any runs.
int32_t skipWaitCount = 0;

bool isArrowKey(int32_t key)
{
    return key >= SDLK_UP && key <= SDLK_LEFT;
}

class CObjWait;

// The state of one waitForKey.
struct WaitRecord {
    CZYREvent* source = nullptr;
    uint32_t deadline = 0;
    bool hasDeadline = false;
    bool skipAllowed = false;
    bool ended = false;
    int32_t result = 0;
    OwnedObject<CObjTimer> timer;
    OwnedObject<CObjWait> waitObject;
};

// The object of one wait: takes the focus and receives the wait's timer; it
// acts on its own record only.
class CObjWait : public ZYR_Object {
public:
    explicit CObjWait(WaitRecord& record) : ZYR_Object(KIND_HOLDER, nullptr), record_(record)
    {
        set_enabled(true);
    }

    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        if (record_.ended)
            return type == MSG_TIMER ? 1 : 0;
        if (type == MSG_TIMER && code == TIMER_TICK) {
            if (data != record_.timer.get())
                return ZYR_Object::handle_message(type, code, data);
            if (record_.skipAllowed && isSkipRequested())
                end(kWaitSkipped);
            else if (replaySeeking) // a replay seeks or stops: nothing is waited for
                end(kWaitTimedOut);
            else if (record_.hasDeadline && !messagePause && int32_t(getTicks() - record_.deadline) >= 0)
                end(kWaitTimedOut);
            return 1;
        }
        if (type == MSG_KEY && code == KEY_PRESS) {
            const int32_t key = data ? static_cast<const KeyMessageData*>(data)->key : 0;
            if (isArrowKey(key))
                return 0;
            end(key);
            return 1;
        }
        if (type == MSG_MOUSE && code == MOUSE_LCLICK) {
            end(kWaitClicked);
            return 1;
        }
        return ZYR_Object::handle_message(type, code, data);
    }

private:
    // Ends this wait: deleting its event source stops its loop, which may be
    // an outer loop not running right now (it returns when control comes back).
    void end(int32_t result)
    {
        record_.result = result;
        record_.ended = true;
        CZYREvent* source = record_.source;
        record_.source = nullptr;
        delete source;
    }

    WaitRecord& record_;
};

// Deletes what a wait made, on every way out.
struct WaitCleanup {
    WaitRecord& record;
    bool allowSkip;

    ~WaitCleanup()
    {
        record.timer.reset();
        record.waitObject.reset();
        CZYREvent* source = record.source;
        record.source = nullptr;
        delete source;
        record.hasDeadline = false;
        if (allowSkip && --skipWaitCount == 0 && SkipDialogueButton && SkipDialogueButton->isVisible()) {
            // While the player skips, the button stays for the texts that
            // follow; otherwise the talk is over and the button goes with it,
            // before a menu or a panel comes up where it would be in the way.
            if (isSkipRequested()) {
                SkipDialogueButton->hide_after(kSkipButtonLingerMs);
            } else {
                SkipDialogueButton->set_visible(false);
                SkipDialogueButton->set_enabled(false);
            }
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Boxes

void showMessageBox(const char* text, const ZYR_COLOR* colour, const int32_t* position)
{
    if (showingSkipped())
        return;
    CObjMsgBox box(nullptr);
    box.runMessageBox(text, colour, position);
}

int32_t askYesNo(const char* text, int32_t questionKind, int32_t defaultButton)
{
    CObjMsgBox box(nullptr);
    return box.runQuestion(text, &colorBlack, questionKind, nullptr, defaultButton);
}

void showTimedMessage(const char* text, const ZYR_COLOR* colour, int32_t ms, int32_t style, int32_t across,
                      MessageGround ground, const ZYR_RECT* place)
{
    if (headlessMode)
        addNominalWait(ms);
    if (showingSkipped() || isSkipRequested())
        return;
    CObjMsgBox box(nullptr);
    box.tipKind = style;
    box.centredAcross = across;
    box.centredText = place != nullptr;
    if (ground == MessageGround::Dense) {
        box.fill = colorDenseShade;
        box.skippable = false;
    }
    box.showAndWait(text, colour, ms, place);
}

void showNoticeMessage(const char* text, const ZYR_COLOR* colour, int32_t ms, int32_t style, int32_t across,
                       MessageGround ground, const ZYR_RECT* place)
{
    if (headlessMode || !isSkipRequested()) {
        showTimedMessage(text, colour, ms, style, across, ground, place);
        return;
    }
    const uint32_t now = getTicks();
    if (lastNoticeTime == 0 || now - lastNoticeTime > kNoticeBurstMs)
        lastNoticeOffset = kNoticeStep;
    else if (lastNoticeOffset + 2 * kNoticeStep > 479)
        lastNoticeOffset = 0;
    else
        lastNoticeOffset += kNoticeStep;
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    const ZYR_RECT rect{-1, lastNoticeOffset, 10 * length + 20, 28};
    showFloatingMessage(text, colour, kNoticeMs, &rect, style, across, ground);
    lastNoticeTime = now;
}

void showFloatingMessage(const char* text, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect,
                         int32_t style, int32_t across, MessageGround ground)
{
    // A box that would not float would never delete itself.
    if (showingSkipped())
        return;
    auto* box = new CObjMsgBox(nullptr);
    box->tipKind = style;
    box->centredAcross = across;
    if (ground == MessageGround::Dense)
        box->fill = colorDenseShade;
    try {
        box->showFloating(text, colour, ms, rect);
    } catch (...) {
        box->selfDeleting = false;
        delete box;
        throw;
    }
}

int32_t showStatusMessage(int32_t ms, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(statusText, sizeof statusText, format, arguments);
    va_end(arguments);
    if (written < 0)
        statusText[0] = '\0';
    const int32_t length = int32_t(std::strlen(statusText));
    if (StatusMessageBar) {
        // Sized by the text, with room below its line for the tails of
        // Latin letters (the p and y of "Replay"), which would otherwise
        // hang out of the box onto whatever the corner shows.
        const ZYR_RECT laid = layoutRichText(statusText, -1, 600);
        const ZYR_RECT atTopLeft{0, 0, laid.w + kStatusLineSides, laid.h + kStatusLineRoom};
        StatusMessageBar->showTimed(statusText, &colorYellow, ms, &atTopLeft);
    }
    return length;
}

const char* statusMessageText()
{
    return statusText;
}

void clearStatusMessage()
{
    if (StatusMessageBar)
        StatusMessageBar->close();
}

void showMessageList(const char* text, std::string (*shownAs)(const char* piece))
{
    if (!text)
        return;
    // '*' (0x2A) is never the second byte of a GBK character.
    std::string piece;
    for (const char* p = text; *p; ++p) {
        if (*p != '*') {
            piece += *p;
            continue;
        }
        // The line breaks that part the pieces in a text file belong to
        // neither piece: kept, they would give the box an empty first or
        // last line.
        const size_t first = piece.find_first_not_of("\r\n");
        const size_t last = piece.find_last_not_of("\r\n");
        std::string shown = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        if (shownAs)
            shown = shownAs(shown.c_str());
        showTimedMessage(shown.c_str(), &colorWhite, 0, 0);
        piece.clear();
    }
}

// ---------------------------------------------------------------------------
// Waiting

bool isSkipRequested()
{
    if ((getModState() & (KMOD_LCTRL | KMOD_RCTRL)) != 0)
        return true;
    if ((getMouseState(nullptr, nullptr) & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0)
        return true;
    return SkipDialogueButton && SkipDialogueButton->isVisible() &&
           SkipDialogueButton->getState() == CObjButton::STATE_PRESSED;
}

int32_t waitForKey(bool allowSkip, int32_t timeout)
{
    if (headlessMode)
        addNominalWait(timeout);
    if (showingSkipped())
        return kWaitTimedOut;
    if (allowSkip && isSkipRequested())
        return kWaitSkipped;

    WaitRecord record;
    record.skipAllowed = allowSkip;
    if (allowSkip)
        ++skipWaitCount;
    WaitCleanup cleanup{record, allowSkip};
    if (allowSkip && EnableSkipButton && SkipDialogueButton) {
        SkipDialogueButton->set_visible(true);
        SkipDialogueButton->set_enabled(true);
    }
    if (timeout != 0) {
        record.deadline = getTicks() + uint32_t(timeout);
        record.hasDeadline = true;
    }

    record.waitObject.reset(new CObjWait(record));
    if (!playbackKeepsFocus(timeout))
        record.waitObject->set_focus(true);
    record.timer.reset(new CObjTimer(kWaitTickMs, record.waitObject.get()));
    record.source = createEventSource();
    record.source->run();
    return record.ended ? record.result : kWaitTimedOut;
}

// ---------------------------------------------------------------------------
// Quitting

void confirmQuit()
{
    if (quitQuestionOpen)
        return;
    quitQuestionOpen = true;
    int32_t answer = 1;
    try {
        answer = askYesNo("确定要离开游戏么？", 8, 1);
    } catch (...) {
        quitQuestionOpen = false;
        throw;
    }
    if (answer == 0)
        throwGameQuit(); // the flag stays: the program is ending
    quitQuestionOpen = false;
}

bool isQuitQuestionOpen()
{
    return quitQuestionOpen;
}

void resetMessageServices()
{
    statusText[0] = '\0';
    lastNoticeTime = 0;
    lastNoticeOffset = 0;
    quitQuestionOpen = false;
    skipWaitCount = 0;
}
