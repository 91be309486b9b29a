// The console tools that move save-game records between the game's archives
// and loose files a developer can edit: a save slot's R, S and D files
// (tools 5 and 6), and the new game with the talk and event files (tools 7
// and 8).  Loose R, S, Ranger and allsin files are unscrambled; the archives
// hold them scrambled.  Only the fixed names below are ever written.
//
// A file that cannot be read raises ZYR_Exception 4, one that cannot be
// written 5 (both end the tools); every other fault is logged and writes
// nothing.
#pragma once

#include <cstdint>

// Largest loose record file tools 6 and 8 take.
inline constexpr uint32_t kLooseRecordLimit = 20971520;

// Tool 5: slot 1..11 ("save/mirel_save%d.zx") to "save/R%d.grp",
// "save/S%d.grp" and "save/D%d.grp".  False when the archive is missing or
// damaged or lacks one of the three entries.
bool extractSaveRecords(int slot);
// Tool 6: the three loose files into the slot's archive, keeping its other
// entries.  False when the archive is missing or cannot be loaded, or a loose
// file is larger than kLooseRecordLimit.
bool storeSaveRecords(int slot);
// Tool 7: "resource/mirel_save0.zx" and "resource/td.zx" to loose files,
// and "resource/Ranger.idx" to "save/Ranger.idx".
bool extractNewGameRecords();
// Tool 8: the loose files back into the two archives, and "save/Ranger.idx"
// to "resource/Ranger.idx" when it can be read.
bool packNewGameRecords();

// Undoes or applies the file scrambler on a whole file (disk first, then the
// pack set), written back to disk.  A file that cannot be read logs
// "File %s open error!".
void unscrambleFileInPlace(const char* path);
void scrambleFileInPlace(const char* path);
// True when "resource/talk.grp" (disk or pack) begins with "U:".
bool isTalkFileMarked();
