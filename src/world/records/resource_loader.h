// The start-up load of the game's static data into `gameData`, and its release
// at shutdown.
//
// Files (relative to the data folder), in load order:
//   the 200 sound effects;
//   "resource/td.zx" (compressed archive): talk.grp/talk.idx, the talk texts
//     (Big5, every byte inverted; decoded to GBK), Kdef.grp/Kdef.idx, the
//     event scripts;
//   index/data pairs on disk: mmap.idx/mmap.grp, sdx/smp, wdx/wmp,
//     Eft.idx/Eft.grp (pictures; an entry shorter than a picture header is an
//     absent picture), warfld.idx/warfld.grp (battle-field maps);
//   "resource/Mmap.col" (palette), the five world-map layers Earth.002,
//     Surface.002, Building.002, Buildx.002, Buildy.002;
//   "resource/War.sta" (battle records, disk or pack);
//   "resource/lists.z" (compressed archive of the list files; without it the
//     program cannot run), "resource/neweft.idx" and "resource/neweft.bin";
//   "resource/Ranger.idx" (the item count of the new-game data; the section
//     index must be whole, as a load of the new game needs it).
#pragma once

#include <cstdint>

struct IdxGrpPair;

// Bytes of a run-length picture's header; a shorter picture entry is absent.
constexpr uint32_t kPictureHeaderSize = 8;

// Loads every start-up file in the order above.  A missing or damaged file
// throws the ZYR_Exception of its reader (code 4, naming the file).  Without
// "resource/lists.z" it shows "游戏关键数据缺失" titled "错误" and ends the
// process at once with a failure status.  Returns 0.
int32_t loadResourceFiles();

// Frees the texts, event scripts, picture sets, battle-field maps, the battle
// table and the record tables, sets the five record counts to 0 and frees the
// sound effects.
void releaseGameData();

// Inverts and decodes one talk-text entry in place: Big5 with every byte
// inverted becomes NUL-terminated simplified GBK within the entry's size (an
// empty entry stays empty; what does not convert is cut off).
void decodeTalkText(uint8_t* entry, uint32_t size);
// Decodes every entry of the talk texts as decodeTalkText does, converting
// many texts per call.
void decodeTalkTexts(IdxGrpPair& texts);
