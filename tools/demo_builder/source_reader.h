// Reading the demo game's sources: UTF-8 text files in the repository, turned
// into GBK lines of words (the game's own encoding) with comments removed.
// Every problem is a BuildError that names the file and line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A fault in the sources or the output; the message is UTF-8.
class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string utf8ToGbkText(const std::string& utf8);
std::string gbkToUtf8Text(const std::string& gbk);

// The raw bytes of a file; BuildError when it cannot be read.
std::string readSourceBytes(const std::string& path);

struct SourceLine {
    int number = 0;                  // 1-based line number in the file
    std::string text;                // the line without its comment, trimmed (GBK)
    std::vector<std::string> words;  // `text` split at blanks
};

class SourceFile {
public:
    // Reads and converts the file; lines that hold only blanks or a comment are
    // dropped.  A comment starts at ';' (outside the talk texts, where the text
    // itself decides; see keepComments).
    explicit SourceFile(const std::string& path, bool keepComments = false);

    const std::string& path() const { return path_; }
    const std::vector<SourceLine>& lines() const { return lines_; }

    // Throws BuildError "file:line: message" (the message is GBK and is shown as UTF-8).
    [[noreturn]] void fail(const SourceLine& line, const std::string& gbkMessage) const;
    [[noreturn]] void fail(const std::string& gbkMessage) const;

    // A whole number of the line's word; fails when it is not one or lies
    // outside [low, high].
    long number(const SourceLine& line, const std::string& word, long low = INT16_MIN,
                long high = INT16_MAX) const;
    // A comma-separated list of numbers.
    std::vector<int16_t> numberList(const SourceLine& line, const std::string& word) const;

private:
    std::string path_;
    std::vector<SourceLine> lines_;
};

// Splits a text at blanks (spaces and tabs).
std::vector<std::string> splitWords(const std::string& text);
// True when the word is "-": the column keeps its default.
inline bool isDefault(const std::string& word) { return word == "-"; }
