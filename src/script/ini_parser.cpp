/*
 * Keeps "key=value" text in three parallel vectors, one slot per line, with an index from key to
 * slot, and writes the lines back in the same order. load drives the lexer through a small state
 * machine and hands each finished line to addLine, which setString also uses for new keys. Asking
 * for a missing key stores its default, so a read can change the store too. load also sets the
 * path that save writes to, and the destructor runs save a last time.
 */
#include "script/ini_parser.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "files/atomic_file_writer.h"
#include "script/velt_lexer.h"
#include "script/velt_parser.h"

#include <cstdlib>

namespace {

// AfterValue also serves a line that holds only a comment, whose key and value are still empty.
enum class IniState { LineStart, AfterKey, AfterEquals, AfterValue };

// Tokens that join the parts of a value: ".", "$", "/", "-" and "\\...".
bool isValueJoiner(const std::string& text)
{
    return text == "." || text == "$" || text == "/" || text == "-" || (!text.empty() && text[0] == '\\');
}

} // namespace

CINIParser::CINIParser() = default;

CINIParser::~CINIParser()
{
    // An exception leaving a destructor would end the program, so a failed write stops here as a
    // log line.
    try {
        save();
    } catch (ZYR_Exception& failure) {
        logError("%s\n", failure.message());
    }
}

// The three vectors grow together, so one position gives the key, value and comment of one line. A
// repeated key adds another line and the index then points to the last one, while save still
// writes both. The arguments are emptied ready for load's next line, which is why setString passes
// copies.
void CINIParser::addLine(std::string& key, std::string& value, std::string& comment)
{
    keys.push_back(key);
    values.push_back(value);
    comments.push_back(comment);
    index[key] = keys.size() - 1;
    key.clear();
    value.clear();
    comment.clear();
}

int CINIParser::load(const char* filePath)
{
    path = std::string(filePath).substr(0, 999);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    CVELTLexer lexer;
    if (lexer.loadFile(path.c_str()) != 0)
        return 1;
    std::vector<char> buffer(kMaxTokenText + 1);
    std::string key, value, comment;
    IniState state = IniState::LineStart;
    int code = 0;
    while (code == 0) {
        int kind = lexer.nextToken(buffer.data());
        std::string text = buffer.data();
        // The lexer reports its errors through the same return value as the token kinds, as
        // numbers above 4095.
        if (kind > 4095) {
            code = kind;
            break;
        }
        // The last line may lack a line end: "a=1" is stored here, while "a" or "a=" cut short by
        // the end of the file is error 4114.
        if (kind == TOKEN_END) {
            if (state == IniState::AfterKey || state == IniState::AfterEquals)
                code = 4114;
            else if (state == IniState::AfterValue)
                addLine(key, value, comment);
            break;
        }
        switch (state) {
        case IniState::LineStart:
            if (kind == TOKEN_COMMENT) {
                // The key stays empty, and the line is stored under it so that save can put the
                // comment back in its place.
                comment = text;
                state = IniState::AfterValue;
            } else if (kind == TOKEN_IDENTIFIER) {
                key = text;
                state = IniState::AfterKey;
            } else {
                code = 4114;
            }
            break;
        case IniState::AfterKey:
            if (text == "=")
                state = IniState::AfterEquals;
            else
                code = 4114;
            break;
        case IniState::AfterEquals:
            if (kind == TOKEN_NUMBER || kind == TOKEN_IDENTIFIER) {
                value += text;
                state = IniState::AfterValue;
            } else if (text == "$" || text == "-") {
                // "-" leads a negative number, as setInt writes it.
                value += text;
            } else if (kind == TOKEN_LINE_END) {
                addLine(key, value, comment);
                state = IniState::LineStart;
            } else if (kind == TOKEN_COMMENT) {
                // A value that is empty (or only "$" and "-") before a comment, as save writes it.
                comment = text;
                state = IniState::AfterValue;
            } else {
                code = 4114;
            }
            break;
        case IniState::AfterValue:
            if (kind == TOKEN_LINE_END) {
                addLine(key, value, comment);
                state = IniState::LineStart;
            } else if (kind == TOKEN_IDENTIFIER || isValueJoiner(text) ||
                       (kind == TOKEN_NUMBER && !value.empty() && isValueJoiner(value.substr(value.size() - 1)))) {
                // A number goes on a value only after a joiner ("V3.30", "a-1"): "1 2" stays an error.
                value += text;
            } else if (kind == TOKEN_COMMENT) {
                comment = text;
            } else {
                code = 4125;
            }
            break;
        }
    }
    if (code == 0)
        return 0;
    logError("语法错误(#%d)：%s 行%d 列%d：%s\n", code, path.c_str(), lexer.line() + 1, lexer.column() + 1,
             scriptErrorText(code));
    return 1;
}

bool CINIParser::hasKey(const std::string& key) const
{
    return index.count(key) != 0;
}

void CINIParser::setString(const std::string& key, const std::string& value, const std::string& comment)
{
    auto found = index.find(key);
    if (found == index.end()) {
        std::string newKey = key, newValue = value, newComment = comment;
        addLine(newKey, newValue, newComment);
        modified = true;
        return;
    }
    size_t line = found->second;
    // An unchanged value returns before modified is set, so it causes no rewrite; the comment
    // passed with it is not used either.
    if (values[line] == value)
        return;
    values[line] = value;
    if (comments[line].empty())
        comments[line] = comment;
    modified = true;
}

void CINIParser::setInt(const std::string& key, int value, const std::string& comment)
{
    setString(key, std::to_string(value), comment);
}

std::string CINIParser::getString(const std::string& key, const std::string& defaultValue,
                                  const std::string& comment)
{
    auto found = index.find(key);
    if (found == index.end()) {
        setString(key, defaultValue, comment);
        return defaultValue;
    }
    // Filling in a comment does not set modified, so it reaches the file only when some other
    // change makes save write.
    if (comments[found->second].empty())
        comments[found->second] = comment;
    return values[found->second];
}

int CINIParser::getInt(const std::string& key, int defaultValue, const std::string& comment)
{
    auto found = index.find(key);
    if (found == index.end()) {
        setInt(key, defaultValue, comment);
        return defaultValue;
    }
    if (comments[found->second].empty())
        comments[found->second] = comment;
    // strtol stops at the first character that is not part of a number: "12.5" gives 12 and "abc"
    // gives 0, not defaultValue.
    return int(strtol(values[found->second].c_str(), nullptr, 10));
}

void CINIParser::save()
{
    if (!modified)
        return;
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
        // An empty key marks a comment-only line, which gets no "=".
        if (!keys[i].empty()) {
            text += keys[i] + "=" + values[i];
            if (!comments[i].empty())
                text += " \t\t";
        }
        // A comment may come with or without its ';'. Key "a", value "1" and comment "x" give
        // "a=1", a blank, two tabs and ";x".
        if (!comments[i].empty())
            text += comments[i][0] == ';' ? comments[i] : ";" + comments[i];
        text += '\n';
    }
    if (!writeFileAtomically(path, text.data(), text.size()))
        throw ZYR_Exception(ERR_OPEN, "Open %s error!", path.c_str());
    // Reached only after a successful write, so after a failure the next save, the destructor's
    // included, tries again.
    modified = false;
}
