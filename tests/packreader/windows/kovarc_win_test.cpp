// A Windows program that uses kovarc.dll as a modder's tool would: it loads
// the DLL by name, finds the three functions by their plain names, writes its
// own packs (hashed with the game's source) and a list with CR LF line ends in
// the working folder, and runs the library's main cases.  Exit status 0 when
// every check holds; each failed check prints a line.
#include "pack_image.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using OpenPackFileFunction = bool(__cdecl*)(const char*);
using GetMPtrFunction = char*(__cdecl*)(const char*, int*);
using DestroyPackFunction = void(__cdecl*)(void);

OpenPackFileFunction openPackFile;
GetMPtrFunction getMPtr;
DestroyPackFunction destroyPack;
int failures = 0;

void check(bool holds, const char* what)
{
    if (!holds) {
        std::printf("failed: %s\n", what);
        ++failures;
    }
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The bytes of an entry, or "(missing)".
std::string entry(const char* name)
{
    int size = -1;
    char* bytes = getMPtr(name, &size);
    if (!bytes || size < 0)
        return "(missing)";
    return std::string(bytes, size_t(size));
}

void listWithCrLf()
{
    check(writeFile("a.pak", pack_image::build({{"marker\\a", "A"}, {"dir\\hello.txt", "hello from a"},
                                                 {"same", "first"}})),
          "a.pak written");
    CreateDirectoryA("DATA", nullptr);
    check(writeFile("DATA\\B.PAK", pack_image::build({{"marker\\b", "B"}, {"same", "second"}})), "DATA\\B.PAK written");
    check(writeFile("c.pak", pack_image::build({{"marker\\c", "C"}})), "c.pak written");
    check(writeFile("list.txt", "a.pak\r\n\r\nDATA\\B.PAK\r\nc.pak \r\n"), "list.txt written");

    check(openPackFile("list.txt"), "OpenPackFile returns true");
    check(entry("marker\\a") == "A", "a.pak is open");
    check(entry("MARKER\\B") == "B", "DATA\\B.PAK is open, the name found in any case");
    check(entry("marker\\c") == "(missing)", "a line ending in a space is skipped");
    check(entry("Dir\\Hello.TXT") == "hello from a", "an entry is read by name");
    check(entry("dir/hello.txt") == "(missing)", "'/' is not a separator in names");
    check(entry("same") == "second", "the later pack wins");
    int size = 4321;
    check(getMPtr("no such entry", &size) == nullptr && size == 4321, "a miss leaves the size");
    destroyPack();
    destroyPack();
    check(getMPtr("marker\\a", &size) == nullptr, "nothing after DestroyPack");
}

void bufferBoundary()
{
    std::string exact(1048576, 'e'), larger(1048577, 'l');
    exact.back() = 'E';
    larger.back() = 'L';
    check(writeFile("big.pak", pack_image::build({{"exact", exact}, {"larger", larger}, {"small", "s"}})),
          "big.pak written");
    check(writeFile("big.txt", "big.pak\r\n"), "big.txt written");
    check(openPackFile("big.txt"), "OpenPackFile returns true");
    int size = 0;
    char* shared = getMPtr("exact", &size);
    check(shared && size == 1048576 && std::string(shared, 1048576) == exact, "1,048,576 bytes are read");
    char* small = getMPtr("small", &size);
    check(small == shared && size == 1 && small[0] == 's', "the shared buffer holds every entry up to 1 MiB");
    char* own = getMPtr("larger", &size);
    check(own && own != shared && size == 1048577 && std::string(own, 1048577) == larger,
          "1,048,577 bytes come in a buffer of their own");
    check(getMPtr("small", &size) == shared, "the next read uses the shared buffer again");
    destroyPack();
}

// A line of `length` bytes naming the pack `file` in the working folder: the
// path is padded with ".\\" steps, so it stays short for the file system.
std::string paddedLine(const std::string& file, size_t length)
{
    std::string line;
    while (line.size() + file.size() < length)
        line += ".\\";
    return line.substr(0, length - file.size()) + file;
}

void longLineEndsTheList()
{
    std::string line254 = paddedLine("x254.pak", 254), line255 = paddedLine("x2550.pak", 255);
    check(line254.size() == 254 && line255.size() == 255, "the long lines have their lengths");
    check(writeFile("x254.pak", pack_image::build({{"marker\\254", "x"}})), "x254.pak written");
    check(writeFile("x2550.pak", pack_image::build({{"marker\\255", "y"}})), "x2550.pak written");
    check(writeFile("long.txt", "a.pak\r\n" + line254 + "\r\n" + line255 + "\r\nc.pak\r\n"), "long.txt written");
    check(openPackFile("long.txt"), "OpenPackFile returns true");
    check(entry("marker\\a") == "A", "a pack before the long line is open");
    check(entry("marker\\254") == "x", "a line of 254 bytes is used");
    check(entry("marker\\255") == "(missing)", "a line of 255 bytes ends the list");
    check(entry("marker\\c") == "(missing)", "no line after it is used");
    destroyPack();
}

// A function of the DLL by its plain name, as the caller's type (through the
// generic function type, which any function pointer converts to and back).
template <typename Function>
Function exported(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

} // namespace

int main()
{
    HMODULE library = LoadLibraryA("kovarc.dll");
    if (!library) {
        std::printf("failed: kovarc.dll cannot be loaded (error %lu)\n", GetLastError());
        return 1;
    }
    openPackFile = exported<OpenPackFileFunction>(library, "OpenPackFile");
    getMPtr = exported<GetMPtrFunction>(library, "GetMPtr");
    destroyPack = exported<DestroyPackFunction>(library, "DestroyPack");
    if (!openPackFile || !getMPtr || !destroyPack) {
        std::printf("failed: the exports OpenPackFile, GetMPtr and DestroyPack are not all found\n");
        return 1;
    }
    check(getMPtr("marker\\a", nullptr) == nullptr, "nothing before OpenPackFile");
    listWithCrLf();
    bufferBoundary();
    longLineEndsTheList();
    FreeLibrary(library);
    if (failures == 0)
        std::printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
