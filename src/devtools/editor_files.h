// Files that teach two text editors the script language: a keyword list
// "velt.txt" for vim and an auto-completion file "绛霓天书.xml" for notepad++.
// Both are made from what the script tables hold when they run: the fixed
// keywords and statement patterns, the struct functions, the rows of the
// system-function table and, once scripts have been set up, the system
// variables and the constants.
#pragma once

#include <string>

// Tool 2: "velt.txt", one name a line: the 13 keywords, the struct functions
// (byte order of names), the system functions (table order, without the "S"),
// the system variables and the constants (both in byte order).  False
// (logged "Cannot create velt.txt.") when it cannot be written.
bool writeKeywordFile();
// Tool 3: "绛霓天书.xml": the header, the ten statement patterns, the struct
// functions (byte order), the system functions with their parameter lists
// (table order), the footer.  False (logged) when it cannot be written.
bool writeCompletionFile();

// The contents of the two files.
std::string keywordFileText();
std::string completionFileText();

// Text for the completion file: every double-byte character becomes
// "&#xHHHH;" holding its code point (traditional when the Language setting
// asks for it); with `escapeMarkup` ' & < > also become entities.
std::string completionText(const std::string& gbk, bool escapeMarkup);
