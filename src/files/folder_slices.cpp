/*
 * Walks a folder tree with an explicit stack of open directories, so that the walk can pause
 * between calls of step and go on at the same entry. step reads from the top of the stack, enter
 * pushes a subfolder there, and a folder read to its end is popped. Construction opens nothing;
 * the first step does.
 */
#include "files/folder_slices.h"

#include "files/player_file_gate.h"

#include <sys/stat.h>

FolderSliceWalk::FolderSliceWalk(const std::string& folder, bool recursive) : folder_(folder), recursive_(recursive)
{
}

FolderSliceWalk::~FolderSliceWalk()
{
    for (const OpenFolder& open : open_)
        closedir(open.dir);
}

void FolderSliceWalk::enter(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    struct stat self;
    // Device and inode identify the folder whatever path led to it.
    if (fstat(dirfd(dir), &self) != 0 || !entered_.insert({self.st_dev, self.st_ino}).second) {
        closedir(dir);
        return;
    }
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    open_.push_back({dir, std::move(prefix)});
}

bool FolderSliceWalk::step(size_t entries, const std::function<void(std::string&& path)>& visit)
{
    if (!started_) {
        started_ = true;
        checkPlayerFileRead(folder_.c_str(), "walked");
        enter(folder_);
    }
    // Finding a folder's end uses up a read too: for a folder holding only "a", three reads give
    // ".", ".." and "a", and a fourth closes it.
    for (size_t read = 0; read < entries && !open_.empty(); ++read) {
        OpenFolder& current = open_.back();
        const struct dirent* entry = readdir(current.dir);
        if (!entry) {
            closedir(current.dir);
            open_.pop_back();
            continue;
        }
        if (entry->d_name[0] == '.')
            continue;
        std::string path = current.prefix + entry->d_name;
        // The kind the folder gives, asked of the file only when it gives none.
        unsigned char kind = entry->d_type;
        if (kind == DT_UNKNOWN) {
            struct stat info;
            if (lstat(path.c_str(), &info) != 0)
                continue; // gone meanwhile
            // DT_LNK stands for whatever is left, since neither branch below takes it.
            kind = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
        }
        if (kind == DT_DIR) {
            if (recursive_)
                enter(path); // `current` may move: it is not used after
        } else if (kind == DT_REG) {
            visit(std::move(path));
        }
    }
    return done();
}
