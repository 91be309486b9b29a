#include "files/player_file_gate.h"

#include "base/log.h"
#include "files/file_services.h"
#include "files/folder_walk.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

extern "C" __attribute__((weak)) int mirelTestProgram();

namespace {

static_assert(kPlayerFiles.size() == kPlayerFileKindCount);

constexpr bool kindsInOrder()
{
    for (size_t i = 0; i < kPlayerFiles.size(); ++i)
        if (size_t(kPlayerFiles[i].kind) != i)
            return false;
    return true;
}
static_assert(kindsInOrder(), "kPlayerFiles holds the kinds in their order");

thread_local int openPasses = 0;
std::atomic<uint32_t> bypasses{0};

std::atomic<GateBypassHandler> bypassHandler{nullptr};

#ifdef MIREL_CHECK_PLAYER_FILES
void reportOnly(const char*) {}

// What a report does when nobody chose: a test program's environment
// defines this (its log guard fails the test on the error line), any other
// program ends.
GateBypassHandler defaultHandler()
{
    return &mirelTestProgram != nullptr && mirelTestProgram() ? reportOnly : gateBypassEndsProgram;
}
#endif

bool hasPrefix(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool hasSuffixIgnoringCase(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
    return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

} // namespace

PlayerFileRead::PlayerFileRead(PlayerFileKind)
{
    ++openPasses;
}

PlayerFileRead::~PlayerFileRead()
{
    --openPasses;
}

bool insidePlayerFileRead()
{
    return openPasses > 0;
}

bool playerFileSizeAdmitted(PlayerFileKind kind, const char* path)
{
    const PlayerFileBounds& bounds = playerFileBounds(kind);
    struct stat info;
    if (!path || bounds.fileBytes == 0 || stat(path, &info) != 0 || uint64_t(info.st_size) <= bounds.fileBytes)
        return true;
    logWarning("The %s %s holds %lld bytes, more than the %llu it may hold; it is not read.\n", bounds.name, path,
               static_cast<long long>(info.st_size), static_cast<unsigned long long>(bounds.fileBytes));
    return false;
}

int32_t readPlayerFile(PlayerFileKind kind, const char* path, char*& buffer, int32_t* length)
{
    PlayerFileRead pass(kind);
    const uint64_t bound = playerFileBounds(kind).fileBytes;
    return readWholeFileWithin(path, uint32_t(bound < UINT32_MAX ? bound : UINT32_MAX), buffer, length);
}

std::vector<std::string> listPlayerFolder(PlayerFileKind kind, const std::string& folder, bool recursive)
{
    PlayerFileRead pass(kind);
    return listFilesInByteOrder(folder, recursive, false);
}

PlayerFileKind storeKindOf(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (name == "gamec.zml")
        return PlayerFileKind::GameSettings;
    if (name == "gamepatch.zml")
        return PlayerFileKind::InstalledPatches;
    if (name == "updatepatch.zml")
        return PlayerFileKind::FetchedPatches;
    return PlayerFileKind::UserSettings;
}

bool isPlayerFilePath(const char* path)
{
    if (!path)
        return false;
    while (hasPrefix(path, "./"))
        path += 2;
    if (hasPrefix(path, "save/") || hasPrefix(path, "replay/") || std::strcmp(path, "save") == 0 ||
        std::strcmp(path, "replay") == 0)
        return true;
    for (const char* store : {"config.xml", "gamec.zml", "gamepatch.zml", "updatepatch.zml"})
        if (std::strcmp(path, store) == 0)
            return true;
    for (const char* font : {".ttf", ".ttc", ".otf"})
        if (hasSuffixIgnoringCase(path, font))
            return true;
    return false;
}

void checkPlayerFileRead(const char* path, const char* how)
{
#ifdef MIREL_CHECK_PLAYER_FILES
    if (openPasses > 0 || !isPlayerFilePath(path))
        return;
    ++bypasses;
    logError("The player's file %s is %s outside the gate of the player's files.\n", path, how);
    GateBypassHandler handler = bypassHandler.load();
    (handler ? handler : defaultHandler())(path);
#else
    (void)path;
    (void)how;
#endif
}

GateBypassHandler setGateBypassHandler(GateBypassHandler handler)
{
    return bypassHandler.exchange(handler);
}

void gateBypassEndsProgram(const char*)
{
    std::abort();
}

bool playerFileReadsChecked()
{
#ifdef MIREL_CHECK_PLAYER_FILES
    return true;
#else
    return false;
#endif
}

uint32_t gateBypassCount()
{
    return bypasses.load();
}
