// A walk over the files of a folder a slice at a time, for a folder that may
// hold more names than one pass of a loop should read (a folder of a million
// files handed over): each step reads at most a given number of the folder's
// entries and returns, and the next step goes on where it stopped.  It
// visits what walkDirectory visits with `followLinks` false: every regular
// file of the folder and, when `recursive`, of the folders below it; names
// beginning with '.' are left out, no symbolic link is followed, a FIFO, a
// socket or a device is no file.  No order is promised.  A folder is opened
// when the walk comes to it (one that cannot be opened walks nothing) and
// closed when its entries are read or the walk is deleted.
#pragma once

#include <cstddef>
#include <dirent.h>
#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class FolderSliceWalk {
public:
    FolderSliceWalk(const std::string& folder, bool recursive);
    ~FolderSliceWalk();
    FolderSliceWalk(const FolderSliceWalk&) = delete;
    FolderSliceWalk& operator=(const FolderSliceWalk&) = delete;

    // Reads at most `entries` entries (each counts, those left out too),
    // calling `visit` with the path of each regular file ("FOLDER/NAME",
    // "FOLDER/SUB/NAME"); true once the walk is over.
    bool step(size_t entries, const std::function<void(std::string&& path)>& visit);
    bool done() const { return started_ && open_.empty(); }

private:
    struct OpenFolder {
        DIR* dir;
        std::string prefix;
    };
    // Opens a folder to read next (not one read already: a folder mounted
    // twice is walked once).
    void enter(const std::string& folder);

    std::string folder_;
    bool recursive_;
    bool started_ = false;
    // The folders being read, the innermost last.
    std::vector<OpenFolder> open_;
    std::set<std::pair<dev_t, ino_t>> entered_;
};
