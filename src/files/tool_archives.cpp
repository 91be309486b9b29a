/*
 * Packs a folder of loose files into one archive for the console tools. Both public builders go
 * through buildFolderArchive, which lists the files, fills the shared ToolArchive through
 * addToToolArchive and saves it once the whole list has gone in. ToolArchive is a global that is
 * replaced and deleted during a build, so one build must end before another starts.
 */
#include "files/tool_archives.h"

#include "base/log.h"
#include "files/compressed_file.h"
#include "files/folder_walk.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

CFileCompress* ToolArchive = nullptr;

namespace {

constexpr const char* kResourceFolder = "resource";

// Fills ToolArchive with every file below `folder` and saves it as
// `archivePath`.  Nothing is written when the folder holds no file (an empty
// archive would replace a good one) or a file cannot be read.
bool buildFolderArchive(const char* folder, const char* archivePath)
{
    const std::vector<std::string> paths = listFilesInByteOrder(folder, true);
    if (paths.empty()) {
        logWarning("The folder %s holds no files; %s is not written.\n", folder, archivePath);
        return false;
    }
    // Done before ToolArchive is touched, so this return has nothing to free.
    if (!makeToolFolder(kResourceFolder))
        return false;

    delete ToolArchive;
    ToolArchive = new CFileCompress();
    bool complete = true;
    for (const std::string& path : paths) {
        if (!addToToolArchive(path)) {
            complete = false;
            break;
        }
    }
    // A file that failed to go in skips saveArchive altogether, which keeps the previous archive
    // in place.
    bool saved = complete && ToolArchive->saveArchive(archivePath, true, true) >= 0;
    delete ToolArchive;
    ToolArchive = nullptr;
    if (!complete)
        logError("%s is not written.\n", archivePath);
    return saved;
}

} // namespace

bool addToToolArchive(const std::string& path)
{
    return ToolArchive && ToolArchive->addFile(path.c_str()) >= 0;
}

bool makeToolFolder(const char* path)
{
    // EEXIST is let through because a plain file of that name gives it too; the stat below tells
    // the two apart. mkdir makes one level, so the parent must exist.
    if (mkdir(path, 0711) != 0 && errno != EEXIST) {
        logError("Cannot make the folder %s: %s\n", path, strerror(errno));
        return false;
    }
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) {
        logError("%s is not a folder.\n", path);
        return false;
    }
    return true;
}

bool buildScriptArchive()
{
    if (!buildFolderArchive("mirel/velt", "resource/velt.zts"))
        return false;
    writeLog("resource/velt.zts created.\n");
    return true;
}

bool buildListsArchive()
{
    if (!buildFolderArchive("list", "resource/lists.z"))
        return false;
    writeConsole("resource/lists.z created.\n");
    return true;
}
