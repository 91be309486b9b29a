#include "battle/replays/replay_autosave.h"

#include "base/headless_mode.h"
#include "base/log.h"
#include "base/zyr_color.h"
#include "battle/field/obj_battle.h"
#include "battle/replays/replay_info.h"
#include "files/player_file_gate.h"
#include "files/atomic_file_writer.h"
#include "files/file_services.h"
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
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

const char kReplayFolder[] = "replay";
std::vector<std::string> autoReplayPaths;
std::vector<int32_t> autoReplayTimes;
std::string autoReplayFailureTold;

namespace {

constexpr const char kAutoReplaySuffix[] = ".zyrrep";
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

constexpr const char kAutoReplayListHeading[] = "mirel automatic replays 1";
constexpr size_t kAutoStemMostLength = 40;

// The entries of the list the last scan found still as the game wrote them
// (and the prune left), in the list's order, and whether they differ from
// the list on disk.
std::vector<AutoReplayMade> autoReplaysListed;
bool autoReplayListChanged = false;

// A name autoReplayStem gives, without "replay/": "auto", then digits and
// '_' only.
bool isAutoReplayStem(const std::string& stem)
{
    if (stem.size() <= 4 || stem.size() > kAutoStemMostLength || stem.compare(0, 4, "auto") != 0)
        return false;
    return std::all_of(stem.begin() + 4, stem.end(), [](char c) { return (c >= '0' && c <= '9') || c == '_'; });
}

std::string replayPathOf(const std::string& stem)
{
    return std::string(kReplayFolder) + "/" + stem + kAutoReplaySuffix;
}

// One line of the list: the stem, the recording time, the replay's stamp and
// its picture's.
bool parseListLine(const std::string& line, AutoReplayMade& made)
{
    char stem[kAutoStemMostLength + 2] = {};
    long long recordedAt = 0;
    long long numbers[6] = {};
    int end = 0;
    if (sscanf(line.c_str(), "%41s %lld %lld %lld %lld %lld %lld %lld%n", stem, &recordedAt, &numbers[0], &numbers[1],
               &numbers[2], &numbers[3], &numbers[4], &numbers[5], &end) != 8 ||
        size_t(end) != line.size())
        return false;
    made.stem = stem;
    if (!isAutoReplayStem(made.stem) || recordedAt < INT32_MIN || recordedAt > INT32_MAX || numbers[0] < 0 ||
        numbers[3] < -1)
        return false;
    made.recordedAt = int32_t(recordedAt);
    made.replay = {numbers[0], numbers[1], numbers[2]};
    made.picture = {numbers[3], numbers[4], numbers[5]};
    return true;
}

} // namespace

const char kAutoReplayList[] = "replay/.autoreplays";

AutoReplayStamp stampOf(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {int64_t(info.st_size), int64_t(info.st_mtim.tv_sec), int64_t(info.st_mtim.tv_nsec)};
}

std::vector<AutoReplayMade> readAutoReplayList()
{
    std::vector<AutoReplayMade> list;
    struct stat info;
    if (lstat(kAutoReplayList, &info) != 0)
        return list; // none yet
    if (!S_ISREG(info.st_mode)) {
        logWarning("The list of automatic replays %s is no regular file; the game deletes none of the replays it "
                   "named.\n",
                   kAutoReplayList);
        return list;
    }
    char* bytes = nullptr;
    int32_t length = 0;
    int32_t read = 0;
    {
        PlayerFileRead pass(PlayerFileKind::ReplayFolder);
        read = readWholeFileWithin(kAutoReplayList, kAutoReplayListBytes, bytes, &length);
    }
    const std::unique_ptr<char[]> owner(bytes);
    if (read != 0 || !bytes) {
        logWarning("The list of automatic replays %s cannot be read; the game deletes none of the replays it named.\n",
                   kAutoReplayList);
        return list;
    }
    const std::string text(bytes, size_t(length));
    size_t at = 0;
    bool heading = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (heading) {
            heading = false;
            if (line == kAutoReplayListHeading)
                continue;
        } else {
            AutoReplayMade made;
            if (list.size() < kAutoReplayListMost && parseListLine(line, made)) {
                list.push_back(std::move(made));
                continue;
            }
        }
        logWarning("The list of automatic replays %s is damaged; the game deletes none of the replays it named.\n",
                   kAutoReplayList);
        return {};
    }
    return list;
}

bool writeAutoReplayList(const std::vector<AutoReplayMade>& list)
{
    std::string text = std::string(kAutoReplayListHeading) + "\n";
    const size_t first = list.size() > kAutoReplayListMost ? list.size() - kAutoReplayListMost : 0;
    for (size_t k = first; k < list.size(); ++k) {
        const AutoReplayMade& made = list[k];
        char line[200];
        snprintf(line, sizeof line, "%s %d %lld %lld %lld %lld %lld %lld\n", made.stem.c_str(), made.recordedAt,
                 (long long)made.replay.size, (long long)made.replay.seconds, (long long)made.replay.nanoseconds,
                 (long long)made.picture.size, (long long)made.picture.seconds, (long long)made.picture.nanoseconds);
        text += line;
    }
    // The list's own name is the game's: a link there is replaced, never
    // written through.
    struct stat info;
    if (lstat(kAutoReplayList, &info) == 0 && S_ISLNK(info.st_mode))
        unlink(kAutoReplayList);
    int error = 0;
    if (!writeFileAtomically(kAutoReplayList, text.data(), text.size(), &error)) {
        logWarning("The list of automatic replays %s cannot be written: %s\n", kAutoReplayList, strerror(error));
        return false;
    }
    return true;
}

bool compareReplayTime(int32_t a, int32_t b)
{
    return autoReplayTimes.at(size_t(a)) > autoReplayTimes.at(size_t(b));
}

void scanAutoReplays()
{
    autoReplayPaths.clear();
    autoReplayTimes.clear();
    autoReplaysListed.clear();
    autoReplayListChanged = false;
    if (folderLeadsOutOfDataFolder(kReplayFolder))
        return;
    // The list alone says which replays are the game's; a replay changed
    // since it was written (a file handed over in its place) is one no more.
    for (AutoReplayMade& made : readAutoReplayList()) {
        const std::string path = replayPathOf(made.stem);
        if (stampOf(path) != made.replay) {
            autoReplayListChanged = true;
            continue;
        }
        autoReplayPaths.push_back(path);
        autoReplayTimes.push_back(made.recordedAt);
        autoReplaysListed.push_back(std::move(made));
    }
}

void forgetAutoReplaysSeen()
{
    autoReplayPaths.clear();
    autoReplayTimes.clear();
    autoReplaysListed.clear();
    autoReplayListChanged = false;
}

void pruneAutoReplays(int64_t now)
{
    // A replay recorded later than now (the clock was set back since) is
    // neither counted nor deleted.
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
        const auto made = std::find_if(autoReplaysListed.begin(), autoReplaysListed.end(),
                                       [&path](const AutoReplayMade& m) { return replayPathOf(m.stem) == path; });
        if (made == autoReplaysListed.end())
            continue; // not the game's (a work list filled by hand)
        // One that stays (a read-only folder) stays listed, to go later.
        if (removeReplayFile(path) != 0)
            continue;
        const std::string picture = replayPictureOf(path);
        if (made->picture.size >= 0 && stampOf(picture) == made->picture)
            removeReplayFile(picture);
        autoReplaysListed.erase(made);
        autoReplayListChanged = true;
    }
}

void recordAutoReplay(const std::string& stem, int32_t recordedAt)
{
    AutoReplayMade made;
    made.stem = stem.substr(std::min(stem.size(), sizeof kReplayFolder));
    made.recordedAt = recordedAt;
    made.replay = stampOf(stem + kAutoReplaySuffix);
    made.picture = stampOf(stem + ".png");
    std::vector<AutoReplayMade> list = autoReplaysListed;
    if (made.replay.size >= 0 && isAutoReplayStem(made.stem))
        list.push_back(std::move(made));
    else if (!autoReplayListChanged)
        return; // nothing saved, nothing forgotten
    writeAutoReplayList(list);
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
    const int32_t recordedAt = replay->recordedAt;
    bool sizeFault = false;
    int writeError = 0;
    const bool saved = replay->saveToFile(path.c_str(), &sizeFault, &writeError) == 0;
    if (sizeFault)
        askForTheLog();
    deleteReplay(replay);
    if (!saved) {
        tellAutoReplayNotSaved(writeError);
        // The list keeps only what the prune left.
        recordAutoReplay(stem, recordedAt);
        return;
    }
    autoReplayFailureTold.clear();
    if (snapshotPicture && snapshotPicture->savePNG((stem + ".png").c_str()) != 0)
        logWarning("The thumbnail of the automatic replay %s cannot be written.\n", path.c_str());
    recordAutoReplay(stem, recordedAt);
    clearFileExistsCache();
}
