/*
 * Walks ObjectRegistry to tell what stands on the screen, once as text naming classes and the
 * places that made them, once as rectangles. Both walks skip screen roots and timers and rest on
 * shownOnScreen, which climbs the parent chain; the boxes also need the whole chain enabled.
 */
#include "shown_boxes.h"

#include "platform/sdl_platform.h"
#include "ui/objects/ui_messages.h"
#include "ui/objects/zyr_object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <typeinfo>

bool shownOnScreen(const ZYR_Object& object)
{
    const ZYR_Object* top = &object;
    bool shown = object.isVisible();
    while (shown && top->getParent()) {
        top = top->getParent();
        shown = top->isVisible();
    }
    // Only the outermost object's layer counts. A negative layer means none and is tested first,
    // so that it never becomes an index.
    return shown && (top->getLayer() < 0 || layerShown[top->getLayer()]);
}

namespace {

bool enabledWithItsParents(const ZYR_Object& object)
{
    for (const ZYR_Object* at = &object; at; at = at->getParent())
        if (!at->isEnabled())
            return false;
    return true;
}

// The class as the source names it, without its namespaces.
std::string className(const ZYR_Object& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    // The demangled text is allocated with malloc, hence the free below; on failure the mangled
    // name is used and freeing null does nothing.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    if (const size_t colons = name.rfind("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

} // namespace

std::vector<std::string> shownPanels()
{
    std::set<std::string> panels;
    for (const auto& [id, object] : ObjectRegistry) {
        if (object->getKind() == KIND_SCREEN_ROOT || object->getKind() == KIND_TIMER || !shownOnScreen(*object))
            continue;
        std::string panel = className(*object);
        if (const std::source_location& made = object->madeAt(); made.line() != 0) {
            const std::string file = made.file_name();
            const size_t src = file.rfind("/src/");
            // The 5 skips "/src/" itself: "/w/src/ui/a.cpp" has it at 2, so the text from 7 on,
            // "ui/a.cpp", is kept.
            panel += " " + (src == std::string::npos ? file : file.substr(src + 5)) + ":" +
                     std::to_string(made.line());
        }
        panels.insert(panel);
    }
    return {panels.begin(), panels.end()};
}

std::vector<ZYR_RECT> shownBoxes()
{
    std::vector<const ZYR_Object*> shown;
    for (const auto& [id, object] : ObjectRegistry)
        if (object->getKind() != KIND_SCREEN_ROOT && object->getKind() != KIND_TIMER && shownOnScreen(*object) &&
            enabledWithItsParents(*object))
            shown.push_back(object);
    // Sorting by id keeps the order of the boxes independent of how the registry iterates.
    std::sort(shown.begin(), shown.end(),
              [](const ZYR_Object* a, const ZYR_Object* b) { return a->getId() < b->getId(); });
    const ZYR_RECT screen{0, 0, kLogicalScreenWidth, kLogicalScreenHeight};
    std::vector<ZYR_RECT> boxes;
    for (const ZYR_Object* object : shown) {
        const ZYR_RECT box = object->get_rect();
        // A box from x = -10 with width 30 is cut to x = 0, width 20; one with nothing left on the
        // screen is dropped.
        if (const ZYR_RECT cut = intersectRect(&box, &screen); cut.w > 0 && cut.h > 0)
            boxes.push_back(cut);
    }
    return boxes;
}
