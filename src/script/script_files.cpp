#include "script/script_files.h"

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

CFileCompress* ScriptArchive = nullptr;

bool readScriptSource(const std::string& path, std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    fclose(file);
    return true;
}

bool scriptFileExists(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}

void walkScriptFolder(const std::string& folder, const std::function<void(const std::string&)>& visit)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string path = base + entry->d_name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            walkScriptFolder(path, visit);
        else
            visit(path);
    }
    closedir(dir);
}

void forEachArchivedScript(const std::function<void(const std::string&)>&) {}
