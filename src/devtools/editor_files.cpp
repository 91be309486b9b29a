/*
 * Builds two text files for editors from the script language's tables and writes them under fixed
 * names. Each text is put together in memory and handed over whole to the atomic writer, so the
 * text builders work without touching the disk. They only read the global script tables, so the
 * result depends on what is registered at the time of the call. Keys of the unordered tables are
 * sorted first, which gives the same file for the same contents, while system functions keep their
 * table order.
 */
#include "devtools/editor_files.h"

#include "base/log.h"
#include "base/text_encoding.h"
#include "files/atomic_file_writer.h"
#include "script/velt_builtins.h"
#include "script/velt_variable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Both names are relative, so the files land in the working folder.
constexpr const char* kKeywordFile = "velt.txt";
constexpr const char* kCompletionFile = "绛霓天书.xml";

constexpr const char* kKeywords[] = {
    "如果", "那么", "否则", "以及", "结束", "显示", "显示并换行", "对每一个", "从", "到", "之中的", "每当", "的时候",
};

constexpr const char* kStatementPatterns[] = {
    "如果 |条件| 那么 |语句|",
    "如果 |条件| 那么 |语句| 否则 |语句|",
    "以及",
    "结束",
    "显示",
    "显示并换行",
    "对每一个 |集合| 之中的 $|变量| { |语句| }",
    "对每一个 |集合| 之中的 $|变量1|:$|变量2| { |语句| }",
    "对每一个 从 |数1| 到 |数2| 之中的 $|变量| { |语句| }",
    "每当 |条件| 的时候 { |语句| }",
};

constexpr const char* kCompletionHeader =
    "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<NotepadPlus>\n\t<AutoComplete language=\"绛霓天书\">\n"
    "\t\t<Environment ignoreCase=\"no\" startFunc=\"(\" stopFunc=\")\" paramSeparator=\",\" terminal=\";\" />\n";
constexpr const char* kCompletionFooter = "\t</AutoComplete>\n</NotepadPlus>\n";
// Leaves the name attribute open; whatever is appended after the name has to close it and the
// element, as the strings from parameterList do.
constexpr const char* kKeyWordStart = "\t\t<KeyWord name=\"";

// The keys of a table, sorted as byte strings (the tables keep no order).
template <typename Map>
std::vector<std::string> namesInByteOrder(const Map& table)
{
    std::vector<std::string> names;
    names.reserve(table.size());
    for (const auto& entry : table)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

// A row's name: the field is NUL-padded, and a full field has no NUL.
std::string rowName(const VELTFuncEntry& row)
{
    return std::string(row.name, strnlen(row.name, sizeof row.name));
}

// The parameter list of a system function for its parameter count.
std::string parameterList(int32_t count)
{
    // A negative count has no numbers to list, so it gets one fixed placeholder.
    if (count < 0)
        return "(|&#x82E5;&#x5E72;&#x53C2;&#x6570;|)\" />\n";
    if (count == 0)
        return "()\" />\n";
    // Parameter 1 is written here and the loop adds the rest: for 3 it appends numbers 2 and 3,
    // each after a comma, and for 1 it does not run. The two bars enclose the whole list.
    std::string list = "(|&#x53C2;&#x6570;1";
    for (int32_t n = 2; n <= count; ++n)
        list += ", &#x53C2;&#x6570;" + std::to_string(n);
    return list + "|)\" />\n";
}

bool writeToolFile(const char* path, const std::string& text)
{
    if (writeFileAtomically(path, text.data(), text.size()))
        return true;
    logError("Cannot create %s.\n", path);
    return false;
}

} // namespace

std::string completionText(const std::string& gbk, bool escapeMarkup)
{
    std::string out;
    for (size_t i = 0; i < gbk.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        // A lead byte that ends the text has no partner; it fails this test and is copied as it
        // is.
        if (c >= 0x80 && i + 1 < gbk.size()) {
            const char pair[3] = {gbk[i], gbk[i + 1], '\0'};
            uint16_t units[4];
            toUnicodeText(pair, units, sizeof units);
            // The character follows a byte-order mark.
            const uint16_t code = units[0] == 0xFEFF ? units[1] : units[0];
            char reference[16];
            // Each half is padded to two digits, so 0x4E00 gives "&#x4E00;" and not a shortened
            // number.
            snprintf(reference, sizeof reference, "&#x%02X%02X;", unsigned(code >> 8), unsigned(code & 0xFF));
            out += reference;
            // Together with the loop's own step this passes the second byte, which may lie below
            // 0x80 and would otherwise be taken for an ASCII character.
            ++i;
            continue;
        }
        if (escapeMarkup && c == '\'')
            out += "&apos;";
        else if (escapeMarkup && c == '&')
            out += "&amp;";
        else if (escapeMarkup && c == '<')
            out += "&lt;";
        else if (escapeMarkup && c == '>')
            out += "&gt;";
        else
            out += char(c);
    }
    return out;
}

std::string keywordFileText()
{
    std::string text;
    auto line = [&text](const std::string& name) { text += name + "\n"; };
    for (const char* keyword : kKeywords)
        line(keyword);
    // Nothing removes duplicates between the tables: a name held by two of them gets two lines.
    for (const std::string& name : namesInByteOrder(structFunctionMap))
        line(name);
    for (const VELTFuncEntry& row : systemFunctionTable)
        line(rowName(row));
    for (const std::string& name : namesInByteOrder(systemVariables))
        line(name);
    for (const std::string& name : namesInByteOrder(constantValues))
        line(name);
    return text;
}

std::string completionFileText()
{
    std::string text = kCompletionHeader;
    // Patterns are whole statements rather than calls, so the element is closed directly, without
    // a parameter list.
    for (const char* pattern : kStatementPatterns)
        text += kKeyWordStart + completionText(pattern, true) + "\" />\n";
    // Only the keys come back from namesInByteOrder, so each struct function gets the same fixed
    // list, whereas the rows below carry a parameter count.
    for (const std::string& name : namesInByteOrder(structFunctionMap))
        text += kKeyWordStart + completionText(name, false) + "(|$ID|)\" />\n";
    for (const VELTFuncEntry& row : systemFunctionTable)
        text += kKeyWordStart + completionText(rowName(row), false) + parameterList(row.parameterCount);
    return text + kCompletionFooter;
}

bool writeKeywordFile()
{
    return writeToolFile(kKeywordFile, keywordFileText());
}

bool writeCompletionFile()
{
    return writeToolFile(kCompletionFile, completionFileText());
}
