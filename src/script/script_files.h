// Where script texts come from: a loose file in the data folder, the pack set,
// or the compressed script archive "resource/velt.zts".
#pragma once

#include <functional>
#include <string>

class CFileCompress;

// The packed scripts, opened at start-up when "resource/velt.zts" loads; none otherwise.
extern CFileCompress* ScriptArchive;

// Opens "resource/velt.zts" as ScriptArchive when the file exists and loads
// (a damaged one is logged by its reader); otherwise there is none.  Any
// archive opened before is closed first.
void openScriptArchive();
// Closes ScriptArchive; nothing when none is open.
void closeScriptArchive();

// Reads a script file (disk, then the pack set, then the script archive).
bool readScriptSource(const std::string& path, std::string& bytes);
// True when a loose or packed file of that path exists (the answer of the
// file services, cached there) or the script archive has an entry of that name.
bool scriptFileExists(const std::string& path);
// Calls `visit` for every file below `folder`, sub-folders included.
void walkScriptFolder(const std::string& folder, const std::function<void(const std::string&)>& visit);
// Calls `visit` for every entry name of the script archive, in entry order.
void forEachArchivedScript(const std::function<void(const std::string&)>& visit);
