/*
 * Builds a run-length picture in memory: four 16-bit header values, then the same single run for
 * each row.
 */
#include "support/picture_bytes.h"

#include "files/resource_writer.h"

#include <stdexcept>

namespace datafolder {

using resourcewriter::int16Bytes;

std::string makePicture(int16_t width, int16_t height, uint8_t colour)
{
    // A row's length byte holds width + 2, so 253 gives 255, the most one byte can hold.
    if (width < 1 || width > 253)
        throw std::invalid_argument("picture width must be 1..253");
    std::string bytes = int16Bytes({width, height, int16_t(width / 2), int16_t(height)});
    for (int row = 0; row < height; ++row) {
        bytes += char(width + 2); // the row's bytes: one run of skip, count, indexes
        bytes += char(0);
        bytes += char(width);
        bytes.append(size_t(width), char(colour));
    }
    return bytes;
}

} // namespace datafolder
