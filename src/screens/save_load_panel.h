// The save and load panel: a column of slot buttons on the right, and on the
// left the screenshot stored with the highlighted save.  Ten slots to save
// into, eleven to load from (the eleventh is the automatic save).  It returns
// the chosen index; the caller saves or loads slot index + 1.
#pragma once

#include "ui/objects/zyr_object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CGraphInterface;
class CObjButton;
class CObjRadioButton;

class CObjPanelSaveLoad : public ZYR_Object {
public:
    static constexpr int kSaveSlots = 10;
    static constexpr int kLoadSlots = 11;

    // Kind 112; without a parent it draws in layer 7 with its own background.
    explicit CObjPanelSaveLoad(ZYR_Object* parent);
    ~CObjPanelSaveLoad() override;

    // Runs the panel: the index chosen (0..9 saving, 0..10 loading), -1 after
    // Escape, -2 when the panel was deleted while it ran.  ZYR_Exception 4
    // "图片资源读取失败" when a slot button's picture is missing.
    int run(int loadMode, int cancelAllowed);

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t result = -1;
    uint8_t loadMode = 0;
    uint8_t cancelAllowed = 0;
    uint8_t elevenSlots = 0;
    int32_t initialSlot = 0;

    int slotCount() const { return int(buttons.size()); }
    CObjRadioButton* getGroup() const { return group; }
    CGraphInterface* getScreenshot() const { return screenshot; }
    bool slotEmpty(int index) const;

private:
    void build();
    void deleteSlots();
    void showScreenshot(int index);

    std::vector<CObjButton*> buttons;
    CObjRadioButton* group = nullptr;
    // The highlighted slot's picture, one of `slotPictures`.
    CGraphInterface* screenshot = nullptr;
    // Each slot's picture, read (and stretched) once while the panel is up:
    // moving the highlight back shows it again without reading the file.
    std::array<std::unique_ptr<CGraphInterface>, kLoadSlots> slotPictures;
    std::array<bool, kLoadSlots> slotPictureRead = {};
    uint8_t emptySlots[kLoadSlots] = {};
};

// The panel in load mode, full screen: the slot index chosen, or the panel's
// negative result when cancelled.
int chooseLoadSlot();
// The panel in load mode, full screen: loads slot index + 1 and goes back to
// where it was saved.  The panel's negative result when cancelled, else the
// load's result (-1 when it failed, 0).
int chooseAndLoadGame();
// The panel in save mode: saves into slot index + 1.  The panel's result.
int chooseAndSaveGame();
