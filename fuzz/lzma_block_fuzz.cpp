// Fuzz target of the LZMA block decoder.  Input: a 16-bit little-endian
// decoded length in units of 16 bytes plus a 4-bit remainder (the first byte's
// low nibble), then the block.  The decoder must fill exactly that length or
// refuse, and never write past it (the buffer is exactly that long).
#include "fuzz_support.h"

#include "files/lzma_codec.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::InputParts input(data, size);
    size_t remainder = input.byte() & 0x0F;
    size_t decodedLength = size_t(input.le16()) * 16 + remainder;
    std::unique_ptr<uint8_t[]> out(new uint8_t[decodedLength ? decodedLength : 1]);
    int32_t got = lzmaUncompressBuffer(input.here(), input.remaining(), out.get(), decodedLength);
    if (got != -1 && size_t(got) != decodedLength)
        abort();
    return 0;
}
