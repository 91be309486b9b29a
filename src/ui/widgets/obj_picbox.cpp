/*
 * Keeps a private copy of a picture as the object's surface and blits it at the object's position;
 * setting, loading or zooming a picture also brings the box's size into step with that copy.
 */
#include "ui/widgets/obj_picbox.h"

#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"

#include <memory>

CObjPicBox::CObjPicBox(ZYR_Object* parent) : ZYR_Object(KIND_PICBOX, parent) {}

int32_t CObjPicBox::setPicture(CGraphInterface* picture)
{
    delete surface_;
    surface_ = picture ? picture->clone() : nullptr;
    if (!surface_) {
        width_ = 0;
        height_ = 0;
        set_visible(false);
        return 1;
    }
    width_ = uint32_t(surface_->width);
    height_ = uint32_t(surface_->height);
    set_visible(true);
    invalidate();
    return 0;
}

int32_t CObjPicBox::loadPicture(const char* path)
{
    // setPicture clones what it is given, so the loaded surface is needed only during this call
    // and is freed on return.
    std::unique_ptr<CGraphInterface> loaded(loadImageSurface(path));
    if (!loaded)
        return 1;
    setPicture(loaded.get());
    return 0;
}

void CObjPicBox::zoomPicture(int32_t width, int32_t height, bool smooth)
{
    if (!surface_)
        return;
    surface_->zoomTo(width, height, smooth ? 1 : 0);
    set_size(uint32_t(width), uint32_t(height));
    invalidate();
}

void CObjPicBox::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, x_, y_);
    ZYR_Object::draw();
}
