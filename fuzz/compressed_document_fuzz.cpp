// Fuzz target of the compressed document reader: the input is the file.
// A document that reads must come back with its declared size and a 0 byte
// after it.
#include "fuzz_support.h"

#include "files/compressed_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkFolder();
    fuzz::writeFile("document.zml", data, size);
    char* buffer = nullptr;
    int32_t length = readCompressedDocument("document.zml", buffer);
    if (length >= 0) {
        if (!buffer || buffer[length] != 0)
            abort();
    } else if (buffer) {
        abort();
    }
    deleteBuffer(buffer);
    return 0;
}
