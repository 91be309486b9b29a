// Writes a file so that a failure never damages the file already there: the
// bytes go to a temporary file in the target folder, every write and the close
// are checked, the data is flushed to the disk, and only then is the temporary
// file renamed over the target.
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
    // Flushes, closes and renames into place; false when any step failed.
    bool commit();

private:
    void discard();

    std::string target_;
    std::string temporary_;
    FILE* file_ = nullptr;
    bool failed_ = false;
};

// Writes a whole buffer to `path` through an AtomicFileWriter.
bool writeFileAtomically(const std::string& path, const void* data, size_t size);
