// The automatic replays: after every live battle its record is saved as
// "replay/auto<time>.zyrrep" with a thumbnail "replay/auto<time>.png" of the
// screen as the battle began.  Of the automatic replays already there only the
// nine newest by their recording time stay; a file named like one whose
// header does not load, or recorded later than now, is never counted and
// never deleted, and replays the player named are never touched.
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

// The work lists of one save: the automatic replays found and their recording
// times, in the order found.
extern std::vector<std::string> autoReplayPaths;
extern std::vector<int32_t> autoReplayTimes;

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
// The walk's visit: a path "replay/auto...zyrrep" whose header loads
// (CReplayInfo::loadHeaderFromFile) joins the lists.  What was read of each
// file is remembered by its path, size, modification time and inode: a file
// unchanged since an earlier scan is not read again (a refused one stays
// refused without a word).
void collectAutoReplay(const std::string& path);
// List position a before b: a was recorded later (newest first).
bool compareReplayTime(int32_t a, int32_t b);
// Empties the lists and fills them from the folder "replay" (not below it);
// the files no longer there are forgotten.
void scanAutoReplays();
// Forgets what the scans read (a new data folder, a test).
void forgetAutoReplaysSeen();
// Deletes the automatic replays (and their thumbnails) after the nine newest
// recorded up to `now` (seconds since the epoch); one recorded later than
// `now` is no replay this game wrote, and is neither counted nor deleted.
void pruneAutoReplays(int64_t now);
// "replay/auto%Y%m%d_%H%M%S" for that time (local), made unique with "_2",
// "_3" ... when a replay of that name exists already.
std::string autoReplayStem(int64_t when);
