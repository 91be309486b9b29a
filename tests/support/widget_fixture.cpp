/*
 * Builds the world each widget test runs in and takes it down again: globals reset, a temporary
 * data folder entered as the working folder, fonts and pictures written there, a 640 x 480 surface
 * and an object tree on a fake clock. Tests queue actions with at(), and a 1 ms timer hands them
 * to runDue() from whichever loop is running, so input can reach a modal loop. The order in SetUp
 * matters because the paths are relative to the entered folder; TearDown deletes the objects
 * before the surface and the fonts.
 */
#include "support/widget_fixture.h"

#include "graphics/picture_fixture.h"
#include "ui/ui_callouts.h"

#include "base/replay_flags.h"
#include "graphics/graph_sdl.h"
#include "graphics/image_cache.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "platform/quit_signal.h"
#include "graphics/surface_factory.h"
#include "ui/loop/event_source.h"
#include "ui/loop/frame_render.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/battle_view.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"
#include "base/game_palette.h"

#include <SDL/SDL_ttf.h>

#include <cstring>
#include <filesystem>

const TestPicture kChoiceBoxTestPicture{"mirel/pic/各种流程菜单/底图/选择框.png", 300, 100, 200, 180, 140};
// SetUp copies this and the lit one below for each button label and sets the path on the copy.
const TestPicture kButtonNormalTestPicture{"", 80, 28, 60, 90, 200};
const TestPicture kButtonLitTestPicture{"", 80, 28, 240, 200, 40};
const TestPicture kTipBarTestPicture{"mirel/pic/各种流程菜单/底图/提示条-3能力类.png", 380, 32, 230, 220, 190};
const TestPicture kDialogueFrameTestPicture{"mirel/pic/各种流程菜单/底图/图框a.png", 640, 170, 30, 40, 60};
const TestPicture kNarrationFrameTestPicture{"mirel/pic/各种流程菜单/底图/图框b.png", 640, 170, 60, 40, 30};
const TestPicture kSkipNormalTestPicture{"mirel/pic/各种流程菜单/按键贴图/对话按键-跳过对话a.png", 60, 24, 90, 60, 30};
const TestPicture kSkipLitTestPicture{"mirel/pic/各种流程菜单/按键贴图/对话按键-跳过对话b.png", 60, 24, 250, 220, 120};

namespace {

// Only forgets the widgets, without deleting them. TearDown therefore calls it after the harness
// has deleted every object, so that no global points at a dead one.
void resetServiceState()
{
    replaySeeking = false;
    animationPause = false;
    messagePause = false;
    uiCallouts.battleView = nullptr;
    quitSignalReceived = 0;
    StatusMessageBar = nullptr;
    SkipDialogueButton = nullptr;
    FrameTimer = nullptr;
    resetMessageServices();
    resetFrameRendering();
}

} // namespace

void WidgetTest::SetUp()
{
    // Comes before the three settings below, which it would otherwise overwrite.
    resetSettingsGlobals();
    OpenGL = 0;
    Audio = 0;
    EnableButtonSound = 0;
    resetServiceState();
    // A relative path means another file once the folder changes, so the caches are cleared after
    // entering it.
    enter_ = std::make_unique<ScopedChdir>(dir_.path());
    clearFileExistsCache();
    resetPictureCaches();
    setTestPalette();
    dir_.write("resource/MSYH.TTF", readFileBytes("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
    dir_.write("resource/consola.ttf", readFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    std::snprintf(fontPath, sizeof fontPath, "%s", "resource/MSYH.TTF");
    glyphOffset = 0;

    ui_ = std::make_unique<UiHarness>();
    // SDL_ttf opens fonts only once it is initialised, so this precedes setDefaultFonts.
    ASSERT_EQ(TTF_Init(), 0);
    ScreenSurface = createScreenSurface(640, 480, 0);
    ScreenSurface->setDefaultFonts();
    root_ = ui_->makeScreenRoot();
    start_ = ui_->clock().ticks();

    for (const TestPicture* p : {&kChoiceBoxTestPicture, &kTipBarTestPicture, &kDialogueFrameTestPicture,
                                 &kNarrationFrameTestPicture, &kSkipNormalTestPicture, &kSkipLitTestPicture})
        writePicture(*p);
    // The strings a and b own the characters that the two path pointers borrow, so they must live
    // until both pictures are written.
    for (const char* label : {"1确认", "2取消", "3是", "4否", "5战斗"}) {
        TestPicture normal = kButtonNormalTestPicture, lit = kButtonLitTestPicture;
        const std::string a = choiceButtonPicture(label, 'a'), b = choiceButtonPicture(label, 'b');
        normal.path = a.c_str();
        lit.path = b.c_str();
        writePicture(normal);
        writePicture(lit);
    }
}

void WidgetTest::TearDown()
{
    // Pending actions may refer to objects the harness is about to delete, so they go first.
    schedule_.clear();
    ui_.reset(); // deletes every object
    resetServiceState();
    delete ScreenSurface;
    ScreenSurface = nullptr;
    // Fonts have to be closed before TTF_Quit, hence the pool is released ahead of it.
    releaseFontPool();
    TTF_Quit();
    resetPictureCaches();
    std::memset(GamePalette, 0, sizeof GamePalette);
    enter_.reset();
    clearFileExistsCache();
    resetSettingsGlobals();
}

void WidgetTest::writePicture(const TestPicture& picture) const
{
    const std::filesystem::path path = dir_.file(picture.path);
    std::filesystem::create_directories(path.parent_path());
    std::unique_ptr<CGraphInterface> s(createSurface(picture.w, picture.h, 0));
    s->fillRect(0, 0, picture.w, picture.h, picture.r, picture.g, picture.b, 255);
    // A failed assertion leaves only this method: the test is marked as failed, but the caller
    // goes on to its next picture.
    ASSERT_EQ(s->savePNG(path.c_str()), 0) << picture.path;
}

void WidgetTest::writeMaskedPicture(const std::string& path, int w, int h, const ZYR_RECT& inside, uint8_t r,
                                    uint8_t g, uint8_t b) const
{
    const std::filesystem::path full = dir_.file(path);
    std::filesystem::create_directories(full.parent_path());
    // On a little-endian machine these masks put red, green, blue and alpha in bytes 0 to 3, the
    // order the loop writes them in.
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    ASSERT_NE(s, nullptr);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
            // The right and bottom edges are exclusive: x = 2 with w = 4 makes columns 2 to 5
            // opaque.
            const bool in = x >= inside.x && x < inside.x + inside.w && y >= inside.y && y < inside.y + inside.h;
            p[0] = r, p[1] = g, p[2] = b, p[3] = in ? 255 : 0;
        }
    SDL_UnlockSurface(s);
    // The result is kept so that the surface is freed before the assertion can return.
    const int written = writePNG(full.c_str(), s);
    SDL_FreeSurface(s);
    ASSERT_EQ(written, 0) << path;
}

std::array<int, 3> WidgetTest::pixel(int x, int y) const
{
    const ZYR_COLOR c = ScreenSurface->getPixel(x, y);
    return {c.red, c.green, c.blue};
}

std::vector<std::pair<std::string, int>> WidgetTest::notices()
{
    std::vector<std::pair<std::string, int>> texts;
    for (const CObjMsgBox* box : noticeBoxes())
        texts.emplace_back(box->getText(), box->tipKind);
    return texts;
}

std::vector<CObjMsgBox*> WidgetTest::noticeBoxes()
{
    std::vector<CObjMsgBox*> boxes;
    for (const ListNode* n = DrawLayer[LAYER_MSGBOXES].head.next; n != &DrawLayer[LAYER_MSGBOXES].tail; n = n->next) {
        auto* object = static_cast<ZYR_Object*>(n->data);
        // The kind is checked before the object is cast to a message box.
        if (object->getKind() != KIND_MSGBOX || !object->isVisible() || object == StatusMessageBar)
            continue;
        // Boxes with a null text are left out, as notices() builds a std::string from it.
        if (static_cast<CObjMsgBox*>(object)->getText())
            boxes.push_back(static_cast<CObjMsgBox*>(object));
    }
    return boxes;
}

void WidgetTest::at(uint32_t ms, std::function<void()> action)
{
    schedule_.push_back({start_ + ms, std::move(action)});
    // An id is kept instead of a pointer, so a scheduler that was deleted meanwhile is noticed and
    // a new one made.
    if (schedulerId_ != 0 && is_object_alive(schedulerId_))
        return;
    auto* scheduler = new FakeObject("scheduler");
    schedulerId_ = scheduler->getId();
    new CObjTimer(1, scheduler); // deleted with everything at the end of the test
    scheduler->onMessage = [this](FakeObject&, int32_t type, int32_t, void*) {
        if (type == MSG_TIMER)
            runDue();
        return type == MSG_TIMER ? 1 : 0;
    };
}

// Due actions run in the order they were queued, not by time: at(20) queued before at(10) runs
// first if both are due.
void WidgetTest::runDue()
{
    const uint32_t now = ui().clock().ticks();
    for (size_t i = 0; i < schedule_.size();) {
        // The signed difference stays right when the tick count wraps: now = 5 and time =
        // 0xFFFFFFFB give 10, which is due.
        if (int32_t(now - schedule_[i].time) >= 0) {
            // Taken out of the list before it runs, or a nested loop would run it a second time.
            std::function<void()> action = std::move(schedule_[i].action);
            schedule_.erase(schedule_.begin() + long(i));
            action(); // may run a nested loop that runs later actions
            // The action may have added or removed entries, so the old index means nothing and the
            // search starts again.
            i = 0;
        } else {
            ++i;
        }
    }
}

void WidgetTest::runFor(uint32_t ms)
{
    const uint32_t deadline = ui().clock().ticks() + ms;
    ui().runUntil([this, deadline] { return int32_t(ui().clock().ticks() - deadline) >= 0; });
}

void WidgetTest::makeStatusBar()
{
    StatusMessageBar = new CObjMsgBox(nullptr);
}

void WidgetTest::makeSkipButton()
{
    SkipDialogueButton = new CObjButton(ScreenRoot, nullptr);
    SkipDialogueButton->setPictureFiles(kSkipNormalTestPicture.path, kSkipLitTestPicture.path,
                                        kSkipLitTestPicture.path);
    SkipDialogueButton->set_position(2, 445);
    SkipDialogueButton->set_visible(false);
    SkipDialogueButton->set_enabled(false);
}

void WidgetTest::startFrameTimer(uint32_t interval)
{
    FrameTimer = new CObjTimer(interval, renderFrameTick);
}
