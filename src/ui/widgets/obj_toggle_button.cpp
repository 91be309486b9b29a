/*
 * Keeps captions, tooltips and pictures for two states and passes those of the current one to a
 * child button. The setters store what they are given and end in refresh, which hands it to the
 * child. A click comes back as a notice in handle_message, which calls setState and then informs
 * the parent. The widget owns its copies of the pictures, three for each state.
 */
#include "ui/widgets/obj_toggle_button.h"

#include "base/log.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/widgets/obj_button.h"

CObjToggleButton::CObjToggleButton(ZYR_Object* parent, const char* caption0, const char* caption1)
    : ZYR_Object(KIND_BUTTON, parent)
{
    set_visible(true);
    set_enabled(true);
    // Made before setCaptions, whose refresh returns early while there is no button to fill.
    button.reset(new CObjButton(this, nullptr));
    setCaptions(caption0, caption1);
}

CObjToggleButton::~CObjToggleButton()
{
    // The button goes first, as refresh handed it these pictures; they are deleted only once it is
    // gone.
    button.reset();
    for (auto& state : pictures)
        for (CGraphInterface*& picture : state) {
            delete picture;
            picture = nullptr;
        }
}

void CObjToggleButton::setCaptions(const char* caption0, const char* caption1)
{
    captions[0] = caption0 ? caption0 : "";
    captions[1] = caption1 ? caption1 : "";
    refresh();
}

void CObjToggleButton::setTooltips(const char* tooltip0, const char* tooltip1)
{
    tooltips[0] = tooltip0 ? tooltip0 : "";
    tooltips[1] = tooltip1 ? tooltip1 : "";
    refresh();
}

void CObjToggleButton::replacePictures(int32_t s, CGraphInterface* normal, CGraphInterface* hover,
                                       CGraphInterface* pressed)
{
    // The index s is 0 or 1, and look runs 0 normal, 1 hover, 2 pressed. The caller keeps its
    // surfaces, since clones are stored; a null one empties that look.
    CGraphInterface* given[3] = {normal, hover, pressed};
    for (int look = 0; look < 3; ++look) {
        delete pictures[s][look];
        pictures[s][look] = given[look] ? given[look]->clone() : nullptr;
    }
    refresh();
}

void CObjToggleButton::setOnPictures(CGraphInterface* normal, CGraphInterface* hover, CGraphInterface* pressed)
{
    replacePictures(1, normal, hover, pressed);
}

void CObjToggleButton::setOffPictures(CGraphInterface* normal, CGraphInterface* hover, CGraphInterface* pressed)
{
    replacePictures(0, normal, hover, pressed);
}

void CObjToggleButton::loadPictures(int32_t s, const char* normal, const char* hover, const char* pressed)
{
    const char* paths[3] = {normal, hover, pressed};
    CGraphInterface* loaded[3] = {};
    for (int look = 0; look < 3; ++look)
        loaded[look] = paths[look] ? loadImageSurface(paths[look]) : nullptr;
    replacePictures(s, loaded[0], loaded[1], loaded[2]);
    for (CGraphInterface* picture : loaded)
        delete picture;
    refresh();
}

void CObjToggleButton::loadOnPictures(const char* normal, const char* hover, const char* pressed)
{
    loadPictures(1, normal, hover, pressed);
}

void CObjToggleButton::loadOffPictures(const char* normal, const char* hover, const char* pressed)
{
    loadPictures(0, normal, hover, pressed);
}

void CObjToggleButton::refresh()
{
    if (!button)
        return;
    const int32_t s = state == 1 ? 1 : 0;
    // The normal picture alone decides between pictures and caption: a state with only a hover
    // picture shows its caption.
    if (pictures[s][0])
        button->setPictures(pictures[s][0], pictures[s][1], pictures[s][2]);
    else
        button->setCaption(captions[s].c_str());
    button->setTooltip(tooltips[s].c_str());
    invalidate();
}

void CObjToggleButton::setState(int32_t newState)
{
    // Compared before state is overwritten, so setting the same value again stores nothing.
    if (newState != state && !configKey.empty())
        storeSetting(configKey.c_str(), newState);
    state = newState;
    refresh();
}

void CObjToggleButton::bindConfig(const char* key, int32_t defaultValue)
{
    configKey = key ? key : "";
    if (!configKey.empty() && UserConfig)
        state = UserConfig->getInt(configKey, defaultValue, "");
    else
        state = defaultValue;
    // Checks the default as well as the value read. A 2 in the file becomes state 0 with a
    // warning, and the next click makes it 1 and stores that.
    if (state != 0 && state != 1) {
        logWarning("config.xml: %s holds %d, not 0 or 1; shown as 0\n", configKey.c_str(), state);
        state = 0;
    }
    refresh();
}

void CObjToggleButton::resizeWithButton(uint32_t w, uint32_t h)
{
    if (button)
        button->set_size(w, h);
    set_size(w, h);
}

int32_t CObjToggleButton::set_position(int32_t newX, int32_t newY)
{
    if (button)
        button->set_position(newX, newY);
    return ZYR_Object::set_position(newX, newY);
}

int32_t CObjToggleButton::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    // The pointer test admits click notices from this toggle's own button only. The state is
    // flipped before the parent is told, so getState already gives the new value there.
    if (type == MSG_NOTICE && code == NOTICE_CLICKED && button && data == button.get()) {
        setState(state == 0 ? 1 : 0);
        if (ZYR_Object* parent = getParent())
            parent->send_message(MSG_NOTICE, NOTICE_TOGGLE_CHANGED, this);
        return 1;
    }
    if (type == MSG_KEY)
        return send_message_to_children(type, code, data);
    return 0;
}
