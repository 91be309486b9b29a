// row_kernel_probe: a row kernel declared as the pixel operations declare
// theirs, in a program built with ThreadSanitizer.  It starts, runs the kernel
// on a row and exits with 0 when the row came out right.
#include "graphics/row_kernel.h"

#include <cstdint>
#include <cstdio>

namespace {

MIREL_ROW_KERNEL
void invertRow(const uint8_t* __restrict s, uint8_t* __restrict t, int n)
{
    for (int i = 0; i < n; ++i)
        t[i] = uint8_t(255 - s[i]);
}

} // namespace

int main()
{
    uint8_t row[64];
    uint8_t out[64];
    for (int i = 0; i < 64; ++i)
        row[i] = uint8_t(i * 3);
    invertRow(row, out, 64);
    for (int i = 0; i < 64; ++i)
        if (out[i] != uint8_t(255 - i * 3)) {
            std::printf("pixel %d: %d\n", i, out[i]);
            return 1;
        }
    std::printf("the row kernel ran\n");
    return 0;
}
