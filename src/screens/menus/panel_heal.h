// The heal and detox panels: a party member with 医疗 heals the HP and
// injury of any member, one with 解毒 lowers a member's poisoning.  The
// healer is chosen first, then any number of patients, one treatment per
// choice; Escape goes back to the healers, Escape again closes.
// CObjPanelHealPoison is the detox twin: it changes only what the virtual
// parts below name.
#pragma once

#include "base/zyr_color.h"
#include "screens/menus/panel_board.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CObjMenu;

class CObjPanelHeal : public CObjBoardPanel {
public:
    // Kind 114; without a parent in draw layer 7.
    explicit CObjPanelHeal(ZYR_Object* parent);
    ~CObjPanelHeal() override;

    // The healer list until Escape: -1, or -2 when the panel was deleted.
    int32_t run();
    void layout();
    void buildPatientMenu();
    // One treatment of member p by member h (TeamList indexes).
    virtual void applyHeal(int32_t h, int32_t p);

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjMenu* healerMenu = nullptr;
    CObjMenu* patientMenu = nullptr;
    int32_t choosingPatient = 0;
    int16_t healerIndex = -1;
    int16_t patientIndex = -1;
    ZYR_COLOR hintColour{191, 191, 191, 255};

protected:
    virtual const char* titleLogo() const;
    virtual int healerField() const;
    virtual const char* hint(bool patients) const;
    virtual std::string patientRow(int32_t member) const;
    virtual int32_t patientMenuX() const { return getX() - 3; }
    virtual bool scrollBarLeftOfMenu() const { return true; }
    void placeScrollBar(CObjMenu* menu, bool leftOfMenu);
    // A treatment's result over the panel (panelNotice): below the rows
    // shown and above the hint's plate where it fits.
    void showResult(const char* text) const;

    // The half-width columns of the rows' names: the widest member's.
    int32_t nameWidth = 0;
};

class CObjPanelHealPoison : public CObjPanelHeal {
public:
    explicit CObjPanelHealPoison(ZYR_Object* parent) : CObjPanelHeal(parent) {}
    void applyHeal(int32_t h, int32_t p) override { applyDetox(h, p); }
    void applyDetox(int32_t h, int32_t p);

protected:
    const char* titleLogo() const override;
    int healerField() const override;
    const char* hint(bool patients) const override;
    std::string patientRow(int32_t member) const override;
    int32_t patientMenuX() const override { return getX(); }
    bool scrollBarLeftOfMenu() const override { return false; }
};

// The amount a healer treats with: 医疗 (none when 0 or below) or 解毒 plus
// the worn items' 加医疗 or 加解毒 (every worn item of the item table, item
// 0 included); the detox amount counts only when the sum is above 0.
int32_t healingAmount(int16_t healer);
int32_t detoxAmount(int16_t healer);
