/*
 * Keeps a settings file in memory as a list of lines and reads or changes single values in it. The
 * constructor splits the file into lines, and every read or write looks up its line afresh through
 * findKey, so no index has to survive an insertion. A write changes the list first and then saves
 * all of it, which is how comments and unknown lines survive.
 */
#include "ini_file.h"

#include "game_path.h"

#include "files/atomic_file_writer.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>

namespace {

std::string trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool sameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The name of a "[name]" line, or false for any other line.
bool sectionName(const std::string& line, std::string& name)
{
    const std::string text = trim(line);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return false;
    name = trim(text.substr(1, text.size() - 2));
    return true;
}

// The key of a "key=value" line, or false.
bool keyName(const std::string& line, std::string& key)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = trim(line.substr(0, equals));
    return !key.empty() && key[0] != ';';
}

// The sign comes before the base mark: "-$10" is -16 and "0x1F" is 31. `value` is set only on
// success, and a sign or mark without digits fails.
bool parseInteger(const std::string& text, int32_t& value)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int base = 10;
    if (text.compare(at, 1, "$") == 0) {
        base = 16;
        at += 1;
    } else if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    if (at >= text.size())
        return false;
    long long number = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        number = number * base + digit;
        // 2147483648 is let through so that "-2147483648" can parse; without the minus, the range
        // check below refuses it. Stopping here also keeps `number` from overflowing on a long run
        // of digits.
        if (number > (long long)INT32_MAX + 1)
            return false;
    }
    if (negative)
        number = -number;
    if (number < INT32_MIN || number > INT32_MAX)
        return false;
    value = int32_t(number);
    return true;
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path))
{
    std::string text;
    if (!readWholeFileLimited(path_, text, std::numeric_limits<uint64_t>::max()))
        return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool lastLine = end == std::string::npos;
        if (lastLine)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // One CR LF line is enough for save to end every line that way.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            lineEnd_ = "\r\n";
        }
        lines_.push_back(line);
        start = end + 1;
    }
}

// Scans to the end of the file even after a match, because sectionEnd must be complete. Sections
// repeated under the same name are searched as one, and the first matching key wins.
long IniFile::findKey(const std::string& section, const std::string& key, long& sectionEnd) const
{
    sectionEnd = -1;
    bool inSection = false;
    long found = -1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string name;
        if (sectionName(lines_[i], name)) {
            inSection = sameNoCase(name, section);
            if (inSection && sectionEnd < 0)
                sectionEnd = long(i) + 1;
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines do not move the end, so a new key joins the section's text: for "[A]",
        // "x=1", "", "[B]" the end of A is 2, above the blank line.
        if (!trim(lines_[i]).empty())
            sectionEnd = long(i) + 1;
        if (found < 0 && keyName(lines_[i], name) && sameNoCase(name, key))
            found = long(i);
    }
    return found;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const
{
    long sectionEnd;
    const long line = findKey(section, key, sectionEnd);
    if (line < 0)
        return fallback;
    const std::string& text = lines_[size_t(line)];
    // Only the first '=' divides, so the line "a=b=c" gives "b=c" for the key a.
    return trim(text.substr(text.find('=') + 1));
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const
{
    int32_t value;
    return parseInteger(ReadString(section, key, ""), value) ? value : fallback;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // A line break inside the value would make lines of its own.
    std::string flat = value;
    for (char& c : flat)
        if (c == '\r' || c == '\n')
            c = ' ';
    long sectionEnd;
    const long line = findKey(section, key, sectionEnd);
    const std::string entry = key + "=" + flat;
    if (line >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and blanks around the
        // old '=' are lost.
        lines_[size_t(line)] = entry;
    } else if (sectionEnd >= 0) {
        lines_.insert(lines_.begin() + sectionEnd, entry);
    } else {
        // Trailing blank lines are dropped and one is added back, so exactly one blank line
        // separates the new section from the text above.
        while (!lines_.empty() && trim(lines_.back()).empty())
            lines_.pop_back();
        if (!lines_.empty())
            lines_.push_back("");
        lines_.push_back("[" + section + "]");
        lines_.push_back(entry);
    }
    return save();
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::save()
{
    std::string text;
    for (const std::string& line : lines_)
        text += line + lineEnd_;
    // Cleared so that an error left by an earlier call is not reported as the reason; if errno is
    // still 0 after a failure, the general text is used.
    errno = 0;
    if (writeFileAtomically(path_, text.data(), text.size())) {
        lastError_.clear();
        return true;
    }
    lastError_ = errno ? strerror(errno) : "the file cannot be written";
    return false;
}
