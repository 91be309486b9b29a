// Saving the game into a slot and loading a slot (or the new game) back.
//
// Slots 1 to 10 are the player's, 11 the automatic save made before the lead
// enters a scene, 0 the new game.  A slot is "save/mirel_save<n>.zx", a
// compressed archive of four entries (record set, scene events, scene layers,
// story state; see files/save_format.h), with the thumbnail "save/save<n>.png";
// "save/profile" holds what every playthrough collected; the new game is
// "resource/mirel_save0.zx".  Every file is written through a temporary file
// renamed into place, so a failed or interrupted save keeps the old one.
//
// Loading decodes the whole slot into temporaries first and checks it; only a
// slot without fault is copied into `gameData`, so a damaged, truncated or
// foreign save is refused with a message and changes nothing.
#pragma once

#include "files/save_format.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphInterface;

constexpr int32_t kAutoSaveSlot = 11;
extern const char kGlobalProfilePath[];    // "save/profile"

// Why a place cannot be loaded (and so is not saved), or "" when it can: the
// lead's world-map cell (state words 2, 3) inside the map, the scene cell
// (4, 5) inside a scene, and in a scene (word 1) the current scene (word 10)
// one of the `sceneCount` scenes.
std::string placeFault(const int16_t* words, uint32_t sceneCount);

// The sections of the data folder's own index, the file "resource/Ranger.idx",
// each table cut to kRecordRowLimit: what bounds the tables of a slot and of
// the profiles.  Without a readable file (the new game may carry its index as
// an entry) every table's bound is kRecordRowLimit.
RecordSections dataFolderSections();

// Removes the temporary files a killed or crashed save left in the folder
// "save" (regular files named "<file>.tmp-XXXXXX"), one log line each.  Run
// at start-up, before anything is saved.
void removeStaleSaveTemporaries();

// Creates the folder "save" (rwx for the owner, x for the others) when missing.
void makeSaveFolder();

// Saves with the thumbnail and, except in slot 11, a slot picture at the
// bottom left; a save whose compression failed is retried once uncompressed
// (that save only: the next one is compressed again), and a file that cannot
// be written is not retried.  1 for a slot outside 1..11 (nothing happens),
// else 0; the player is told once: the cause of a failure
// (saveFailedMessage), or that the save went uncompressed.  A place a load
// would refuse, or records naming an item, art or role past the tables or
// strike frames no action set can hold, are not saved (no retry) and the
// player is told.
int32_t saveGame(int32_t slot);
// What the player is told when a save fails: why the file could not be
// written (`writeError`, an errno value, see CFileCompress::saveArchive), or
// "进度保存失败，请重试。" when 0.
std::string saveFailedMessage(int writeError);
// The numbers of the slot pictures that may show: 0 always; 1 to 7 when the
// roles 76, 56, 229, 332, 223, 225, 226 are among the party's members; 8 when
// 76, 56, 229 and 332 all are, 9 when 223, 225 and 226 all are.
std::vector<int> slotPictureCandidates();
// Writes the slot archive and the profile: 0, or 1 when the archive cannot be
// written or the place or the records are ones a load would refuse
// (placeFault, or a record naming an item, art or role past the tables or
// strike frames no action set can hold; logged, nothing written).
// ZYR_Exception 1 for a slot outside 1..11.  This form compresses as the
// setting says and tells the player of a file it cannot write.
int32_t writeSaveSlot(int32_t slot);
// The same, compressed or not, telling nobody: `writeError` (when given)
// receives why the slot's file could not be written, 0 for any other failure.
int32_t writeSaveSlot(int32_t slot, bool compressSlot, int* writeError);

// Loads slot 0 (the new game, which takes `playthrough` and `difficulty`) or a
// saved slot 1..11.  0 when loaded; 1 when the slot was refused (the player was
// told why, the game is unchanged).  ZYR_Exception 1 for a slot outside 0..11;
// a fault in the new-game data is ZYR_Exception 4 naming the file or entry.
int32_t loadGame(int32_t slot, int32_t playthrough, int32_t difficulty);
// Loads a slot and goes back to where it was saved: -1 when the load failed,
// else 0.  An event that was running when the game was saved runs on from
// its offset, with the title menu hidden meanwhile.  The two steps below.
int32_t loadGameAndResume(int32_t slot);
// Loads a slot and enters the place it was saved in (its scene, else the
// world map): -1 when the load failed, else 0.
int32_t loadGameAndEnterPlace(int32_t slot);
// Runs on the event that was running when the loaded slot `slot` was saved
// (its save point's event and offset), with the title menu hidden meanwhile;
// nothing when it was saved outside an event.  The event and offset are
// cleared either way.
void resumeSavedEvent(int32_t slot);


// Fills S所有轻功 and S所有内功 from the manuals of the item table.
void rebuildManualArtCollections();
