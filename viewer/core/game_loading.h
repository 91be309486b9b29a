// Finding the game in a folder and loading its data into `gameTables`.
//
// Two layouts of game files are read (paths below the game folder):
//
//   what                current layout (3)                previous layout (2)
//   marker              resource/mirel_save0.zx           save/ranger.grp
//   section index       resource/Ranger.idx               save/Ranger.idx
//   list files          through GameLib::LoadListFromZ    list/<name>, loose
//   save slot 0         resource/mirel_save0.zx (GameLib) save/ranger.grp
//   save slot N, 1-11   save/mirel_save<N>.zx (GameLib)   save/R<N>.grp
//   talk texts          resource/talk.idx, resource/talk.grp (both layouts)
//
// Every failure is reported through ShowMsg and changes no table: a load
// commits only when everything it reads is whole and consistent.
#pragma once

#include <cstdint>
#include <string>

// Sets GameFolder (the folder given, else the working folder), makes it the
// folder that links of the files written may lead into, decides
// LayoutMode (the current layout wins when both markers exist), opens
// "dorv.ini" there and reads Setup/Language (default 1).
void DetectGameVersion(const std::string& folderGiven);
// The settings part of DetectGameVersion.
void ReadSetup();

enum class GameDataResult {
    Loaded,    // lists read, tables sized: the data menu is enabled
    Missing,   // no game data in the folder
    Damaged,   // a list or the section index could not be read
    NoLibrary, // the game's library cannot be loaded: the program ends
};

// Loads the list files and sizes the record tables (zero-filled) for the
// layout found; the previous layout goes to LoadGameDataOld.
GameDataResult LoadGameData();
GameDataResult LoadGameDataOld();

// Copies the role, item, art, shop and party sections of save slot 0 to 11
// into the tables (the previous layout goes to LoadSaveOld).  True when the
// tables now hold the slot.
bool LoadSave(int32_t slot);
bool LoadSaveOld(int32_t slot);

// 1 when a previous-layout save is stored scrambled, 0 when not, -1 when it
// cannot be opened.  The file is opened for reading only.
int32_t IsScrambledSave(const std::string& path);
// Undoes the previous version's save scrambler on a whole file, mode 4 (16-bit
// words; other modes change nothing).  The file is rewritten through a
// temporary file.  -1 when it cannot be read or written, else 1.
int32_t UnscrambleFile(const std::string& path, int32_t mode);
// The unscrambler's step on one 16-bit word.
uint16_t UnscrambleWord(uint16_t word);
