/*
 * Cuts the GBK text of one script into tokens, reading it byte by byte. A load copies the text
 * with a final 0 byte and puts the position at its start. nextToken then hands the caller's buffer
 * to scanToken, which picks the kind from the first character and pulls in the rest through
 * readChar. readChar appends what it delivers to that buffer and counts lines and columns; putBack
 * undoes one such read, so that the character ending one token can start the next. Two-byte
 * punctuation becomes ASCII on the way, through a table built at compile time.
 */
#include "script/velt_lexer.h"

#include "script/script_files.h"

#include <cstring>

namespace {

struct FullWidthPair {
    unsigned char first;
    unsigned char second;
    char ascii;
};

// GBK bytes of the full-width characters that read as ASCII outside strings.
constexpr FullWidthPair kFullWidthPairs[] = {
    {0xA1, 0xA1, ' '}, {0xA3, 0xFB, '{'}, {0xA3, 0xFD, '}'}, {0xA3, 0xA8, '('},
    {0xA3, 0xA9, ')'}, {0xA3, 0xAC, ','}, {0xA3, 0xA1, '!'}, {0xA3, 0xC0, '@'},
    {0xA3, 0xA3, '#'}, {0xA3, 0xA6, '&'}, {0xA1, 0xAB, '~'}, {0xA3, 0xAF, '/'},
    {0xA3, 0xDC, '\\'}, {0xA1, 0xB4, '<'}, {0xA1, 0xB5, '>'}, {0xA3, 0xDB, '['},
    {0xA3, 0xDD, ']'}, {0xA3, 0xA7, '\''}, {0xA1, 0xA3, '.'}, {0xA3, 0xBB, ';'},
    {0xA1, 0xB0, '"'}, {0xA1, 0xB1, '"'}, {0xA1, 0xAE, '\''}, {0xA1, 0xAF, '\''},
    {0xA1, 0xBE, '['}, {0xA1, 0xBF, ']'}, {0xA1, 0xBC, '['}, {0xA1, 0xBD, ']'},
    {0xA1, 0xB6, '<'}, {0xA1, 0xB7, '>'}, {0xA3, 0xAB, '+'}, {0xA3, 0xAD, '-'},
    {0xA3, 0xA4, '$'}, {0xA3, 0xBF, '?'}, {0xA3, 0xA5, '%'}, {0xA1, 0xC1, '*'},
};
static_assert(sizeof kFullWidthPairs / sizeof kFullWidthPairs[0] == 36);

// One byte per possible pair, indexed by the two bytes less 0x80.
struct FullWidthTable {
    char map[128][128] = {};
    constexpr FullWidthTable()
    {
        // Both bytes of a pair are at least 0x80, so 0xA3 0xAC lands in map[0x23][0x2C] as ','.
        // Entries that the list does not name stay 0, which means not mapped.
        for (const FullWidthPair& pair : kFullWidthPairs)
            map[pair.first - 0x80][pair.second - 0x80] = pair.ascii;
    }
};
constexpr FullWidthTable fullWidthMap;

bool isDigit(int c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as letters, which is how Chinese words, and full-width characters that
// are not in the table, become identifiers.
bool isIdentifierStart(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool isIdentifierPart(int c) { return isIdentifierStart(c) || isDigit(c); }

} // namespace

char fullWidthCharacter(unsigned char first, unsigned char second)
{
    // Guards the indexes: a second byte below 0x80, such as the final 0 of the text, would give a
    // negative one.
    if (first < 0x80 || second < 0x80)
        return 0;
    return fullWidthMap.map[first - 0x80][second - 0x80];
}

const char* tokenKindName(int kind)
{
    static const char* const names[] = {"文件结束符", "数", "回车", "注释", "字符串", "行连接符",
                                        "数学运算符", "逻辑运算符", "赋值符", "符号", "标识符"};
    if (kind >= 0 && kind <= TOKEN_IDENTIFIER)
        return names[kind];
    return "未知类型";
}

CVELTLexer::CVELTLexer() { reset(); }

CVELTLexer::~CVELTLexer() = default;

void CVELTLexer::reset()
{
    text_.clear();
    mapEnabled_ = true;
    rewind();
}

int CVELTLexer::loadFile(const char* path)
{
    // The reset comes first so that a failed load leaves no text behind and loaded() is false.
    reset();
    std::string name(path);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    std::string bytes;
    if (!readScriptSource(name, bytes))
        return 1;
    loadBytes(bytes.data(), bytes.size());
    return 0;
}

int CVELTLexer::loadString(const char* text)
{
    reset();
    loadBytes(text, strlen(text));
    return 0;
}

void CVELTLexer::loadBytes(const char* data, size_t size)
{
    reset();
    text_.assign(data, data + size);
    // The 0 byte lets readChar look one byte ahead without testing the size, and it makes loaded()
    // true even for an empty script.
    text_.push_back('\0');
}

void CVELTLexer::rewind()
{
    line_ = column_ = lineBefore_ = columnBefore_ = 0;
    readPosition_ = positionBefore_ = 0;
    atEnd_ = inTrailByte_ = false;
}

LexerPosition CVELTLexer::savePosition() const
{
    return {line_, column_, atEnd_, inTrailByte_, lineBefore_, columnBefore_, readPosition_, positionBefore_};
}

void CVELTLexer::restorePosition(const LexerPosition& p)
{
    line_ = p.line;
    column_ = p.column;
    atEnd_ = p.atEnd;
    inTrailByte_ = p.inTrailByte;
    lineBefore_ = p.lineBefore;
    columnBefore_ = p.columnBefore;
    readPosition_ = p.readPosition;
    positionBefore_ = p.positionBefore;
}

bool CVELTLexer::append(int c)
{
    // The last index written is kMaxTokenText, for the 0 byte, hence the caller's buffer of
    // kMaxTokenText + 1 bytes.
    if (tokenLength_ >= kMaxTokenText)
        return false;
    token_[tokenLength_++] = char(c);
    token_[tokenLength_] = '\0';
    return true;
}

int CVELTLexer::readChar()
{
    lineBefore_ = line_;
    columnBefore_ = column_;
    positionBefore_ = readPosition_;
    // Stays false when the read ends in kEnd or kOverflow, so that a putBack after those does
    // nothing and cannot remove a character appended earlier.
    lastDelivered_ = false;
    if (atEnd_ || text_.empty() || text_[size_t(readPosition_)] == '\0') {
        atEnd_ = true;
        return kEnd;
    }
    int c = (unsigned char)text_[size_t(readPosition_++)];
    if (c >= 0x80) {
        // The second byte of a pair whose first byte was delivered unchanged; it must not be
        // looked up as the start of another pair.
        if (inTrailByte_) {
            inTrailByte_ = false;
            ++column_;
        } else {
            int next = (unsigned char)text_[size_t(readPosition_)];
            char mapped = mapEnabled_ ? fullWidthCharacter((unsigned char)c, (unsigned char)next) : 0;
            if (mapped) {
                // The pair is taken whole and counts as two bytes: 0xA3 0xA8 moves the column by 2
                // but is appended as the single byte '('.
                ++readPosition_;
                column_ += 2;
                c = (unsigned char)mapped;
            } else {
                inTrailByte_ = true;
                ++column_;
            }
        }
    } else if (c == '\r') {
        ++line_;
        column_ = 0;
        if (text_[size_t(readPosition_)] == '\n')
            ++readPosition_;
        c = '\n';
    } else if (c == '\n') {
        ++line_;
        column_ = 0;
    } else {
        ++column_;
    }
    if (!append(c))
        return kOverflow;
    lastDelivered_ = true;
    return c;
}

// Goes back one read only, as the saved values are those of the last readChar; a second call in a
// row does nothing. A mapped pair goes back as both its bytes, because the byte position is
// restored and not counted down.
void CVELTLexer::putBack()
{
    if (!lastDelivered_)
        return;
    line_ = lineBefore_;
    column_ = columnBefore_;
    readPosition_ = positionBefore_;
    token_[--tokenLength_] = '\0';
    lastDelivered_ = false;
}

int CVELTLexer::nextToken(char* buffer)
{
    token_ = buffer;
    tokenLength_ = 0;
    token_[0] = '\0';
    const int kind = scanToken();
    // A token that fills the buffer is too long also when the end of the
    // text ended it (no character after it was read and put back).
    if (kind <= TOKEN_IDENTIFIER && tokenLength_ >= kMaxTokenText)
        return LEX_TOO_LONG;
    return kind;
}

int CVELTLexer::scanToken()
{
    for (;;) {
        int c = readChar();
        if (c == kOverflow)
            return LEX_TOO_LONG;
        if (c == kEnd) {
            token_[tokenLength_ = 0] = '\0';
            return TOKEN_END;
        }
        if (c == ' ' || c == '\t') {
            token_[tokenLength_ = 0] = '\0';
            continue;
        }
        if (isDigit(c)) {
            // Neither a sign nor an exponent belongs to a number: 1e5 gives the number 1 and the
            // identifier e5. After one dot, a second one is put back.
            while (isDigit(c = readChar())) {}
            if (c == kOverflow)
                return LEX_TOO_LONG;
            if (c == '.') {
                while (isDigit(c = readChar())) {}
                if (c == kOverflow)
                    return LEX_TOO_LONG;
            }
            putBack();
            return TOKEN_NUMBER;
        }
        if (isIdentifierStart(c)) {
            while (isIdentifierPart(c = readChar())) {}
            if (c == kOverflow)
                return LEX_TOO_LONG;
            putBack();
            return TOKEN_IDENTIFIER;
        }
        switch (c) {
        case '\n':
            token_[0] = '\n';
            token_[tokenLength_ = 1] = '\0';
            return TOKEN_LINE_END;
        case ';':
            while ((c = readChar()) != '\n' && c != kEnd && c != kOverflow) {}
            if (c == kOverflow)
                return LEX_TOO_LONG;
            putBack();
            return TOKEN_COMMENT;
        case '"': {
            // Inside the string, two-byte characters keep their bytes, so only an ASCII quote
            // closes it, although a full-width one may open it. Mapping has to be on again before
            // any return below.
            mapEnabled_ = false;
            while ((c = readChar()) != '"' && c != '\n' && c != kEnd && c != kOverflow) {}
            mapEnabled_ = true;
            if (c == kOverflow)
                return LEX_TOO_LONG;
            // Drop the quotes (and any stray bytes before the opening one).
            char* open = strchr(token_, '"');
            // For "abc" the length is 5 with its quotes, less 0 and 2, so 3 bytes move down.
            // Source and target overlap, hence memmove.
            size_t contentLength = size_t(tokenLength_) - size_t(open - token_) - (c == '"' ? 2 : 1);
            memmove(token_, open + 1, contentLength);
            token_[tokenLength_ = int(contentLength)] = '\0';
            return c == '"' ? int(TOKEN_STRING) : int(LEX_OPEN_STRING);
        }
        case '\'':
            while ((c = readChar()) == ' ' || c == '\t') {}
            if (c == kOverflow)
                return LEX_TOO_LONG;
            if (c != '\n' && c != kEnd)
                return LEX_BAD_CONTINUATION;
            return TOKEN_CONTINUATION;
        case '+':
        case '-':
            if (readChar() != '.')
                putBack();
            return TOKEN_ARITHMETIC;
        case '*':
            c = readChar();
            if (c != '*' && c != '.')
                putBack();
            return TOKEN_ARITHMETIC;
        case '/':
        case '%':
            return TOKEN_ARITHMETIC;
        case '!':
        case '>':
            if (readChar() != '=')
                putBack();
            return TOKEN_LOGICAL;
        case '=':
            return TOKEN_LOGICAL;
        case '<': {
            // Telling <-- from < takes two characters of look-ahead and putBack undoes just one,
            // so the state after < is kept whole. In <-5 the token shrinks back to < and the - is
            // read anew as an operator.
            LexerPosition afterLess = savePosition();
            int lengthAfterLess = tokenLength_;
            c = readChar();
            if (c == '=')
                return TOKEN_LOGICAL;
            if (c == '-') {
                if (readChar() == '-')
                    return TOKEN_ASSIGN;
                restorePosition(afterLess);
                token_[tokenLength_ = lengthAfterLess] = '\0';
                return TOKEN_LOGICAL;
            }
            putBack();
            return TOKEN_LOGICAL;
        }
        case '#': case '$': case '&': case '(': case ')': case ',': case '.':
        case ':': case '?': case '@': case '[': case ']': case '{': case '}': case '~':
            return TOKEN_SYMBOL;
        default:
            // Not a token: the character stays in the text of the next one.
            break;
        }
    }
}
