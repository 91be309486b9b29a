// Whole-file reading and existence tests over the data folder and the pack set.
//
// Every data file may lie loose in the data folder or inside one of the packs
// of `PackSet`; a loose file always wins.  Paths are GBK byte strings relative
// to the working folder, passed to the file system as they are.
#pragma once

#include "files/regular_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reads a whole file: from disk first, then from the pack set.  On success
// returns 0 and a new buffer of length + 1 bytes whose last byte is 0, owned by
// the caller (free it with deleteBuffer); `length`, when given, receives the
// length.  Returns 1 with a null buffer and length 0 when the file is in
// neither place, is a folder, cannot be read whole or is 2 GiB or larger.
// Nothing on disk is waited on: a FIFO, a device or a socket is no file
// there (logged), and the pack set is asked instead.
int32_t readWholeFile(const char* path, char*& buffer, int32_t* length = nullptr);
// The same for a large file the caller transforms as it comes: `readSoFar`
// is called with the buffer and the number of bytes read into it so far, each
// time a piece has arrived (still in the cache), the last time with the whole
// length.  A file from the pack set arrives as one piece.
using ReadProgress = std::function<void(char* buffer, size_t readSoFar)>;
int32_t readWholeFile(const char* path, char*& buffer, int32_t* length, const ReadProgress& readSoFar);
// The same for a file that may hold at most `limit` bytes: a larger one is
// refused by its size on disk or in the pack's index, before anything is set
// aside for it, with a log line; that gives 2.
inline constexpr int32_t kFileTooLarge = 2;
int32_t readWholeFileWithin(const char* path, uint32_t limit, char*& buffer, int32_t* length = nullptr);

// Has the system map the pages of a new buffer that is about to be written
// whole, in one request instead of one fault per page as the writing reaches
// them (the faults cost much on some machines, virtual ones in particular).
// Buffers under 256 KiB, and systems without the request, are left alone.
void prefaultBuffer(void* buffer, size_t length);

// How a path is opened for reading: a player's file (isPlayerFilePath)
// never through a link, so that a link handed beside a player's files reads
// nothing it points to.
LastLink lastLinkRuleOf(const char* path);

// Size in bytes of a file on disk or in the pack set, -1 when absent (a
// player's file that is a link is not followed: -1 unless the packs hold it).
int32_t getFileSize(const char* path);

// True when readWholeFile would read it: a regular file opens on disk or the
// pack set holds it (a folder on disk is no file).  Results are
// cached per path, except for paths under "save/" and "replay/", which change
// while the game runs.
bool fileExists(const char* path);

// The same, asked of the disk and the packs now, without the cache.
bool fileExistsNow(const char* path);

// Forgets every cached result of fileExists.
void clearFileExistsCache();

// Removes leading and trailing bytes of the set " \t\n\r#".
std::string trimText(const std::string& text);

// Reads every number of a text such as "1,2,-3"; any byte other than a digit
// or '-' ends a number.  A second '-' in one number logs a failure line and
// resets the value.
std::vector<int32_t> parseNumberList(const std::string& text);
