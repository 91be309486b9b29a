/*
 * Draws the screen when a frame is due and measures the tick rate. Each timer tick enters
 * renderFrame, which counts the tick and then either returns or clears the surface, draws layers
 * and root, and presents. The redraw and force flags choose between the two; forceRedraw takes the
 * same path at once.
 */
#include "ui/loop/frame_render.h"

#include "graphics/graph_interface.h"
#include "platform/sdl_platform.h"
#include "files/settings.h"
#include "ui/loop/obj_timer.h"
#include "ui/objects/zyr_object.h"

#include <cstdio>
#include <cstring>
#include <vector>

CObjTimer* FrameTimer = nullptr;
bool forceFlag = false;
uint32_t fpsWindowStart = 0;
int32_t fpsFrameCount = 0;
int32_t fpsShown = 0;
int32_t idleTickCount = 0;

namespace {

constexpr uint32_t kFpsWindowMs = 2000;

void countTick(uint32_t now)
{
    if (fpsWindowStart == 0) {
        fpsWindowStart = now;
        fpsFrameCount = 1;
        return;
    }
    ++fpsFrameCount;
    // No time has passed since the window opened, so the division below would be by zero.
    if (now == fpsWindowStart)
        return;
    // Counts ticks, idle ones included, not drawn frames: 127 ticks over 2016 ms give 62.
    const int32_t estimate = int32_t(int64_t(fpsFrameCount) * 1000 / int64_t(now - fpsWindowStart));
    if (now - fpsWindowStart > kFpsWindowMs) {
        fpsShown = estimate;
        fpsWindowStart = 0;
        fpsFrameCount = 0;
    }
}

// Draws every shown layer.  Handlers of the notices may delete or add
// objects: each layer is walked over the ids it held when its turn came, and
// objects deleted meanwhile are skipped.
void drawLayers()
{
    std::vector<uint32_t> ids;
    for (int32_t layer = 0; layer < kDrawLayerCount; ++layer) {
        if (!layerShown[layer])
            continue;
        ids.clear();
        const ObjectList& list = DrawLayer[layer];
        for (const ListNode* node = list.head.next; node != &list.tail; node = node->next) {
            if (node->data)
                ids.push_back(static_cast<ZYR_Object*>(node->data)->getId());
        }
        for (uint32_t id : ids) {
            ZYR_Object* object = get_object_by_id(id);
            if (!object || !object->isVisible() || !object->is_on_screen())
                continue;
            object->send_message(MSG_NOTICE, NOTICE_BEFORE_DRAW, object);
            // The notice handler may have deleted the object, so the pointer is good only while
            // its id is still alive.
            if (!is_object_alive(id))
                continue;
            object->draw();
            if (!is_object_alive(id))
                continue;
            object->send_message(MSG_NOTICE, NOTICE_AFTER_DRAW, object);
        }
    }
}

void drawFrameCounter()
{
    char text[40];
    std::snprintf(text, sizeof text, "FPS: %02d frames/sec", fpsShown);
    // Ends the text near x = 630, at 10 pixels a character: 18 characters start at 450.
    ScreenSurface->drawShadowText(630 - 10 * int(std::strlen(text)), 5, text, &colorYellow);
}

} // namespace

void renderFrame()
{
    const uint32_t now = getTicks();
    countTick(now);
    if (!redrawNeeded && !forceFlag) {
        if (++idleTickCount >= RefreshRate) {
            idleTickCount = 0;
            // This tick still draws nothing; the invalidate makes the next one draw.
            if (ScreenRoot)
                ScreenRoot->invalidate();
        }
        return;
    }
    idleTickCount = 0;
    // The redraw flag stays set, so the request waits until there is a surface.
    if (!ScreenSurface)
        return;
    ScreenSurface->fillRect(0, 0, kLogicalScreenWidth, kLogicalScreenHeight, 0, 0, 0, 255);
    drawLayers();
    if (ScreenRoot)
        ScreenRoot->draw();
    if (ShowFPS && !forceFlag)
        drawFrameCounter();
    redrawNeeded = false;
    ScreenSurface->present();
    forceFlag = false;
}

void forceRedraw()
{
    forceFlag = true;
    try {
        renderFrame();
    } catch (...) {
        // A flag left set would make later ticks draw unasked.
        forceFlag = false;
        throw;
    }
    forceFlag = false;
}

uint32_t frameTimerInterval(int32_t refreshRate)
{
    // The rate must not be 0.
    return uint32_t(1000 / refreshRate);
}

int32_t renderFrameTick(CObjTimer*, uint32_t)
{
    renderFrame();
    return 0;
}

void resetFrameRendering()
{
    forceFlag = false;
    fpsWindowStart = 0;
    fpsFrameCount = 0;
    fpsShown = 0;
    idleTickCount = 0;
}
