// Fuzz target of the pack reader library: a list file, a pack image and names
// to look up, all from the input.  The library must neither crash nor touch
// memory outside its buffers, and every entry it returns must be readable for
// the size it reports.
//
// Input: a 16-bit little-endian length and that many bytes of list file; a
// 16-bit length and that many bytes of names, one a line; the rest is the
// pack image, written as "a.pak" in a private working folder (a list line
// "a.pak" opens it).  Lengths larger than what is left take what is left.
#include "fuzz_support.h"
#include "kovarc.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void readNames(const std::vector<std::string>& names)
{
    unsigned sum = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        int size = -1;
        char* bytes = GetMPtr(names[i].c_str(), i % 2 ? &size : nullptr);
        if (bytes && i % 2) {
            if (size < 0)
                abort();
            for (int at = 0; at < size; ++at) // every reported byte must be readable
                sum += uint8_t(bytes[at]);
        }
    }
    volatile unsigned keep = sum;
    (void)keep;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputParts input(data, size);
    std::string list = input.part();
    std::vector<std::string> names = fuzz::lines(input.part());

    fuzz::enterWorkFolder();
    fuzz::writeFile("list.txt", list);
    fuzz::writeFile("a.pak", input.here(), input.remaining());

    OpenPackFile("list.txt");
    readNames(names);
    GetMPtr(nullptr, nullptr);
    OpenPackFile("list.txt"); // a second list adds its packs again
    readNames(names);
    DestroyPack();
    return 0;
}
