// What the fuzz targets share: a private working folder that each target
// enters once (its files are the only ones a target writes), a quiet log, and
// a reader that cuts an input into parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A private folder below the temporary folder, made on the first call and
// removed with everything in it at exit.
const std::string& workFolder();

// Enters the private folder as the working folder.  Calls after the first do
// nothing.  Standard output (the game's log) goes to /dev/null unless
// MIREL_FUZZ_VERBOSE is set.
void enterWorkFolder();

// Writes a whole file (aborts when it cannot: the target could test nothing).
void writeFile(const std::string& path, const void* bytes, size_t size);
inline void writeFile(const std::string& path, const std::string& bytes)
{
    writeFile(path, bytes.data(), bytes.size());
}

// Reads a whole file; false when it cannot be opened.
bool readFile(const std::string& path, std::string& bytes);

// The lines of a text, split at '\n' (a text without one is one line).
std::vector<std::string> lines(const std::string& text);

// Cuts an input into parts from the front.  A part that asks for more than
// is left gets what is left.
class InputParts {
public:
    InputParts(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // One byte, 0 when none is left.
    uint8_t byte();
    // A 16-bit little-endian number, 0 when fewer than two bytes are left.
    uint16_t le16();
    // A 16-bit little-endian length and that many bytes.
    std::string part();
    // Everything that is left.
    std::string rest();

    size_t remaining() const { return size_; }
    const uint8_t* here() const { return data_; }

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace fuzz
