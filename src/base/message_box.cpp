/*
 * Hands the message unchanged to the installed callout, or else prints it, taking a null text or
 * title as empty.
 */
#include "base/message_box.h"

#include "base/base_callouts.h"
#include "base/text_encoding.h"

#include <cstdio>


void showMessageBox(const char* text, const char* title)
{
    if (baseCallouts.messageBox) {
        baseCallouts.messageBox(text, title);
        return;
    }
    fprintf(stderr, "%s: %s\n", gbkToUtf8Escaped(title ? title : "").c_str(),
            gbkToUtf8Escaped(text ? text : "").c_str());
}
