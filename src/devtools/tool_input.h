// What the console tools read from standard input: single characters at the
// menu, words and numbers at the prompts.  Typed text arrives as UTF-8.
#pragma once

#include <cstdio>
#include <string>

class ToolInput {
public:
    explicit ToolInput(FILE* stream) : stream_(stream) {}

    // The next byte, or EOF at the end of the input.
    int next();
    // The next byte that is not white space, or EOF.
    int nextNonSpace();
    // Skips white space and reads the run of bytes up to the next white
    // space (left unread).  False at the end of the input with nothing read.
    bool word(std::string& text);
    // A word that is a whole decimal number; false at the end of the input or
    // for any other word (which is consumed).
    bool number(int& value);
    bool ended() const { return ended_; }

private:
    FILE* stream_;
    bool ended_ = false;
};

// UTF-8 text typed at the console as GBK; false when it is not UTF-8 or has
// a character without a GBK form.
bool consoleTextToGbk(const std::string& utf8, std::string& gbk);
