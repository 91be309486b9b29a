/*
 * Finds and reads game files whose names may differ in case from the names the code asks for.
 * ResolveGamePath turns a relative path into one on disk, part by part, and GameFileExists and
 * readGameFile both go through it. readWholeFileLimited takes a path as it stands and returns
 * either the whole file or nothing.
 */
#include "game_path.h"

#include "files/player_file_gate.h"
#include "files/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// Only A to Z are folded; other bytes, such as those of UTF-8 names, must match exactly.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link with a missing target still counts as an existing
    // name.
    return lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` that matches `name` without regard to case (the first
// in byte order when several do), or "" when none does.
std::string findNoCase(const std::string& folder, const std::string& name)
{
    // A look through the names of save/ or replay/ is a scan of the
    // player's folder, through its gate.
    const char* listed = folder.empty() ? "." : folder.c_str();
    // Declared outside the if so that the pass lasts until the folder has been read.
    std::optional<PlayerFileRead> pass;
    if (const std::optional<PlayerFileKind> kind = playerFileKindOf(listed, PlayerFileUse::Folder))
        pass.emplace(*kind);
    DIR* dir = opendir(listed);
    if (!dir)
        return {};
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (sameNoCase(candidate, name))
            matches.push_back(candidate);
    }
    closedir(dir);
    if (matches.empty())
        return {};
    // readdir gives no fixed order, so the smallest name is taken to get the same answer every
    // time.
    return *std::min_element(matches.begin(), matches.end());
}

} // namespace

std::string ResolveGamePath(const std::string& folder, const std::string& relative)
{
    std::string path = folder;
    size_t start = 0;
    std::string rest = relative;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string component = rest.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        std::string next = path.empty() ? component : path + "/" + component;
        // An exact name wins over a case variant, and ".." is kept as it is. Without a match the
        // part stays as asked, so "Save\r3.grp" can become "save/R3.grp" or keep its own spelling
        // for an error message.
        if (component != ".." && !exists(next)) {
            const std::string match = findNoCase(path, component);
            if (!match.empty())
                next = path.empty() ? match : path + "/" + match;
        }
        path = next;
    }
    return path;
}

bool GameFileExists(const std::string& folder, const std::string& relative)
{
    struct stat info;
    return stat(ResolveGamePath(folder, relative).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool readWholeFileLimited(const std::string& path, std::string& bytes, uint64_t limit)
{
    bytes.clear();
    struct stat info;
    FILE* file = openRegularFileStream(path.c_str(), &info);
    if (!file)
        return false;
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (uint64_t(info.st_size) > limit) {
        fclose(file);
        return false;
    }
    bytes.resize(size_t(info.st_size));
    const size_t got = bytes.empty() ? 0 : fread(bytes.data(), 1, bytes.size(), file);
    // A short read shows that the file shrank after its size was taken, and a further byte that it
    // grew; both fail.
    const bool whole = got == bytes.size() && fgetc(file) == EOF;
    fclose(file);
    if (!whole)
        bytes.clear();
    return whole;
}

bool readGameFile(const std::string& folder, const std::string& relative, std::string& bytes, uint64_t limit)
{
    return readWholeFileLimited(ResolveGamePath(folder, relative), bytes, limit);
}
