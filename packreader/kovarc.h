/*
 * kovarc: reads the game's packed files by name, for programs outside the
 * game.  A C interface for C99 and C++ callers; the library is libkovarc.so
 * on Linux and kovarc.dll on Windows, with these three functions exported
 * under their plain names.
 *
 * Calling order: OpenPackFile at the start (a second call adds the packs of
 * its list), GetMPtr as often as needed, DestroyPack at the end (after it,
 * OpenPackFile may start again).  One thread at a time: the state is global.
 *
 * The list file names one pack per line.  Lines end at LF; a CR right before
 * the LF is dropped; nothing else is trimmed, so spaces belong to the path;
 * empty lines are skipped; a line longer than 254 bytes ends the reading (it
 * and every later line are ignored).  A pack is used only when its path ends
 * in ".pak" (any case); it is opened by the path as written (on Linux a '\'
 * separates folders).  Packs that cannot be opened or are not packs are left
 * out without a word.  When several packs hold the same name, the last entry
 * of the last listed pack wins.
 *
 * Names are looked up after turning every byte 'A'-'Z' into lower case
 * ('/' stays '/'): write them with '\' between folders, as the game's pack
 * builder stores them.
 */
#ifndef KOVARC_H
#define KOVARC_H

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#if defined(_WIN32)
#define KOVARC_CALL __cdecl
#ifdef KOVARC_BUILD
#define KOVARC_API __declspec(dllexport)
#else
#define KOVARC_API
#endif
#elif defined(__GNUC__)
#define KOVARC_CALL
#define KOVARC_API __attribute__((visibility("default")))
#else
#define KOVARC_CALL
#define KOVARC_API
#endif

/* Opens every pack named in the list file.  Always true: a missing list or a
 * null path opens nothing. */
KOVARC_API bool KOVARC_CALL OpenPackFile(const char* listPath);

/* The bytes of the packed file `name`, or NULL when no open pack holds it or
 * it cannot be read.  On success `*size` (when `size` is not NULL) receives
 * the byte count; on NULL it is left alone.  The bytes belong to the library
 * and stay valid until the next GetMPtr or DestroyPack: copy what you keep,
 * never free it. */
KOVARC_API char* KOVARC_CALL GetMPtr(const char* name, int* size);

/* Closes every pack and frees every buffer.  Calling it again does nothing. */
KOVARC_API void KOVARC_CALL DestroyPack(void);

#ifdef __cplusplus
}
#endif

#endif
