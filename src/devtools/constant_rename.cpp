/*
 * Asks for two names at the console and rewrites each script under the root that refers to the
 * first. The typed names are turned into GBK first, because the script text is compared byte for
 * byte. A run refills the global ScriptFileList from a folder listing, then loads, rewrites and
 * replaces one file at a time, so files already written stay changed when a later one fails. The
 * text rewriting itself touches neither files nor globals.
 */
#include "devtools/constant_rename.h"

#include "base/log.h"
#include "devtools/tool_input.h"
#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/folder_walk.h"
#include "script/script_runner.h"

#include <algorithm>

std::vector<std::string> ScriptFileList;

namespace {

// Longest name the prompts take, in bytes.
constexpr size_t kMaxConstantName = 99;

std::string rootAliasPath()
{
    // collectScriptFile compares whole paths byte for byte, so the slash is added only when
    // missing: "script" and "script/" both give "script/alias.velt".
    std::string root = scriptRoot;
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root + "alias.velt";
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test must come first, since the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Reads one of the two names; false (with the reason printed) cancels.
bool readConstantName(ToolInput& input, const char* prompt, std::string& name)
{
    writeConsole("%s", prompt);
    std::string typed;
    if (!input.word(typed))
        return false;
    if (!consoleTextToGbk(typed, name)) {
        writeConsole("\n常量名不是可以转换为GBK的UTF-8文字，操作取消。 The const name cannot be read as GBK; "
                     "renaming cancelled.\n");
        return false;
    }
    // The limit counts GBK bytes, not characters: 49 double-byte characters make 98 bytes and
    // pass, 50 make 100 and are refused.
    if (name.size() > kMaxConstantName) {
        writeConsole("\n常量名超过99字节，操作取消。 The const name is longer than 99 bytes; renaming cancelled.\n");
        return false;
    }
    return true;
}

} // namespace

void collectScriptFile(const std::string& path)
{
    if (endsWith(path, ".velt") && path != rootAliasPath())
        ScriptFileList.push_back(path);
}

std::string renameConstantInText(const std::string& text, const std::string& oldName, const std::string& newName,
                                 int& places)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i++];
        // The '@' is copied here like any other byte, so a replacement further down appends the
        // name alone.
        out += c;
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A double-byte character: its second byte may be 0x40, the
            // byte of '@', and starts no name.
            if (i < text.size())
                out += text[i++];
            continue;
        }
        if (c != '@')
            continue;
        // The name: whole double-byte characters; a lead byte at the very
        // end of the text ends it too.
        size_t end = i;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
            end = std::min(end + 2, text.size());
        // The length test keeps longer names apart: with a 4-byte old name, an '@' followed by 6
        // name bytes gives end - i == 6 and is copied unchanged.
        if (end - i == oldName.size() && text.compare(i, oldName.size(), oldName) == 0) {
            out += newName;
            ++places;
        } else {
            out.append(text, i, end - i);
        }
        // Scanning resumes behind the old name in the source, so the inserted name is never
        // searched itself.
        i = end;
    }
    return out;
}

RenameCount renameScriptConstant(const std::string& oldName, const std::string& newName)
{
    RenameCount count;
    // An empty name would match wherever '@' is followed by an ASCII byte, as the scanned name has
    // length 0 there, and the new name would be inserted.
    if (oldName.empty())
        return count;
    ScriptFileList.clear();
    for (const std::string& path : listFilesInByteOrder(scriptRoot, true))
        collectScriptFile(path);

    for (const std::string& path : ScriptFileList) {
        char* bytes = nullptr;
        int32_t length = 0;
        if (readWholeFile(path.c_str(), bytes, &length) != 0) {
            logError("open %s error...\n", path.c_str());
            continue;
        }
        const std::string text(bytes, size_t(length));
        deleteBuffer(bytes);
        int places = 0;
        const std::string renamed = renameConstantInText(text, oldName, newName, places);
        count.places += places;
        if (renamed == text)
            continue; // not touched: no place, or the same name again
        if (!writeFileAtomically(path, renamed.data(), renamed.size())) {
            logError("write %s error...\n", path.c_str());
            continue;
        }
        ++count.files;
    }
    writeConsole("In total renamed %d place(s) in %d file(s).\n\n", count.places, count.files);
    return count;
}

void runConstantRenaming(ToolInput& input)
{
    std::string oldName, newName;
    // When the first name is refused, the || skips the second prompt.
    if (!readConstantName(input, "请输入原常量名(不含@)\nPlease input the old const name (excluding @): ", oldName) ||
        !readConstantName(input, "请输入要替换成的常量名\nPlease input the new const name  (excluding @): ", newName))
        return;
    writeConsole("如果确认替换请输入Y。 Please input Y if confirm renaming...");
    const int answer = input.nextNonSpace();
    if (answer != 'Y' && answer != 'y')
        return;
    writeConsole("\n");
    renameScriptConstant(oldName, newName);
}
