// Renaming a script constant in every script: each reference "@name" whose
// name is exactly the old name gets the new one.  A name is read as the
// double-byte characters after the '@', up to the first byte below 0x80, so
// a constant whose name only begins with the old one is left alone (and
// names of ASCII letters cannot be renamed this way).  The text is read
// character by character: the second byte of a double-byte character is
// never taken for the '@' it may equal.
#pragma once

#include <string>
#include <vector>

// The scripts the renaming goes through, collected at each run.
extern std::vector<std::string> ScriptFileList;

// Folder-walk step: keeps a path ending in ".velt", except "alias.velt"
// lying directly in the script root.
void collectScriptFile(const std::string& path);

struct RenameCount {
    int places = 0; // references replaced
    int files = 0;  // files written
};

// The script text with the references renamed; `places` counts them.
std::string renameConstantInText(const std::string& text, const std::string& oldName, const std::string& newName,
                                 int& places);

// Renames in every .velt file below the script root and prints
// "In total renamed %d place(s) in %d file(s).".  Only files that change are
// written (keeping their permission bits); a file that cannot be read or
// written is logged and the others go on.  Nothing happens for an empty old
// name.
RenameCount renameScriptConstant(const std::string& oldName, const std::string& newName);

class ToolInput;
// Tool 4 at the console: asks for the two names (typed as UTF-8, at most 99
// bytes each in GBK) and a confirmation, then renames.
void runConstantRenaming(ToolInput& input);
