#include "battle/replays/replay_autosave.h"

#include "base/headless_mode.h"
#include "base/log.h"
#include "base/zyr_color.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_info.h"
#include "files/player_file_gate.h"
#include "files/atomic_file_writer.h"
#include "files/file_services.h"
#include "files/folder_walk.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

const char kReplayFolder[] = "replay";
std::vector<std::string> autoReplayPaths;
std::vector<int32_t> autoReplayTimes;
std::string autoReplayFailureTold;

namespace {

constexpr const char kAutoReplayPrefix[] = "replay/auto";
constexpr const char kAutoReplaySuffix[] = ".zyrrep";
constexpr size_t kAutoPrefixLength = sizeof kAutoReplayPrefix - 1;
constexpr size_t kAutoSuffixLength = sizeof kAutoReplaySuffix - 1;
constexpr int32_t kAskForLogMs = 3000;

// A replay file's size disagreed with its record: the reader or the writer
// logged what it found, and the player is asked for the log.
void askForTheLog()
{
    showStatusMessage(kAskForLogMs, "%s", "有错误，请将output.log发送给作者。");
}

// The automatic replay was not saved (logged): the player hears of it once
// for each cause, until one is saved again.
void tellAutoReplayNotSaved(int writeError)
{
    const std::string text =
        writeError != 0 ? writeFailureCause(writeError, "录像") + "，自动录像保存失败。" : "自动录像保存失败。";
    if (text == autoReplayFailureTold)
        return;
    autoReplayFailureTold = text;
    showMessageBox(text.c_str(), &colorBlack, nullptr);
}

} // namespace

bool isReplayFileName(const std::string& path)
{
    return path.size() >= kAutoSuffixLength &&
           path.compare(path.size() - kAutoSuffixLength, kAutoSuffixLength, kAutoReplaySuffix) == 0;
}

std::string replayPictureOf(const std::string& replayPath)
{
    return replayPath.substr(0, replayPath.size() - kAutoSuffixLength) + ".png";
}

bool replayPathTaken(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

int removeReplayFile(const std::string& path)
{
    if (fileFolderLeadsOutOfDataFolder(path))
        return EXDEV;
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return 0;
    const int error = errno;
    logWarning("The replay file %s cannot be deleted: %s\n", path.c_str(), strerror(error));
    return error;
}

int32_t loadReplayFile(CReplayInfo& replay, const std::string& path, const CReplayInfo::DocumentTaken& took)
{
    // A read of the record whose size disagreed with its file asks for the log.
    bool sizeFault = false;
    const int32_t size = replay.loadFromFile(path.c_str(), &sizeFault, took);
    if (sizeFault)
        askForTheLog();
    return size;
}

void makeReplayFolder()
{
    if (mkdir(kReplayFolder, S_IRWXU | S_IXGRP | S_IXOTH) != 0 && errno != EEXIST)
        logError("The folder replay cannot be created: %s\n", strerror(errno));
}

namespace {

// What the scan read of a file, and the file as it was then.
struct AutoReplaySeen {
    off_t size = 0;
    struct timespec modified = {};
    ino_t inode = 0;
    bool read = false;
    bool accepted = false;
    int32_t recordedAt = 0;
    // Met by the running scan.
    bool met = false;
};
std::map<std::string, AutoReplaySeen> autoReplaysSeen;

bool sameFile(const AutoReplaySeen& seen, const struct stat& info)
{
    return seen.size == info.st_size && seen.inode == info.st_ino && seen.modified.tv_sec == info.st_mtim.tv_sec &&
           seen.modified.tv_nsec == info.st_mtim.tv_nsec;
}

} // namespace

void collectAutoReplay(const std::string& path)
{
    if (path.size() < kAutoPrefixLength + kAutoSuffixLength || path.compare(0, kAutoPrefixLength, kAutoReplayPrefix) != 0 ||
        !isReplayFileName(path))
        return;
    // A file read by an earlier scan and unchanged since (its size, its
    // modification time and its inode) is not read again: a refused one is
    // refused once, not after every battle.
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return;
    AutoReplaySeen& seen = autoReplaysSeen[path];
    seen.met = true;
    if (!seen.read || !sameFile(seen, info)) {
        // Its header holds its recording time: the rest is not read, so that
        // the scan after each battle costs little whatever the files hold.
        CReplayInfo replay;
        seen.accepted = replay.loadHeaderFromFile(path.c_str()) > 0;
        seen.recordedAt = replay.recordedAt;
        seen.size = info.st_size;
        seen.inode = info.st_ino;
        seen.modified = info.st_mtim;
        seen.read = true;
    }
    if (!seen.accepted)
        return;
    autoReplayPaths.push_back(path);
    autoReplayTimes.push_back(seen.recordedAt);
}

bool compareReplayTime(int32_t a, int32_t b)
{
    return autoReplayTimes.at(size_t(a)) > autoReplayTimes.at(size_t(b));
}

void scanAutoReplays()
{
    autoReplayPaths.clear();
    autoReplayTimes.clear();
    for (auto& [path, seen] : autoReplaysSeen)
        seen.met = false;
    if (!folderLeadsOutOfDataFolder(kReplayFolder)) {
        // In byte order, so that equal times keep one order on every file
        // system; a link in the folder is no replay of this game.
        for (const std::string& path : listPlayerFolder(PlayerFileKind::ReplayFolder, kReplayFolder, false))
            collectAutoReplay(path);
    }
    // Files gone are forgotten.
    std::erase_if(autoReplaysSeen, [](const auto& entry) { return !entry.second.met; });
}

void forgetAutoReplaysSeen()
{
    autoReplaysSeen.clear();
}

void pruneAutoReplays(int64_t now)
{
    // A replay recorded later than now was not written by this game, which
    // stamps each with the time it saves it: it is neither counted nor
    // deleted, so that files handed over with a time far ahead never push
    // the game's own out.
    for (size_t k = autoReplayPaths.size(); k-- > 0;)
        if (int64_t(autoReplayTimes[k]) > now) {
            autoReplayPaths.erase(autoReplayPaths.begin() + ptrdiff_t(k));
            autoReplayTimes.erase(autoReplayTimes.begin() + ptrdiff_t(k));
        }
    if (autoReplayPaths.size() <= kKeptAutoReplays)
        return;
    std::vector<int32_t> order(autoReplayPaths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), compareReplayTime);
    for (size_t k = kKeptAutoReplays; k < order.size(); ++k) {
        const std::string& path = autoReplayPaths[size_t(order[k])];
        removeReplayFile(path);
        removeReplayFile(replayPictureOf(path));
    }
}

std::string autoReplayStem(int64_t when)
{
    const time_t moment = time_t(when);
    struct tm local;
    localtime_r(&moment, &local);
    char stem[100];
    strftime(stem, sizeof stem, "replay/auto%Y%m%d_%H%M%S", &local);
    // Two battles saved in one second keep both replays.
    std::string unique = stem;
    for (int n = 2; replayPathTaken(unique + kAutoReplaySuffix) || replayPathTaken(unique + ".png"); ++n)
        unique = std::string(stem) + "_" + std::to_string(n);
    return unique;
}

void CObjBattle::makeSnapshotPicture()
{
    delete snapshotPicture;
    snapshotPicture = nullptr;
    // Nothing is drawn in the headless mode: the replay goes without one.
    if (!ScreenSurface || headlessMode)
        return;
    forceRedraw();
    snapshotPicture = createSurface(ScreenSurface->width, ScreenSurface->height, 0);
    ScreenSurface->blitTo(snapshotPicture, 0, 0);
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[200];
    strftime(text, sizeof text, "创建时间：%Y年%m月%d日%H:%M:%S", &local);
    const ZYR_COLOR white(255, 255, 255, 255);
    snapshotPicture->drawShadowText(10, 10, text, &white);
}

void CObjBattle::autoSaveReplay()
{
    if (!AutoSaveReplay || !replay)
        return;
    makeReplayFolder();
    // A folder link leading out of the data folder gets nothing (logged).
    if (folderLeadsOutOfDataFolder(kReplayFolder)) {
        deleteReplay(replay);
        tellAutoReplayNotSaved(EXDEV);
        return;
    }
    scanAutoReplays();
    pruneAutoReplays(time(nullptr));
    const std::string stem = autoReplayStem(time(nullptr));
    const std::string path = stem + kAutoReplaySuffix;
    bool sizeFault = false;
    int writeError = 0;
    const bool saved = replay->saveToFile(path.c_str(), &sizeFault, &writeError) == 0;
    if (sizeFault)
        askForTheLog();
    deleteReplay(replay);
    if (!saved) {
        tellAutoReplayNotSaved(writeError);
        return;
    }
    autoReplayFailureTold.clear();
    if (snapshotPicture && snapshotPicture->savePNG((stem + ".png").c_str()) != 0)
        logWarning("The thumbnail of the automatic replay %s cannot be written.\n", path.c_str());
    clearFileExistsCache();
}
