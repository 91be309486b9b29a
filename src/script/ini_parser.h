// CINIParser: an ordered key/value store over a text file of "key=value"
// lines with ';' comments, read with the script lexer and written back in
// file order.  A value is made of words and numbers joined by '.', '-', '/',
// '\\' or '$' (a name, a negative or decimal number, a path, a version); what
// save writes of such values, load reads back the same.  Blanks inside a value
// are not kept.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CINIParser {
public:
    CINIParser();
    // Saves when modified (a failure is logged, never thrown).
    virtual ~CINIParser();
    CINIParser(const CINIParser&) = delete;
    CINIParser& operator=(const CINIParser&) = delete;

    // 0 when read, 1 when the file is missing or has a syntax error (logged).
    int load(const char* path);
    bool hasKey(const std::string& key) const;
    void setString(const std::string& key, const std::string& value, const std::string& comment);
    void setInt(const std::string& key, int value, const std::string& comment);
    std::string getString(const std::string& key, const std::string& defaultValue, const std::string& comment);
    int getInt(const std::string& key, int defaultValue, const std::string& comment);
    // Writes the file when modified, through the atomic writer; ZYR_Exception
    // 4 "Open %s error!" when it cannot be written (the old file stays).
    void save();

    bool modified = false;
    std::string path;
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<std::string> comments;
    std::unordered_map<std::string, size_t> index;

private:
    void addLine(std::string& key, std::string& value, std::string& comment);
};
