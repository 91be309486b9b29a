// The developer console tools: a menu read from standard input whose answers
// go to standard output, for the people who make the game's data.  They
// check the scripts, write keyword files for text editors, rename a script
// constant, move save-game records between archives and loose files, and
// build the script, list and pack archives and the two game documents.
// `mirel --tools` runs them in the working folder.
//
// Each tool is also a function of its own (editor_files.h, constant_rename.h,
// record_tools.h, files/tool_archives.h, patch/patch_documents.h and the two
// below); the menu only asks for their input.
#pragma once

#include <cstdio>

// The build text of the banner.
inline constexpr const char* kToolsBuild = "Build20121125";

// The whole session: logs the banner "MIREL tools. Build version ...",
// starts the services the tools use (tools_startup.h), runs the menu and
// undoes the start-up.  0 when the user chose 0 or the input ended; 1 when a
// file error ended the tools (its message shown on the console).
int runDeveloperTools(FILE* input = stdin);

// The menu and its choice loop, without the start-up: 0 when the user
// chooses 0 or the input ends.  A file that cannot be read or written by
// tools 5 to 8 leaves as its ZYR_Exception (4, 5).
int runToolMenu(FILE* input);

// Prints the 15 lines of the menu.
void printToolMenu();

// Tool 1: loads the new game and checks the grammar of every script; prints
// whether a script had an error.  True when none had.
bool checkAllScripts();
// Tool a: "mirel/mirel.pak" from the list "mirel/mirel_pak_list.txt".
bool buildModPack();
