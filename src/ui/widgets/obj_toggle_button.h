// CObjToggleButton: a button with two states, each with its own caption or
// pictures and tooltip, optionally bound to a key of config.xml.  A click on
// its child button flips the state, writes and saves the bound key, then
// tells the parent (notice 125).
#pragma once

#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CGraphInterface;
class CObjButton;

class CObjToggleButton : public ZYR_Object {
public:
    CObjToggleButton(ZYR_Object* parent, const char* caption0, const char* caption1);
    ~CObjToggleButton() override;

    void setCaptions(const char* caption0, const char* caption1);
    void setTooltips(const char* tooltip0, const char* tooltip1);
    // Copies of the surfaces (null allowed) for state 1 (on) or state 0 (off).
    void setOnPictures(CGraphInterface* normal, CGraphInterface* hover, CGraphInterface* pressed);
    void setOffPictures(CGraphInterface* normal, CGraphInterface* hover, CGraphInterface* pressed);
    void loadOnPictures(const char* normal, const char* hover, const char* pressed);
    void loadOffPictures(const char* normal, const char* hover, const char* pressed);
    // The child button shows the state's pictures or caption, and its tooltip.
    void refresh();
    // Writes and saves a bound key when the state changes; no notice.
    void setState(int32_t newState);
    // The state from config.xml (the default written when missing).
    void bindConfig(const char* key, int32_t defaultValue);
    // Resizes the child button, then the toggle.
    void resizeWithButton(uint32_t w, uint32_t h);

    int32_t set_position(int32_t newX, int32_t newY) override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    int32_t getState() const { return state; }
    CObjButton* getButton() const { return button.get(); }
    const std::string& getConfigKey() const { return configKey; }
    const std::string& getCaption(int32_t s) const { return captions[s]; }
    const std::string& getTooltip(int32_t s) const { return tooltips[s]; }
    CGraphInterface* getPicture(int32_t s, int32_t look) const { return pictures[s][look]; }

private:
    void replacePictures(int32_t s, CGraphInterface* normal, CGraphInterface* hover, CGraphInterface* pressed);
    void loadPictures(int32_t s, const char* normal, const char* hover, const char* pressed);

    OwnedObject<CObjButton> button;
    std::string configKey;
    int32_t state = 0;
    std::string captions[2];
    std::string tooltips[2];
    CGraphInterface* pictures[2][3] = {};
};
