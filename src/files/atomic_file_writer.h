// Writes a file so that a failure never damages the file already there: the
// bytes go to a temporary file in the target folder, every write and the close
// are checked, the data is flushed to the disk, the temporary file is renamed
// over the target and the folder is flushed, so that the new name survives a
// power loss too.
//
// A target that is a symbolic link is never written through, wherever it
// leads: a data folder or a save pack from elsewhere may carry links, and one
// in the place of a file the game writes would have it overwrite another
// slot, a font or a pack.  The link itself is replaced by the new file, a
// line is logged, and the file it led to is left as it is.  The temporary
// file is made with O_EXCL, which no link at its name passes.  (The removals
// and renames of the player's files, a pruned replay or a damaged store set
// aside as ".bad", act on the name the same way: unlink and rename never
// follow a link at the name.)  A relative target whose folder leads out of
// the data folder (a folder on the way is such a link, as a linked "save" or
// "replay") is not written at all: the folder link is not followed, and a
// line is logged; a folder link that stays inside the data folder is
// followed.  An existing target keeps its permissions; a new file gets 0666
// less the process's umask, as any file the program creates.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    // Removes the temporary file unless commit succeeded.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file next to `path`; false when that fails.
    bool open(const std::string& path);
    // Appends bytes; false (and every later call false) when a write fails.
    bool write(const void* data, size_t size);
    // Flushes, closes, renames into place and flushes the folder; false when
    // any step failed.  Before the rename a failure leaves the old file; a
    // failed folder flush comes after it, with the new file already in place.
    bool commit();
    // Why the writing failed: the errno of the first step that failed (EXDEV
    // when the folder leads out of the data folder), 0 while nothing failed.
    int error() const { return error_; }

private:
    void discard();
    void fail(int error);

    std::string target_;
    std::string temporary_;
    FILE* file_ = nullptr;
    bool failed_ = false;
    int error_ = 0;
};

// Writes a whole buffer to `path` through an AtomicFileWriter; `error`, when
// given, receives the writer's error() (0 when written).
bool writeFileAtomically(const std::string& path, const void* data, size_t size, int* error = nullptr);

// Why a file could not be written, in the words of the player's messages,
// with the kind of file (`what`: "存档", "录像") put in: "磁盘空间已满" (a full
// disk or quota), "<what>文件或文件夹只读，不能写入", "<what>文件超出了文件大小的
// 限制", "<what>文件夹指向数据文件夹以外" (EXDEV: a folder the writer does not
// follow), else "不能写入<what>文件（<the system's words>）".  `error` is an errno
// as AtomicFileWriter::error gives it, not 0.
std::string writeFailureCause(int error, const char* what);

// The data folder that links may lead into; empty (at start) for the
// working folder, which is the game's and the console tools' data folder.
void setLinkDataFolder(const std::string& folder);

// True, with a log line, when `folder`, a relative name (absolute ones are
// the caller's choice and never refused), leads out of the data folder once
// the links on its way are followed: such a folder link is not followed, and
// nothing is written, removed or walked through it.  A folder that does not
// exist leads nowhere: false.
bool folderLeadsOutOfDataFolder(const std::string& folder);
// The same for the folder that holds the file `path`.
bool fileFolderLeadsOutOfDataFolder(const std::string& path);

// Removes the temporary files a writer killed or crashed while it wrote left
// in `folder` (regular files named "<file>.tmp-XXXXXX", not below it), one
// log line each: "The temporary file F of an interrupted WHAT is removed.".
// A folder leading out of the data folder is left alone.  At most
// kStaleTemporaryEntries of the folder's entries are read (a folder of a
// million names handed over holds the start no longer than those take); the
// temporaries past them stay, and the log says so.
inline constexpr size_t kStaleTemporaryEntries = 16384;
void removeStaleTemporaries(const std::string& folder, const char* what);

// The file a path leads to: the path itself, or, when it is a symbolic link,
// where the chain of links ends (a link relative to the folder that holds it).
// A link chain longer than 40 ends at the last link reached.
std::string followLinks(const std::string& path);
