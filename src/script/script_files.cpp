/*
 * Finds script texts in up to three places and hides from callers which one supplied them.
 * readScriptSource asks the disk first, then the pack set, then the archive held in ScriptArchive.
 * That pointer is owned here: openScriptArchive fills it, closeScriptArchive frees it, and null
 * means the other functions skip the archive.
 */
#include "script/script_files.h"

#include "files/compressed_file.h"
#include "files/pak_archive.h"
#include "files/file_services.h"
#include "files/folder_walk.h"
#include "files/regular_file.h"

#include <cstdio>

CFileCompress* ScriptArchive = nullptr;

namespace {

// A loose regular file, read whole.
bool readLooseFile(const std::string& path, std::string& bytes)
{
    FILE* file = openRegularFileStream(path.c_str());
    if (!file)
        return false;
    bytes.clear();
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells them
    // apart. On an error, bytes may already hold part of the file.
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed;
}

} // namespace

void openScriptArchive()
{
    closeScriptArchive();
    if (!fileExists("resource/velt.zts"))
        return;
    ScriptArchive = new CFileCompress();
    // A failed load drops the object again, so a non-null ScriptArchive has always loaded.
    if (ScriptArchive->loadArchive("resource/velt.zts") < 0)
        closeScriptArchive();
}

void closeScriptArchive()
{
    delete ScriptArchive;
    ScriptArchive = nullptr;
}

// A loose file overrides a packed one of the same path. Once the pack set contains the path its
// answer is final: a failed read there returns false without trying the archive.
bool readScriptSource(const std::string& path, std::string& bytes)
{
    if (readLooseFile(path, bytes))
        return true;
    if (PackSet && PackSet->contains(path.c_str())) {
        const char* data = nullptr;
        uint32_t size = 0;
        if (PackSet->readFile(path.c_str(), data, size) != 0)
            return false;
        bytes.assign(data, size);
        return true;
    }
    if (ScriptArchive && ScriptArchive->contains(path)) {
        const char* data = nullptr;
        uint32_t size = 0;
        if (ScriptArchive->findEntry(path, data, size) != 0)
            return false;
        bytes.assign(data, size);
        return true;
    }
    return false;
}

bool scriptFileExists(const std::string& path)
{
    return fileExists(path.c_str()) || (ScriptArchive && ScriptArchive->contains(path));
}

void walkScriptFolder(const std::string& folder, const std::function<void(const std::string&)>& visit)
{
    walkDirectory(folder, visit, true);
}

void forEachArchivedScript(const std::function<void(const std::string&)>& visit)
{
    if (!ScriptArchive)
        return;
    for (int32_t i = 0; i < ScriptArchive->count(); ++i)
        visit(ScriptArchive->entryName(i));
}
