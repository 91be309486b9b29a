/*
 * Visits the files of a folder tree by depth-first recursion, with one directory open per level,
 * handing over each path as it is found. walkDirectory gives every walk its own empty set of
 * visited folders, which all levels share; listFilesInByteOrder collects the paths and sorts them.
 * isPathBelowFolder judges the text of a path alone and does not ask the disk.
 */
#include "files/folder_walk.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Closes the folder on every way out, a visit that throws included.
struct FolderCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

void walkFolder(const std::string& folder, const std::function<void(const std::string&)>& visit, bool recursive,
                bool followLinks, std::set<FolderId>& visited)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';

    OpenFolder dir(opendir(folder.c_str()));
    if (!dir)
        return;
    struct stat self;
    // Recorded before its entries are read, so a link back to a folder still being walked finds it
    // in the set and the recursion ends.
    if (fstat(dirfd(dir.get()), &self) != 0 || !visited.insert({self.st_dev, self.st_ino}).second)
        return;
    while (struct dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        std::string path = prefix + entry->d_name;
        struct stat info;
        // lstat describes a link itself, which is neither folder nor regular file and so passes
        // both branches below.
        if ((followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0)
            continue; // a dangling link or an entry gone meanwhile
        if (S_ISDIR(info.st_mode)) {
            if (recursive)
                walkFolder(path, visit, recursive, followLinks, visited);
        } else if (S_ISREG(info.st_mode)) {
            visit(path); // a FIFO, socket or device is no file to read
        }
    }
}

} // namespace

void walkDirectory(const std::string& folder, const std::function<void(const std::string& path)>& visit,
                   bool recursive, bool followLinks)
{
    std::set<FolderId> visited;
    walkFolder(folder, visit, recursive, followLinks, visited);
}

bool isPathBelowFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    // "a/../b" is refused at its second step, while "a..b" is a single step and passes. After a
    // trailing '/' start equals the size, and the empty last step matches nothing.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::string> listFilesInByteOrder(const std::string& folder, bool recursive, bool followLinks)
{
    std::vector<std::string> paths;
    walkDirectory(folder, [&paths](const std::string& path) { paths.push_back(path); }, recursive, followLinks);
    // std::string compares its bytes as unsigned char.
    std::sort(paths.begin(), paths.end());
    return paths;
}
