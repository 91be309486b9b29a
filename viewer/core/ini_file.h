// IniFile: the viewer's settings file, "dorv.ini", in the usual form of
// "[Section]" lines and "Key=Value" lines.  Sections and keys are found
// without regard to ASCII case; every write is saved at once, through a
// temporary file renamed into place, and keeps every other line as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IniFile {
public:
    // Reads the file when it exists; a missing file, or one that is no
    // regular file (a FIFO is never waited on), is an empty one.
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // The value of a key, trimmed; `fallback` when the key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // A decimal value (or hexadecimal after "$" or "0x") that fits 32 bits;
    // `fallback` when the key is missing or holds anything else.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const;

    // Sets the value and saves the file.  False when the file could not be
    // written: the value then holds in memory only, and lastError() says why.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int32_t value);

    const std::string& lastError() const { return lastError_; }

private:
    // Line index of the key within the section, or -1; `sectionEnd` receives
    // the index after the section's last non-blank line (-1 without section).
    long findKey(const std::string& section, const std::string& key, long& sectionEnd) const;
    bool save();

    std::string path_;
    std::vector<std::string> lines_; // without their line ends
    std::string lineEnd_ = "\n";     // CR LF when the file used it
    std::string lastError_;
};
