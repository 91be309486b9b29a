// The automatic replays: after every live battle its record is saved as
// "replay/auto<time>.zyrrep" with a thumbnail "replay/auto<time>.png" of the
// screen as the battle began.  The game keeps a list of the automatic
// replays it wrote (kAutoReplayList): each file's name, its recording time
// and the file as it was written (its size and modification time, and its
// picture's).  Of those only the nine newest by their recording time stay.
// A file the list does not name, or one changed since the game wrote it, is
// no replay of the game's: it is never read, counted or deleted, whatever its
// name, so that replays handed over (a friend's folder copied in) never push
// the game's own out; nor is one recorded later than now.  Replays the
// player named are never touched.
#pragma once

#include "battle/replays/replay_info.h"

#include <cstdint>
#include <string>
#include <vector>

// The replay folder, made like "save" when missing.
extern const char kReplayFolder[];
// How many automatic replays stay beside a new one.
constexpr size_t kKeptAutoReplays = 9;
// The message the player was last given of an automatic replay that could not
// be saved ("磁盘空间已满，自动录像保存失败。" ...): the same one is not given
// again until a replay is saved; "" after one was.
extern std::string autoReplayFailureTold;

// The work lists of one save: the automatic replays of the game's list still
// as it wrote them, and their recording times, in the list's order (the order
// written).
extern std::vector<std::string> autoReplayPaths;
extern std::vector<int32_t> autoReplayTimes;

// The list of the automatic replays the game wrote, a small text file of its
// own beside them (a dot name: the folder's walks and the replay panel leave
// it out).  It is read in a pass of the replay folder's kind, no larger than
// kAutoReplayListBytes, and written atomically; it names at most
// kAutoReplayListMost replays (the oldest are left out of it, and stay on
// disk).  A list that is damaged, too large or no regular file is logged and
// read as empty: the replays it named stay on disk.
extern const char kAutoReplayList[];
constexpr uint32_t kAutoReplayListBytes = 64 * 1024;
constexpr size_t kAutoReplayListMost = 100;
// A file as the game wrote it: its size (-1: none was written) and its
// modification time.
struct AutoReplayStamp {
    int64_t size = -1;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    bool operator==(const AutoReplayStamp&) const = default;
};
// One automatic replay of the list: its name below "replay/" without
// ".zyrrep" ("auto20240501_103000", "_2" ... after it), its recording time,
// its file and its picture's.
struct AutoReplayMade {
    std::string stem;
    int32_t recordedAt = 0;
    AutoReplayStamp replay;
    AutoReplayStamp picture;
};
// The list as it is on disk (empty when there is none, logged when it is
// refused); writes it (false, logged, when it cannot be written).
std::vector<AutoReplayMade> readAutoReplayList();
bool writeAutoReplayList(const std::vector<AutoReplayMade>& list);
// The file at `path` as it is now (lstat: a link is no file of the game's):
// its stamp, size -1 when it is no regular file.
AutoReplayStamp stampOf(const std::string& path);

// The file helpers of the replay folder, shared with the replay panel.
// Ends with ".zyrrep".
bool isReplayFileName(const std::string& path);
// The picture beside a replay: its last 7 characters (".zyrrep") replaced by ".png".
std::string replayPictureOf(const std::string& replayPath);
// True when something of that name exists (a link too, wherever it leads).
bool replayPathTaken(const std::string& path);
// Deletes a file of the replay folder: 0 when it is gone (a missing one is no
// error), else why not (an errno, logged; EXDEV, nothing deleted, when its
// folder leads out of the data folder).
int removeReplayFile(const std::string& path);

// Reads a replay file as the game does (CReplayInfo::loadFromFile, its
// result; `took` as there), and when the file's size disagreed with its
// record asks the player on the status bar to send the log, which names the
// fault.
int32_t loadReplayFile(CReplayInfo& replay, const std::string& path, const CReplayInfo::DocumentTaken& took = {});

// Makes the folder "replay" (owner all, group and others search) when missing.
void makeReplayFolder();
// List position a before b: a was recorded later (newest first).
bool compareReplayTime(int32_t a, int32_t b);
// Empties the work lists and fills them from the game's list: the replays
// still as the game wrote them.  No replay file is read; those gone or
// changed are left out of the list from now on (and never deleted).
void scanAutoReplays();
// Forgets what the last scan found (a new data folder, a test).
void forgetAutoReplaysSeen();
// Deletes the automatic replays of the work lists (and the thumbnails the
// game wrote beside them) after the nine newest recorded up to `now` (seconds
// since the epoch); one recorded later than `now` is neither counted nor
// deleted.  The game's list then names those left.
void pruneAutoReplays(int64_t now);
// The list as the last scan and prune left it, with a replay the game has
// just written (`stem` as autoReplayStem gave it) and its picture, as they
// are on disk now, added last; written to disk.
void recordAutoReplay(const std::string& stem, int32_t recordedAt);
// "replay/auto%Y%m%d_%H%M%S" for that time (local), made unique with "_2",
// "_3" ... when a replay of that name exists already.
std::string autoReplayStem(int64_t when);
