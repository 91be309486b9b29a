// CObjInputBox: asks the player for a whole number between 0 and a maximum.
// A one-line box in draw layer 13 with a prompt, the digits typed so far and a
// "_" cursor, run modally until Return, Space or keypad Enter accepts the
// number or Escape cancels it.  inputNumber is the one-call service.
#pragma once

#include "ui/objects/zyr_object.h"

#include <cstddef>
#include <cstdint>

class CObjInputBox : public ZYR_Object {
public:
    static constexpr size_t kPromptSize = 100;

    // No parent, in draw layer 13, hidden.
    CObjInputBox();
    ~CObjInputBox() override;

    // The number (initial capped at the maximum), or -1 after Escape.  A
    // negative initial or maximum counts as 0.  x -1 centres the box on the
    // prompt's width at y 150.
    int32_t run(const char* prompt, int32_t initial, int32_t maximum, int32_t x, int32_t y);
    // Hidden, disabled, the focus handed on, the loop ended.
    void close();
    void clampValue();
    // The prompt cut to at most 99 bytes without splitting a character.
    static void copyPrompt(char (&out)[kPromptSize], const char* prompt);
    // The line the box shows.
    const char* shownLine(char* buffer, size_t size) const;

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t getValue() const { return value; }
    int32_t getMaximum() const { return maximum; }
    const char* getPrompt() const { return prompt; }
    bool isActive() const { return active; }

private:
    int32_t value = -1;
    int32_t maximum = 0;
    char prompt[kPromptSize] = {};
    bool active = false;
};

// The default prompt of inputNumber.
extern const char* const kInputNumberPrompt; // "请输入数字"

// A modal number box at the default place with the prompt (null: the default
// one); the number, or -1 when cancelled.
int32_t inputNumber(const char* prompt, int32_t initial, int32_t maximum);
