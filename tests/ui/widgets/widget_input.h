// Small helpers of the widget tests: a key or a mouse message handed straight
// to one object, and a parent that records the notices it hears.
#pragma once

#include "support/ui_harness.h"
#include "ui/objects/ui_messages.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <vector>

inline int32_t pressKeyOn(ZYR_Object* object, int32_t key)
{
    KeyMessageData data{key, 0};
    return object->send_message(MSG_KEY, KEY_PRESS, &data);
}

inline int32_t mouseOn(ZYR_Object* object, int32_t code, int32_t x, int32_t y)
{
    MouseMessageData data{x, y};
    return object->send_message(MSG_MOUSE, code, &data);
}

// A parent that records every notice it receives.
struct NoticeListener {
    std::vector<MessageRecord> journal;
    FakeObject* object;

    explicit NoticeListener(ZYR_Object* parent) : object(new FakeObject("parent", KIND_HOLDER, parent, &journal))
    {
        object->recordNotices = true;
    }

    // Notices with this code heard so far.
    int count(int32_t code) const
    {
        int n = 0;
        for (const MessageRecord& record : journal)
            n += record.type == MSG_NOTICE && record.code == code;
        return n;
    }
    void clear() { journal.clear(); }
};
