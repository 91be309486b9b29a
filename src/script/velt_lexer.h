// The VELT lexer: turns the GBK text of one script into tokens, one at a time.
//
// It owns a private copy of the text and a read position in it and alone
// counts lines and columns.  It knows no keywords: Chinese keywords arrive as
// identifiers.  Full-width GBK punctuation outside strings is read as ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Kinds of token returned by CVELTLexer::nextToken; any value of 4096 or above
// is an error code instead.
enum TokenKind : int32_t {
    TOKEN_END = 0,          // end of text
    TOKEN_NUMBER = 1,       // number literal
    TOKEN_LINE_END = 2,     // line end
    TOKEN_COMMENT = 3,      // ; comment
    TOKEN_STRING = 4,       // "string literal"
    TOKEN_CONTINUATION = 5, // ' line continuation
    TOKEN_ARITHMETIC = 6,   // + - * / % ** +. -. *.
    TOKEN_LOGICAL = 7,      // = ! != > >= < <=
    TOKEN_ASSIGN = 8,       // <--
    TOKEN_SYMBOL = 9,       // # $ & ( ) , . : ? @ [ ] { } ~
    TOKEN_IDENTIFIER = 10,
};

// Lexer error codes.
enum LexerError : int32_t {
    LEX_TOO_LONG = 4107,         // a token longer than the buffer allows
    LEX_BAD_CONTINUATION = 4108, // ' not followed by a line end
    LEX_OPEN_STRING = 4109,      // a string not closed on its line
};

// The longest token text (the caller's buffer holds it and a 0 byte).
constexpr int kMaxTokenText = 2048;

// Display name of a token kind for syntax messages ("未知类型" for others).
const char* tokenKindName(int kind);

struct LexerPosition {
    int32_t line = 0;
    int32_t column = 0;
    bool atEnd = false;
    bool inTrailByte = false;
    int32_t lineBefore = 0;
    int32_t columnBefore = 0;
    int32_t readPosition = 0;
    int32_t positionBefore = 0;
};

class CVELTLexer {
public:
    CVELTLexer();
    virtual ~CVELTLexer();
    CVELTLexer(const CVELTLexer&) = delete;
    CVELTLexer& operator=(const CVELTLexer&) = delete;

    void reset();
    // Loads a script file: disk first, then the pack set, then the script
    // archive.  0 when loaded, 1 when found nowhere.
    int loadFile(const char* path);
    // Copies a 0-terminated text as the script text; always 0.
    int loadString(const char* text);
    // Loads a byte range as the script text (bytes after a 0 byte are unreachable).
    void loadBytes(const char* data, size_t size);
    void rewind();

    LexerPosition savePosition() const;
    void restorePosition(const LexerPosition& position);

    // Reads the next token into `buffer` (at least kMaxTokenText + 1 bytes) as a
    // 0-terminated text and returns its kind or an error code.
    int nextToken(char* buffer);

    // Lines ended and bytes read on the current line so far (both from 0).
    int32_t line() const { return line_; }
    int32_t column() const { return column_; }
    bool loaded() const { return !text_.empty(); }

private:
    static constexpr int kEnd = -1;
    static constexpr int kOverflow = -2;

    int scanToken();   // the token's kind or an error code (nextToken checks its length)
    int readChar();    // the next character appended to the token, kEnd or kOverflow
    void putBack();    // restores the state before the last readChar
    bool append(int c);

    std::vector<char> text_; // script text and a final 0 byte
    int32_t line_ = 0;
    int32_t column_ = 0;
    bool atEnd_ = false;
    bool inTrailByte_ = false;
    int32_t lineBefore_ = 0;
    int32_t columnBefore_ = 0;
    int32_t readPosition_ = 0;
    int32_t positionBefore_ = 0;
    bool mapEnabled_ = true;
    bool lastDelivered_ = false; // the last readChar appended a character
    char* token_ = nullptr;
    int tokenLength_ = 0;
};

// The full-width character map: the ASCII character that the two GBK bytes
// are read as outside strings, or 0 when they are not mapped.
char fullWidthCharacter(unsigned char first, unsigned char second);
