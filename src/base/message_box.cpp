#include "base/message_box.h"

#include "base/text_encoding.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

MessageBoxHook messageBoxHook = nullptr;

namespace {

std::string consoleText(const char* gbk)
{
    std::vector<char> utf8(3 * strlen(gbk) + 1);
    gbkToUtf8(gbk, utf8.data(), utf8.size());
    return utf8.data();
}

} // namespace

void showMessageBox(const char* text, const char* title)
{
    if (messageBoxHook) {
        messageBoxHook(text, title);
        return;
    }
    fprintf(stderr, "%s: %s\n", consoleText(title ? title : "").c_str(), consoleText(text ? text : "").c_str());
}
