// Records the calls to fsync, rename and umask made while a recorder is alive
// (this test program defines those functions in front of the C library's and
// passes every call on), so that a test can see what a writer asked of the
// system and in which order.
#pragma once

#include <string>
#include <vector>

struct RecordedCall {
    std::string name; // "fsync", "rename" or "umask"
    std::string path; // fsync: the file or folder flushed; rename: the new name
    bool folder = false;
};

class CallRecorder {
public:
    CallRecorder();
    ~CallRecorder();
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    std::vector<RecordedCall> calls;
};
