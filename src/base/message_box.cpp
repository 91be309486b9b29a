#include "base/message_box.h"

#include "base/text_encoding.h"

#include <cstdio>

MessageBoxHook messageBoxHook = nullptr;

void showMessageBox(const char* text, const char* title)
{
    if (messageBoxHook) {
        messageBoxHook(text, title);
        return;
    }
    fprintf(stderr, "%s: %s\n", gbkToUtf8Escaped(title ? title : "").c_str(),
            gbkToUtf8Escaped(text ? text : "").c_str());
}
