// Frame rendering: frames only when asked for (and one per RefreshRate idle
// ticks), the layers in order with their notices, hidden layers, objects
// deleted by a notice handler, forced frames and the frame counter.
#include "support/widget_fixture.h"

#include "files/settings.h"
#include "ui/loop/frame_render.h"
#include "ui/loop/obj_timer.h"

#include <string>
#include <vector>

namespace {

using FrameTest = WidgetTest;

// An object that notes when it is drawn and fills its rectangle.
class Painted : public ZYR_Object {
public:
    Painted(const char* label, std::vector<std::string>& log, int32_t layer, ZYR_RECT rect,
            std::array<uint8_t, 3> colour = {200, 100, 50})
        : ZYR_Object(KIND_HOLDER, nullptr), label_(label), log_(log), colour_(colour)
    {
        set_enabled(true);
        set_visible(true);
        set_position(rect.x, rect.y);
        set_size(uint32_t(rect.w), uint32_t(rect.h));
        if (layer >= 0)
            put_obj_to_layer(layer);
    }
    void draw() override
    {
        log_.push_back(label_ + " draw");
        ScreenSurface->fillRect(getX(), getY(), int(getWidth()), int(getHeight()), colour_[0], colour_[1], colour_[2],
                                255);
        ZYR_Object::draw();
    }
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        if (type == MSG_NOTICE && (code == NOTICE_BEFORE_DRAW || code == NOTICE_AFTER_DRAW)) {
            log_.push_back(label_ + (code == NOTICE_BEFORE_DRAW ? " 103" : " 104"));
            if (onNotice) {
                // The handler may delete this object: nothing of it is used afterwards.
                const std::function<void(int32_t)> handler = onNotice;
                const uint32_t id = getId();
                handler(code);
                if (!is_object_alive(id))
                    return 0;
            }
        }
        return ZYR_Object::handle_message(type, code, data);
    }

    std::function<void(int32_t)> onNotice;

private:
    std::string label_;
    std::vector<std::string>& log_;
    std::array<uint8_t, 3> colour_;
};

TEST_F(FrameTest, AnIdleScreenDrawsOneFramePerRefreshRateIdleTicks)
{
    RefreshRate = 60;
    std::vector<std::string> log;
    Painted object("a", log, 4, {0, 0, 10, 10});
    redrawNeeded = true;
    std::vector<int> drawnAt;
    for (int tick = 1; tick <= 200; ++tick) {
        const size_t before = log.size();
        renderFrame();
        if (log.size() != before)
            drawnAt.push_back(tick);
    }
    // The first because something asked; then every 60 idle ticks and the
    // tick after them.
    EXPECT_EQ(drawnAt, (std::vector<int>{1, 62, 123, 184}));
    EXPECT_FALSE(redrawNeeded);
}

TEST_F(FrameTest, LayersAreDrawnInOrderWithTheirNoticesThenTheScreenRoot)
{
    std::vector<std::string> log;
    Painted later("layer7", log, 7, {0, 0, 10, 10});
    Painted earlier("layer4", log, 4, {0, 0, 10, 10});
    Painted hidden("hidden", log, 4, {0, 0, 10, 10});
    hidden.set_visible(false);
    Painted away("off-screen", log, 4, {700, 500, 10, 10});
    Painted inHiddenLayer("layer9", log, 9, {0, 0, 10, 10});
    Painted child("child", log, -1, {20, 20, 5, 5});
    child.set_parent(root());
    setLayerVisible(9, false);
    renderFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"layer4 103", "layer4 draw", "layer4 104", "layer7 103", "layer7 draw",
                                             "layer7 104", "child draw"}));
}

TEST_F(FrameTest, ANoticeHandlerMayDeleteTheObjectsStillToBeDrawn)
{
    std::vector<std::string> log;
    Painted first("first", log, 4, {0, 0, 10, 10});
    auto* second = new Painted("second", log, 4, {0, 0, 10, 10});
    auto* third = new Painted("third", log, 5, {0, 0, 10, 10});
    first.onNotice = [&](int32_t code) {
        if (code == NOTICE_BEFORE_DRAW) {
            delete second;
            delete third;
        }
    };
    redrawNeeded = true;
    renderFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"first 103", "first draw", "first 104"}));

    // An object that deletes itself before its own drawing is not drawn.
    first.onNotice = nullptr;
    log.clear();
    auto* self = new Painted("self", log, 6, {0, 0, 10, 10});
    self->onNotice = [self](int32_t code) {
        if (code == NOTICE_BEFORE_DRAW)
            delete self;
    };
    redrawNeeded = true;
    renderFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"first 103", "first draw", "first 104", "self 103"}));
}

TEST_F(FrameTest, AForcedFrameDrawsAtOnceWithoutTheCounter)
{
    ShowFPS = 1;
    std::vector<std::string> log;
    Painted object("a", log, 4, {0, 0, 10, 10});
    redrawNeeded = false;
    forceRedraw();
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(forceFlag);
    auto counterInk = [this] {
        int lit = 0;
        for (int y = 5; y < 30; ++y)
            for (int x = 420; x < 640; ++x)
                lit += pixel(x, y) != std::array<int, 3>{0, 0, 0};
        return lit;
    };
    EXPECT_EQ(counterInk(), 0);
    redrawNeeded = true;
    renderFrame();
    EXPECT_GT(counterInk(), 0);
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{200, 100, 50}));
}

TEST_F(FrameTest, TheCounterShowsTheRateOfTheLastWindowOfMoreThanTwoSeconds)
{
    // Ticks every 20 ms: 50 per second, drawn or not.
    for (int i = 0; i < 100; ++i) {
        renderFrame();
        EXPECT_EQ(fpsShown, 0) << i; // inside the first window
        ui().advance(20);
    }
    renderFrame(); // 2000 ms after the start: not more than 2000
    EXPECT_EQ(fpsShown, 0);
    ui().advance(20);
    renderFrame();
    EXPECT_EQ(fpsShown, 102 * 1000 / 2020);
    const int32_t shown = fpsShown;
    ui().advance(5);
    renderFrame(); // a new window starts
    ui().advance(5);
    renderFrame();
    EXPECT_EQ(fpsShown, shown);
}

TEST_F(FrameTest, TheFrameTimerDrawsFromTheLoop)
{
    std::vector<std::string> log;
    Painted object("a", log, 4, {0, 0, 10, 10});
    startFrameTimer(16);
    redrawNeeded = true;
    runFor(40);
    EXPECT_EQ(log.size(), 3u); // drawn once, then nothing changed
    object.invalidate();
    runFor(40);
    EXPECT_EQ(log.size(), 6u);
}

TEST(FrameTimerInterval, IsAThousandDividedByTheRefreshRate)
{
    EXPECT_EQ(frameTimerInterval(60), 16u);
    EXPECT_EQ(frameTimerInterval(10), 100u);
    EXPECT_EQ(frameTimerInterval(30), 33u);
}

} // namespace
