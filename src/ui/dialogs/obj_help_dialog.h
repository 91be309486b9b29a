// CObjHelpDlg: a help or tip text from a file in a scrolling text view, with
// a "关闭" button and, optionally, a check box bound to a settings key that
// says whether the text shows by itself next time.  It can open with a frame
// that grows for a second.
#pragma once

#include "base/zyr_color.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CObjButton;
class CObjCheckBox;
class CObjTextView;
class CObjTimer;

class CObjHelpDlg : public ZYR_Object {
public:
    static constexpr uint32_t kGrowMs = 1000;

    CObjHelpDlg();
    CObjHelpDlg(const char* text, const char* checkCaption, const char* key, int32_t defaultValue);
    ~CObjHelpDlg() override;

    void setText(const char* newText);
    // The file's whole contents (disk, then pack), or empty when it cannot be read.
    void loadText(const char* path);
    // A check box bound to the key when caption and key are both given.
    void setCheckBox(const char* caption, const char* key, int32_t defaultValue);
    // Modal until the close button or its keys.
    void run(bool grow);
    // run, when the bound key holds a non-zero value.
    void runIfEnabled(bool grow);

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    const std::string& getText() const { return text; }
    const std::string& getConfigKey() const { return configKey; }
    CObjTextView* getTextView() const { return textView.get(); }
    CObjCheckBox* getCheckBox() const { return checkBox.get(); }
    CObjButton* getCloseButton() const { return closeButton.get(); }
    CObjTimer* getGrowTimer() const { return growTimer.get(); }
    bool isGrowing() const { return growing; }

    // Set by callers before run: the fill of the box under the text.
    ZYR_COLOR fill = colorShade;

private:
    std::string configKey;
    std::string text;
    OwnedObject<CObjTimer> growTimer;
    OwnedObject<CObjTextView> textView;
    OwnedObject<CObjCheckBox> checkBox;
    OwnedObject<CObjButton> closeButton;
    bool growing = true;
    uint32_t growStart = 0;
};
