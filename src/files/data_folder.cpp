#include "files/data_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

std::string resolvedPath(const std::string& path)
{
    if (path.empty())
        return {};
    std::string whole = realPath(path);
    if (!whole.empty() || errno != ENOENT)
        return whole;
    // Not there (yet): its folder must be, and the name must be a plain one,
    // not a link that leads nowhere (where to is for the caller to follow).
    struct stat info;
    if (lstat(path.c_str(), &info) == 0)
        return {};
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string resolvedFolder = realPath(folder);
    if (resolvedFolder.empty())
        return {};
    return resolvedFolder == "/" ? "/" + name : resolvedFolder + "/" + name;
}

bool leadsInsideFolder(const std::string& path, const std::string& folder)
{
    const std::string root = realPath(folder.empty() ? "." : folder);
    const std::string target = resolvedPath(path);
    if (root.empty() || target.empty())
        return false;
    const std::string prefix = root == "/" ? root : root + "/";
    return target.size() > prefix.size() && target.compare(0, prefix.size(), prefix) == 0;
}
