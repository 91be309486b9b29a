/*
 * Cuts the button pictures of a role out of sheets and runs the menu that changes an equipped art.
 * The picture loaders go from the role's portrait number to a path, load the sheet and let
 * cutPicture copy its parts into surfaces the caller must delete. The chooser builds its rows with
 * equippableSkills, shows them modally and writes the chosen art straight into the role's record.
 * Loaders that fail leave null slots, and a menu left without a choice leaves the record alone.
 */
#include "world/media/role_buttons.h"

#include "base/log.h"
#include "files/file_services.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/game_data.h"
#include "world/records/description_texts.h"
#include "world/records/text_building.h"

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Portrait numbers above this ask for an "i" picture first; the remainder after dividing by it
// names the ordinary one.
constexpr int32_t kVariantBase = 10000;
constexpr int32_t kDefaultHeadVariant = 528;

// The role's portrait number; false for a role outside the table.
bool portraitOf(int32_t role, int32_t& portrait)
{
    // `portrait` is left untouched when the role has no record.
    const RoleRecord* record = gameData.role(role);
    if (!record)
        return false;
    portrait = (*record)[RoleField::Figure];
    return true;
}

// Copies of the rectangles of the picture into out[0..count-1]; all empty
// and false when one cannot be made.
bool cutPicture(CGraphInterface* picture, const ZYR_RECT* parts, int count, CGraphInterface** out)
{
    // The slots must be null on entry: after a failure the clean-up deletes all `count` of them,
    // including those not yet reached.
    for (int i = 0; i < count; ++i) {
        out[i] = picture->copyRect(&parts[i]);
        if (!out[i]) {
            for (int j = 0; j < count; ++j) {
                delete out[j];
                out[j] = nullptr;
            }
            return false;
        }
    }
    return true;
}

} // namespace

int32_t loadRoleQPortraits(int32_t role, CGraphInterface* out[2])
{
    out[0] = out[1] = nullptr;
    int32_t p = 0;
    if (!portraitOf(role, p))
        return 0;
    const int32_t n = p % kVariantBase;
    char path[80];
    std::snprintf(path, sizeof path, "resource/Button/Qpng/%di.png", n);
    // Portrait 10012 tries 12i.png and falls back to 12.png. Portrait 12 goes straight to 12.png,
    // whether or not 12i.png exists.
    if (p <= kVariantBase || !fileExists(path))
        std::snprintf(path, sizeof path, "resource/Button/Qpng/%d.png", n);
    std::unique_ptr<CGraphInterface> picture(loadImageSurface(path));
    if (!picture)
        return 0;
    const int w = picture->width, h = picture->height;
    // Rectangles are x, y, width, height. An odd width loses its last column: 101 gives two halves
    // of 50.
    const ZYR_RECT halves[2] = {{0, 0, w / 2, h}, {w / 2, 0, w / 2, h}};
    return cutPicture(picture.get(), halves, 2, out) ? 1 : 0;
}

int32_t loadRoleSmallHeads(int32_t role, CGraphInterface* out[3])
{
    out[0] = out[1] = out[2] = nullptr;
    int32_t p = 0;
    if (!portraitOf(role, p))
        return 0;
    char path[120];
    // These two numbers are settled first because their pictures lie in another folder and do not
    // follow the numbered names.
    if (p == 0) {
        std::snprintf(path, sizeof path, "%s", "mirel/pic/主菜单界面及其子界面/SamllHead/0.png");
    } else if (p == kDefaultHeadVariant) {
        std::snprintf(path, sizeof path, "%s", "mirel/pic/主菜单界面及其子界面/SamllHead/0i.png");
    } else {
        // Unlike the Q portraits, the "i" name keeps the whole number: 10012 tries 10012i.png,
        // then 12.png.
        std::snprintf(path, sizeof path, "resource/button/samllhead/%di.png", p);
        if (p <= kVariantBase || !fileExists(path))
            std::snprintf(path, sizeof path, "resource/button/samllhead/%d.png", p % kVariantBase);
    }
    std::unique_ptr<CGraphInterface> picture(loadImageSurface(path));
    if (!picture)
        return 0;
    // Rows left over by the division are dropped: a height of 100 gives strips of 33 starting at
    // 0, 33 and 66.
    const int w = picture->width, third = picture->height / 3;
    const ZYR_RECT strips[3] = {{0, 0, w, third}, {0, third, w, third}, {0, 2 * third, w, third}};
    return cutPicture(picture.get(), strips, 3, out) ? 1 : 0;
}

std::string equipSkillTooltip(int32_t art)
{
    const SkillRecord* skill = gameData.skill(art);
    std::string tooltip;
    if (skill && (*skill)[SkillField::PassiveText] > 0)
        tooltip += richColour(5) + "装备效果：" + talkString((*skill)[SkillField::PassiveText]) + "#";
    if (skill && (*skill)[SkillField::UseText] > 0)
        tooltip += richColour(207) + "使用效果：" + talkString((*skill)[SkillField::UseText]) + "#";
    return tooltip;
}

std::vector<EquipSkillItem> equippableSkills(int32_t role, int32_t kind)
{
    std::vector<EquipSkillItem> items;
    const RoleRecord* record = gameData.role(role);
    // The smaller limit wins, so a larger setting in the game data cannot lead the loop past the
    // record's art slots.
    const int slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    for (int k = 0; record && k < slots; ++k) {
        const int16_t art = (*record)[RoleField::ArtFirst + k];
        const SkillRecord* skill = art > 0 ? gameData.skill(art) : nullptr;
        // Kind 0 matches art kind 5 and kind 1 matches 6. Arts without an equip text are not
        // offered, even if they have a use text.
        if (!skill || (*skill)[SkillField::Kind] != kind + 5 || (*skill)[SkillField::PassiveText] <= 0)
            continue;
        items.push_back({artName(art), equipSkillTooltip(art), art});
    }
    // Added even when the role has no record or no fitting art, so the menu has at least one row
    // and an art can be taken off.
    items.push_back({"(空)", "", -1});
    return items;
}

bool chooseEquippedSkill(int32_t role, int32_t kind, int32_t x, int32_t y)
{
    constexpr int32_t kMostRows = 12;
    RoleRecord* record = gameData.role(role);
    // `kind` is later added to a field number for writing, so any other value would overwrite a
    // different field of the record.
    if (!record || (kind != 0 && kind != 1)) {
        logWarning("The equipped-art chooser was asked for role %d, kind %d.\n", role, kind);
        return false;
    }
    const std::vector<EquipSkillItem> items = equippableSkills(role, kind);
    CObjMenu menu(0);
    const ZYR_COLOR styleColour;
    // Rows are added in the order of `items`, so the row number the menu returns indexes that
    // vector directly.
    for (const EquipSkillItem& item : items)
        menu.addItem(item.text.c_str(), item.tooltip.c_str(), &styleColour, 1);
    if (x < 1)
        x = 270;
    const int32_t titleY = y < 1 ? 50 : y;
    menu.set_position(x, titleY + 30);
    if (int32_t(items.size()) > kMostRows)
        menu.visibleRows = kMostRows;
    menu.tooltipRect = ZYR_RECT{40, 385, 560, 90};
    // The art's description (the tooltip, in the menu's fill) stands over
    // the panel's light ground: the dense ground of the notices over menus,
    // so that it reads.
    menu.setStyleColor(CObjMenu::COLOUR_FILL, ZYR_COLOR(1, 1, 1, 230));

    // The title is a box of its own that must stay in scope while the menu runs, since it is
    // removed on return.
    CObjMsgBox title(nullptr);
    const ZYR_COLOR titleColour = paletteColor(33, 255);
    const ZYR_RECT titleRect{x, titleY, 90, 28};
    title.showText(kind == 0 ? "选择内功" : "选择轻功", &titleColour, &titleRect);

    // An answer outside the rows means nothing was chosen. The last row is a real choice and
    // stores -1.
    const int32_t chosen = menu.show(true, false, true);
    if (chosen < 0 || chosen >= int32_t(items.size()))
        return false;
    (*record)[RoleField::InternalArt + kind] = items[size_t(chosen)].art;
    return true;
}
