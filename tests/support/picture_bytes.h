// Run-length pictures for tests, written byte by byte as the picture tables
// store them.
#pragma once

#include <cstdint>
#include <string>

namespace datafolder {

// A run-length picture of w x h with one opaque run per row, palette index
// `colour`; the bytes a picture entry holds.
std::string makePicture(int16_t width, int16_t height, uint8_t colour);

} // namespace datafolder
