// The two archives that the console tools make from folders of loose files,
// also written by the demo-data builder: the script archive
// "resource/velt.zts" of every file under "mirel/velt", and the list archive
// "resource/lists.z" of every file under "list".  Each entry is named by its
// path (mirel/velt/a/b.velt); the entries follow the byte order of the paths,
// so one folder always gives the same bytes.  Both are compressed and
// scrambled, and written through a temporary file: a failure leaves the old
// archive.
#pragma once

#include <string>

class CFileCompress;

// The archive being filled while one of the two tools runs; null otherwise.
extern CFileCompress* ToolArchive;

// Folder-walk step of the two tools: adds the file to ToolArchive under its
// path.  False (logged) when it cannot be read.
bool addToToolArchive(const std::string& path);

// Makes a folder the tools write into (permission bits 0711, less the umask)
// when it is missing.  False (logged) when it is not there afterwards.
bool makeToolFolder(const char* path);

// Writes "resource/velt.zts" (making "resource" when missing) and logs
// "resource/velt.zts created.".  False, writing nothing, when "mirel/velt"
// holds no file or a file cannot be read.
bool buildScriptArchive();
// Writes "resource/lists.z" the same way from "list" and prints
// "resource/lists.z created.".
bool buildListsArchive();
