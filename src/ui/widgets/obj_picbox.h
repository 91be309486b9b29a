// CObjPicBox: a passive widget showing one picture at its position, sized by
// the picture.  The picture is the object's own drawing surface.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstdint>

class CGraphInterface;

class CObjPicBox : public ZYR_Object {
public:
    // Hidden and without a picture; a child of the parent when one is given.
    explicit CObjPicBox(ZYR_Object* parent);

    // Holds a copy of the surface and takes its size, shown: 0.  Without a
    // surface (or when it cannot be copied) the box is 0 x 0 and hidden: 1.
    int32_t setPicture(CGraphInterface* picture);
    // 1 when the file gives no picture (nothing changes), else setPicture: 0.
    int32_t loadPicture(const char* path);
    // Zooms the held picture and gives the box that size.
    void zoomPicture(int32_t width, int32_t height, bool smooth);

    void draw() override;
};
