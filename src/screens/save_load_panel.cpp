/*
 * Shows the save or load slots as a modal panel and passes the chosen slot on to the saving or
 * loading code. The run method builds the title, buttons and radio group and then blocks in the
 * modal loop. There the group's notices swap the screenshot that draw paints, and finally put the
 * choice in result. The functions at the end make a parentless panel, run it and act on the index.
 * Slot indexes start at 0 while save files are numbered from 1, hence the index + 1 at the calls.
 * After -2 the panel is gone and must not be touched.
 */
#include "screens/save_load_panel.h"

#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "files/file_services.h"
#include "files/player_file_gate.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_radio_button.h"
#include "world/maps/lead_role.h"
#include "world/saves/save_game.h"
#include "world/saves/save_thumbnail.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kBackground = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板F.png";
constexpr const char* kLoadTitle = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/标题贴图/logo-C32读档.png";
constexpr const char* kSaveTitle = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/标题贴图/logo-C31存档.png";
constexpr const char* kPictureFolder = "mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/";
constexpr int kAutoSlotPicture = 99;
constexpr int kPanelWidth = 595, kPanelHeight = 480;
constexpr int kScreenshotWidth = 520, kScreenshotHeight = 390;

// A slot button's picture: number 1..10, or 99 for the automatic slot.
std::string slotPicture(int number, char look)
{
    char path[300];
    snprintf(path, sizeof path, "%s按键贴图/按键31-进度-%d%c.png", kPictureFolder, number, look);
    return path;
}

// Takes the number counted from 1: index 0 is looked up as save/mirel_save1.zx, the automatic slot
// as save/mirel_save11.zx.
std::string slotFile(int slot)
{
    return "save/mirel_save" + std::to_string(slot) + ".zx";
}

} // namespace

CObjPanelSaveLoad::CObjPanelSaveLoad(ZYR_Object* parent) : ZYR_Object(KIND_SAVE_PANEL, parent)
{
    if (!parent)
        put_obj_to_layer(7);
}

CObjPanelSaveLoad::~CObjPanelSaveLoad()
{
    delete surface_;
    surface_ = nullptr;
    deleteSlots();
    // Only a borrowed pointer; slotPictures owns the picture and frees it.
    screenshot = nullptr;
}

// The group goes before the buttons it was built over. The swap empties the member first, so
// nothing that runs during a button's destruction can find a stale pointer in it.
void CObjPanelSaveLoad::deleteSlots()
{
    delete group;
    group = nullptr;
    std::vector<CObjButton*> old;
    old.swap(buttons);
    for (CObjButton* button : old)
        delete button;
}

// An index out of range gives false, so "not empty" does not prove that the index is valid.
bool CObjPanelSaveLoad::slotEmpty(int index) const
{
    return index >= 0 && index < kLoadSlots && emptySlots[index];
}

int CObjPanelSaveLoad::run(int loadModeFlag, int cancelFlag)
{
    set_visible(true);
    set_enabled(true);
    set_size(kPanelWidth, kPanelHeight);
    set_position(0, 0);
    loadMode = loadModeFlag != 0;
    cancelAllowed = cancelFlag != 0;
    elevenSlots = loadMode;
    // The panel can be deleted inside the loop, and then even reading result would touch freed
    // memory. The id taken beforehand is what the check afterwards goes by.
    const uint32_t id = getId();
    build();
    if (!getParent())
        set_focus(true);
    run_modal_loop();
    if (!is_object_alive(id))
        return -2;
    return result;
}

void CObjPanelSaveLoad::build()
{
    if (!getParent()) {
        std::unique_ptr<CGraphInterface> background(loadImageSurface(kBackground));
        std::unique_ptr<CGraphInterface> title(loadImageSurface(loadMode ? kLoadTitle : kSaveTitle));
        delete surface_;
        surface_ = nullptr;
        // A missing background or title leaves surface_ null and draw skips it, whereas a missing
        // button picture ends the build with an exception.
        if (background && title) {
            // Zoomed first, since the new surface's size and the centring of the title are taken
            // from the background afterwards.
            background->zoomTo(kLogicalScreenWidth, kLogicalScreenHeight, 1);
            surface_ = createSurface(background->width, background->height, 0);
            background->blitTo(surface_, 0, 0);
            title->blitTo(surface_, (background->width - title->width) / 2, 0);
        }
    }

    deleteSlots();
    // A save made since the last run has a new picture.
    screenshot = nullptr;
    for (auto& picture : slotPictures)
        picture.reset();
    // Cleared together with the pictures: a mark left true would make showScreenshot show nothing
    // without trying the file.
    slotPictureRead.fill(false);
    const int count = elevenSlots ? kLoadSlots : kSaveSlots;
    for (int i = 0; i < count; ++i) {
        // Index 0 takes picture 1 and index 10 takes picture 99. When saving, the loop stops after
        // index 9, so the automatic slot is not offered.
        const int number = i == kLoadSlots - 1 ? kAutoSlotPicture : i + 1;
        std::unique_ptr<CGraphInterface> normal(loadImageSurface(slotPicture(number, 'a').c_str()));
        std::unique_ptr<CGraphInterface> lit(loadImageSurface(slotPicture(number, 'b').c_str()));
        if (!normal || !lit)
            throw ZYR_Exception(ERR_OPEN, "图片资源读取失败");
        auto* button = new CObjButton(nullptr, nullptr);
        buttons.push_back(button);
        button->setPictures(normal.get(), lit.get(), lit.get());
        // With a picture 30 high, index 2 lands at 36 * 2 + 80 = 152.
        button->set_position(530, (normal->height + 6) * i + 80);
        button->resetOnLeave = false;
        PlayerFileRead pass(PlayerFileKind::SaveSlot); // whether the slot opens
        emptySlots[i] = !fileExists(slotFile(i + 1).c_str());
    }
    // Buttons were added in slot order, so the group's current and chosen are slot indexes.
    group = new CObjRadioButton(this, buttons);
    group->keyboardEnabled = true;
    group->wrap = true;
    group->setCurrent(initialSlot);
}

void CObjPanelSaveLoad::showScreenshot(int index)
{
    screenshot = nullptr;
    if (slotEmpty(index) || index < 0 || index >= kLoadSlots)
        return;
    // Marked before the load, so a save without a picture is tried once and not at each return of
    // the highlight.
    if (!slotPictureRead[size_t(index)]) {
        slotPictureRead[size_t(index)] = true;
        slotPictures[size_t(index)].reset(loadSlotPicture(index + 1, kScreenshotWidth, kScreenshotHeight));
    }
    screenshot = slotPictures[size_t(index)].get();
}

void CObjPanelSaveLoad::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, getX(), getY());
    if (screenshot && ScreenSurface) {
        // The black box lies 10 right of and below the picture, so only a shadow along two edges
        // stays visible.
        ScreenSurface->fillRect(30, 70, screenshot->width, screenshot->height, &colorBlack);
        screenshot->blitTo(ScreenSurface, 20, 60);
    } else if (ScreenSurface) {
        // Without a highlighted slot the index is -1, which does not count as empty, and the text
        // for a missing screenshot is drawn.
        const int current = group ? group->current : -1;
        ScreenSurface->drawText(30, 70, slotEmpty(current) ? "空存档" : "暂无截图", &colorBlack);
    }
    ZYR_Object::draw();
}

int32_t CObjPanelSaveLoad::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0; // `result` is the panel's choice
    if (handledByBase(type, code, data, answer))
        return answer;
    if (type == MSG_KEY && code == KEY_PRESS) {
        // Escape is consumed even when cancelling is not allowed; the loop then simply runs on.
        if (pressedKey(type, code, data) == KEYSYM_ESCAPE) {
            result = -1;
            if (cancelAllowed)
                end_modal_loop();
            return 1;
        }
        return send_message_to_children(type, code, data);
    }
    if (type != MSG_NOTICE || !group || data != group)
        return 0;
    if (code == NOTICE_RADIO_SELECT) {
        if (group->current >= 0)
            showScreenshot(group->current);
        invalidate();
        return 1;
    }
    if (code == NOTICE_RADIO_CHOSEN) {
        const int chosen = group->chosen;
        // An empty slot may be chosen for saving. When loading, the notice is consumed and the
        // panel stays open.
        if (chosen < 0 || !loadMode || !slotEmpty(chosen)) {
            result = chosen;
            end_modal_loop();
        }
        return 1;
    }
    return 0;
}

int chooseLoadSlot()
{
    std::unique_ptr<CObjPanelSaveLoad> panel(new CObjPanelSaveLoad(nullptr));
    const int index = panel->run(1, 1);
    // Without the release the unique_ptr would delete the panel a second time.
    if (index == -2)
        panel.release(); // deleted while it ran
    return index;
}

int chooseAndLoadGame()
{
    const int index = chooseLoadSlot();
    if (index < 0)
        return index;
    const int loaded = loadGameAndResume(index + 1);
    if (loaded >= 0)
        updateLeadFigureBase();
    return loaded;
}

int chooseAndSaveGame()
{
    // The inner block destroys the panel before saveGame starts.
    int index;
    {
        std::unique_ptr<CObjPanelSaveLoad> panel(new CObjPanelSaveLoad(nullptr));
        index = panel->run(0, 1);
        if (index == -2)
            panel.release();
    }
    if (index >= 0)
        saveGame(index + 1);
    return index;
}
