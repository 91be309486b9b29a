// CObjUpdateDlg: the modal report on the newest patch in "updatepatch.zml"
// (the description the updater fetched): its version, the version it needs,
// its date, whether it still reads the current saves, new-game-plus profile
// and replays, its type, importance, platforms, description and notes.  A
// check box silences the patch notice for this patch; a button opens the
// patch's release page with the desktop opener.  The fields come from a
// downloaded file and enter the report as text: their rich-text markup
// (inline pictures, colour, size and style codes) is shown, not obeyed.
#pragma once

#include "patch/patch_config.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CObjButton;
class CObjCheckBox;
class CObjTextView;

class CObjUpdateDlg : public ZYR_Object {
public:
    static constexpr uint32_t kKind = 114;
    static constexpr int32_t kLayer = 7;
    // The report never grows beyond this many bytes.
    static constexpr size_t kReportLimit = 1000000;

    // Kind 114, no parent, draw layer 7.
    CObjUpdateDlg();
    ~CObjUpdateDlg() override;

    // Builds the report, lays the dialog out, runs it modally and stores the
    // check box's answer.
    void run();
    // Fills `patch` and `text` from `UpdatePatches` (made when absent).
    void buildText();

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    const std::string& getText() const { return text; }
    const PatchInfo& getPatch() const { return patch; }
    CObjTextView* getTextView() const { return textView.get(); }
    CObjCheckBox* getRemindBox() const { return remindBox.get(); }
    CObjButton* getPageButton() const { return pageButton.get(); }

private:
    std::string text;
    OwnedObject<CObjTextView> textView;
    OwnedObject<CObjCheckBox> remindBox;
    OwnedObject<CObjButton> pageButton;
    PatchInfo patch;
};

// The screen root's Alt+v: unless an update dialog is already running, makes
// one, runs it and deletes it.  False when one was running (nothing opened).
bool openUpdateDialog();

// True while openUpdateDialog runs its dialog.
bool isUpdateDialogOpen();
