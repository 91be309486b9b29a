/*
 * A C99 program that uses the pack reader as a modder's tool would: only the
 * public header, linked against the library, and the three names looked up
 * at run time as a foreign-function caller does.
 *
 * kovarc_c_client LIST NAME EXPECTED LIBRARY: opens the packs of LIST, checks
 * that NAME holds the bytes EXPECTED, that a miss leaves the size alone, and
 * that dlsym finds the three functions of LIBRARY.  Exit status 0 when every
 * check holds; each failed check prints a line.
 */
#define _POSIX_C_SOURCE 200809L

#include "kovarc.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int holds, const char* what)
{
    if (!holds) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

int main(int argc, char** argv)
{
    const char* listPath;
    const char* name;
    const char* expected;
    const char* libraryPath;
    char* bytes;
    int size = -1;
    void* library;
    bool (*openPacks)(const char*);
    char* (*readEntry)(const char*, int*);
    void (*destroy)(void);

    if (argc != 5) {
        printf("usage: kovarc_c_client LIST NAME EXPECTED LIBRARY\n");
        return 2;
    }
    listPath = argv[1];
    name = argv[2];
    expected = argv[3];
    libraryPath = argv[4];

    check(sizeof(bool) == 1, "bool is one byte");
    check(GetMPtr(name, &size) == NULL, "nothing before OpenPackFile");
    check(OpenPackFile(listPath), "OpenPackFile returns true");
    bytes = GetMPtr(name, &size);
    check(bytes != NULL, "the entry is found");
    check(bytes != NULL && size == (int)strlen(expected) && memcmp(bytes, expected, (size_t)size) == 0,
          "the entry holds the expected bytes");
    size = 12345;
    check(GetMPtr("no such entry", &size) == NULL && size == 12345, "a miss leaves the size");
    DestroyPack();
    DestroyPack();
    check(GetMPtr(name, &size) == NULL, "nothing after DestroyPack");

    library = dlopen(libraryPath, RTLD_NOW);
    check(library != NULL, "dlopen finds the library");
    if (library) {
        *(void**)&openPacks = dlsym(library, "OpenPackFile");
        *(void**)&readEntry = dlsym(library, "GetMPtr");
        *(void**)&destroy = dlsym(library, "DestroyPack");
        check(openPacks == OpenPackFile, "dlsym finds OpenPackFile");
        check(readEntry == GetMPtr, "dlsym finds GetMPtr");
        check(destroy == DestroyPack, "dlsym finds DestroyPack");
        if (openPacks && readEntry && destroy) {
            size = -1;
            check(openPacks(listPath), "OpenPackFile through dlsym");
            bytes = readEntry(name, &size);
            check(bytes != NULL && size == (int)strlen(expected), "GetMPtr through dlsym");
            destroy();
        }
        dlclose(library);
    }
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
