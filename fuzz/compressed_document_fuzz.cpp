// Fuzz target of the compressed document reader: the input is the file,
// read within the reader's own limit and within a settings store's.  A
// document that reads must come back with its declared size and a 0 byte
// after it, and never with more than the limit it was read within.
#include "fuzz_support.h"

#include "files/compressed_file.h"
#include "files/xml_config.h"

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

    // Within a settings store's limit, as the game reads "gamec.zml".
    length = readCompressedDocument("document.zml", buffer, kSettingsStoreLimits.bytes);
    if (length > int32_t(kSettingsStoreLimits.bytes) || (length >= 0 && (!buffer || buffer[length] != 0)) ||
        (length < 0 && buffer))
        abort();
    deleteBuffer(buffer);
    return 0;
}
