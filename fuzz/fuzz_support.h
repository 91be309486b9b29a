// What the fuzz targets share: a private working folder that each target
// enters once (its files are the only ones a target writes), a quiet log, a
// reader that cuts an input into parts, and the mark of an input that reached
// the code its target exists to test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A private folder below the temporary folder, made on the first call and
// removed with everything in it at exit.
const std::string& workFolder();

// Enters the private folder as the working folder, and sends standard output
// (the game's log) to /dev/null unless MIREL_FUZZ_VERBOSE is set.  Each call
// does both again, so that a run after an InProcessRun is set up anew.
void enterWorkFolder();

// For a test program that calls a target in its own process: while it lives,
// the target may enter its folder and silence the output; when it ends, the
// working folder and standard output are those it found, so that the rest of
// the test program's results and failure messages are seen.
class InProcessRun {
public:
    InProcessRun();
    ~InProcessRun();
    InProcessRun(const InProcessRun&) = delete;
    InProcessRun& operator=(const InProcessRun&) = delete;

private:
    int folder_ = -1; // the working folder, opened
    int output_ = -1; // a copy of standard output
};

// Writes a whole file (aborts when it cannot: the target could test nothing).
void writeFile(const std::string& path, const void* bytes, size_t size);
inline void writeFile(const std::string& path, const std::string& bytes)
{
    writeFile(path, bytes.data(), bytes.size());
}

// Reads a whole file; false when it cannot be opened.  The target's own look
// at a file (what the game wrote), which the gate of the player's files
// passes by.
bool readFile(const std::string& path, std::string& bytes);

// The lines of a text, split at '\n' (a text without one is one line).
std::vector<std::string> lines(const std::string& text);

// Where a target's seeds must go.  A target whose inputs pass a reader or a
// check before the code it exists to test names that code once, in its
// set-up (watchReach), and marks each input that gets there (reached).  The
// test command's short run (tests/fuzz/fuzz_mutate_main.cpp) then holds every
// seed to it: a seed whose file name begins with "refused" stands for a
// refusal and must be turned away before that code, every other seed must get
// there, or the run fails naming the seed.  A seed turned away by a check that
// grew, or by a small game that lacks what it needs, would otherwise test
// nothing of that code without a word.  libFuzzer's runs read neither.
void watchReach(const char* what);
void reached();
// For the run: the code the target watches ("" when none), and whether the
// input run last reached it (the mark is cleared).
const std::string& watchedCode();
bool takeReached();

// Holds one input's work to `milliseconds` of this thread's processor time:
// past it the input is slow, and the run ends there ("fuzz: an input ran past
// its limit of N ms of processor time", then abort(), which both runners keep
// the input for).  The targets of the readers of the player's files make one
// at their kind's time budget (playerFileBudgetMs of
// files/player_file_gate.h) after their one-time set-up, so that an input the
// reader takes longer over than the game may fails them.
class InputTimeLimit {
public:
    explicit InputTimeLimit(uint32_t milliseconds);
    ~InputTimeLimit();
    InputTimeLimit(const InputTimeLimit&) = delete;
    InputTimeLimit& operator=(const InputTimeLimit&) = delete;
};

// Cuts an input into parts from the front.  A part that asks for more than
// is left gets what is left.
class InputParts {
public:
    InputParts(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // One byte, 0 when none is left.
    uint8_t byte();
    // A 16-bit little-endian number, 0 when fewer than two bytes are left.
    uint16_t le16();
    // A 32-bit little-endian number, from two 16-bit halves as le16 reads them.
    uint32_t le32();
    // A 16-bit little-endian length and that many bytes.
    std::string part();
    // A 32-bit little-endian length and that many bytes.
    std::string longPart();
    // Everything that is left.
    std::string rest();

    size_t remaining() const { return size_; }
    const uint8_t* here() const { return data_; }

private:
    // `length` bytes, or what is left.
    std::string take(size_t length);

    const uint8_t* data_;
    size_t size_;
};

} // namespace fuzz
