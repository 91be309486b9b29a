// Picture files handed over by players (a save slot's picture), whose size is
// held to bounds before anything is decoded: a PNG file of a few kilobytes
// may declare a picture of gigabytes, or one too tall for the zoom.
#pragma once

#include <cstddef>
#include <cstdint>

class CGraphInterface;

struct PictureBounds {
    uint32_t fileBytes; // the file
    uint32_t width;     // the picture's sides, each at least 1
    uint32_t height;
    uint32_t pixels;    // width x height
};

// The width and height in the header of a PNG file: its signature and first
// chunk, IHDR.  False when the bytes begin with no such header.
bool readPngSize(const uint8_t* bytes, size_t length, uint32_t& width, uint32_t& height);

// A PNG picture file (disk first, then the pack set), decoded only when its
// file and its header are within the bounds.  Null when it is missing
// (nothing is logged: a picture may simply not be there) and when it is too
// large, no PNG or cannot be decoded (logged).  The caller owns the surface.
CGraphInterface* loadBoundedPng(const char* path, const PictureBounds& bounds);
