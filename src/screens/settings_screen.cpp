/*
 * Runs the settings page as a modal screen. openSettings builds the controls into the shared
 * settingsControls, hides the map layers and blocks in the loop. Meanwhile onSettingsMessage,
 * hooked to the page, draws the background and labels and passes keys and notices to the right
 * handler. Toggles and digits are applied as they change, with no step to confirm them. chooseFont
 * lists the font files, tries the chosen one and only then makes it the font in use. When the loop
 * ends, a teardown object shows the layers again and deletes the controls.
 */
#include "screens/settings_screen.h"

#include "base/text_encoding.h"
#include "base/zyr_color.h"
#include "files/folder_walk.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "base/log.h"
#include "graphics/fonts.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "platform/audio.h"
#include "ui/dialogs/obj_font_adjust.h"
#include "ui/dialogs/obj_palette.h"
#include "screens/screens_callouts.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_radio_button.h"
#include "ui/widgets/obj_toggle_button.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Shared by the building code, the message hook and chooseFont. A null pointer means that the
// control does not exist at the moment, so code that can run during building or closing has to
// check.
SettingsControls settingsControls;
// Names without the resource/ prefix, collected anew by each chooseFont; the font menu's answer is
// an index into this list.
std::vector<std::string> FontFileList;

namespace {

constexpr const char* kResourcePrefix = "resource/";
// Rows from top to bottom: battle speed, walking speed, music, sound. The values in openSettings
// and the branches of onNumberChosen follow the same order.
constexpr int32_t kRowY[4] = {90, 130, 170, 210};
constexpr int32_t kKeyF = 'f';
// Between the colour dialog's palette and the row below it.
constexpr int32_t kPaletteGap = 5;

struct Label {
    const char* text;
    int32_t x, y;
};
// These positions have to match the controls that openSettings places: the label at 20, 250
// belongs to the toggle at 200, 250.
constexpr Label kLabels[12] = {
    {"游戏字体(F)", 20, 50},       {"战斗速度(,或.)", 20, 90},   {"行走速度(;或')", 20, 130},
    {"音乐音量(-或=)", 20, 170},   {"音效音量([或])", 20, 210},  {"场景透视效果(F2)", 20, 250},
    {"自动保存战斗录像", 320, 250}, {"菜单风格", 20, 290},        {"按钮音效", 320, 290},
    {"显示跳过对话按钮", 20, 330}, {"窗口模式", 320, 330},       {"窗口大小可变", 20, 370},
};

// The pressed look (a chosen number) has its blue caption on a light chip:
// on the veil of the hover look it could not be read over a dark screen.
void paintButton(CObjButton* button)
{
    // The colours below are passed in the order normal, hover, pressed.
    const ZYR_COLOR unset, white(255, 255, 255, 255), blue(0, 0, 255, 255), dim(1, 1, 1, 95);
    const ZYR_COLOR chip(230, 230, 230, 255);
    button->setTextColors(unset, white, blue);
    button->setFillColors(unset, dim, chip);
    button->setBorderColors(unset, white, white);
}

constexpr int32_t kCaptionSize = 20;

// A caption as shown: "&x" marks the hot key and is not drawn.
std::string shownCaption(const std::string& caption)
{
    std::string shown;
    for (size_t i = 0; i < caption.size(); ++i) {
        // Both the mark and its letter are dropped, so "保存&r" is shown as "保存". A "&" at the very
        // end has no letter after it and is kept.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            continue;
        }
        shown += caption[i];
    }
    return shown;
}

int32_t captionWidth(const std::string& caption)
{
    // Measured without the hot-key mark, which would otherwise widen the button by characters that
    // are not drawn.
    return layoutRichText(shownCaption(caption).c_str(), kCaptionSize, 640).w + 4;
}

// The toggle keeps one size for both its captions: the wider one's, with
// the room its button keeps for the hot-key letter.
void fitBothCaptions(CObjToggleButton* toggle)
{
    CObjButton* inner = toggle->getButton();
    if (!inner)
        return;
    // With captions 84 and 104 wide and a hot-key room of 16, the button becomes 120 wide.
    const int32_t widest = std::max(captionWidth(toggle->getCaption(0)), captionWidth(toggle->getCaption(1)));
    toggle->resizeWithButton(uint32_t(widest + inner->hotKeyRoom()), inner->getHeight());
}

// c.screen must exist already, as it becomes the toggle's parent. A null key binds no setting, and
// the caller then sets the state itself, as for the full-screen toggle.
CObjToggleButton* makeToggle(const char* off, const char* on, int32_t x, int32_t y, const char* key)
{
    SettingsControls& c = settingsControls;
    auto* toggle = new CObjToggleButton(c.screen, off, on);
    if (CObjButton* inner = toggle->getButton())
        paintButton(inner);
    toggle->set_position(x, y);
    if (key)
        toggle->bindConfig(key, 0);
    fitBothCaptions(toggle);
    toggle->set_visible(true);
    toggle->set_enabled(true);
    return toggle;
}

// The file name in the font path (after "resource/").
std::string currentFontFile()
{
    // The length is bounded by the buffer, so the read stops there even if no terminator is found.
    const std::string path(fontPath, strnlen(fontPath, kFontPathSize));
    // "resource/abc.ttf" gives "abc.ttf"; a path without the prefix is returned whole.
    return path.rfind(kResourcePrefix, 0) == 0 ? path.substr(std::strlen(kResourcePrefix)) : path;
}

// Takes the pointer by reference so that the shared struct holds null afterwards, which the null
// checks elsewhere rely on. A control that was not made yet is null and passes through harmlessly.
template <class T>
void deleteControl(T*& control)
{
    delete control;
    control = nullptr;
}

// The groups go before the digit buttons they were built over, and the screen goes last because
// the controls are its children. It also copes with a page that was only partly built.
void closeScreen()
{
    SettingsControls& c = settingsControls;
    for (CObjRadioButton*& group : c.groups)
        deleteControl(group);
    deleteControl(c.fontButton);
    deleteControl(c.background);
    deleteControl(c.seeThrough);
    deleteControl(c.replay);
    deleteControl(c.menuStyle);
    deleteControl(c.buttonSound);
    deleteControl(c.skipButton);
    deleteControl(c.fullScreen);
    deleteControl(c.openGL);
    deleteControl(c.aspect);
    deleteControl(c.colourButton);
    deleteControl(c.fontOffsetButton);
    deleteControl(c.language);
    for (auto& row : c.numberButtons)
        for (CObjButton*& button : row)
            deleteControl(button);
    deleteControl(c.screen);
}

void showMapLayers(bool shown)
{
    for (int32_t layer = LAYER_SCREENS; layer <= LAYER_ANIMATION_SCRIPTS; ++layer)
        setLayerVisible(layer, shown);
}

// Finds the setting by comparing the sender with the stored pointers, then stores its state.
void onToggleChanged(CObjToggleButton* toggle)
{
    SettingsControls& c = settingsControls;
    const int32_t state = toggle->getState();
    if (toggle == c.seeThrough)
        ObstacleTransparent = state;
    else if (toggle == c.replay)
        AutoSaveReplay = state;
    else if (toggle == c.menuStyle)
        MenuStyle = state;
    else if (toggle == c.buttonSound)
        EnableButtonSound = state;
    else if (toggle == c.skipButton)
        EnableSkipButton = state;
    else if (toggle == c.aspect)
        KeepScreenRatio = state;
    else if (toggle == c.fullScreen) {
        // Full screen goes through the program's callout; while that is empty, the toggle flips
        // without effect.
        if (screensCallouts.setFullScreen)
            screensCallouts.setFullScreen(state);
    } else if (toggle == c.language) {
        Language = state;
        requestFullRedraw();
    } else if (toggle == c.openGL) {
        const ZYR_COLOR dark(1, 0, 0, 255);
        showMessageBox(state ? "需要重启游戏才能生效。如果重启后出现白屏，请按Alt-D并重启游戏即可"
                             : "需要重启游戏才能生效。重启后窗口大小不可改变(仍可全屏)",
                       &dark, nullptr);
        // Keeping the aspect ratio is offered only while OpenGL is on; openSettings applies the
        // same rule when the page opens.
        if (c.aspect) {
            c.aspect->set_visible(state == 1);
            c.aspect->set_enabled(state == 1);
        }
    }
}

// The buttons were added in digit order, so chosen is the digit itself, 0 to 8, and goes to the
// setter unchanged.
void onNumberChosen(CObjRadioButton* group)
{
    SettingsControls& c = settingsControls;
    const int32_t value = group->chosen;
    if (group == c.groups[0])
        setBattleSpeed(value);
    else if (group == c.groups[1])
        setWalkSpeed(value);
    else if (group == c.groups[2])
        setMusicVolume(value);
    else if (group == c.groups[3])
        setSoundVolume(value);
}

} // namespace

// Receives each path that chooseFont's directory walk reports and keeps the selectable fonts.
void collectFontFile(const std::string& path)
{
    const size_t prefix = std::strlen(kResourcePrefix);
    if (path.compare(0, prefix, kResourcePrefix) != 0)
        return;
    const std::string name = path.substr(prefix);
    // Drops names with nothing before the extension, such as ".ttf", and keeps the substr below
    // within the string.
    if (name.size() <= 4)
        return;
    const std::string extension = name.substr(name.size() - 4);
    // Only all-capital or all-small extensions pass; "abc.Ttf" is dropped.
    if (extension != ".TTF" && extension != ".ttf")
        return;
    if (name == "consola.ttf" || name == "name_font.TTF")
        return;
    // A name the font path could not hold whole would name another file.
    if (prefix + name.size() + 1 > size_t(kFontPathSize))
        return;
    // The prefix takes 9 characters and the terminator one, so a name here has at most
    // kFontPathSize - 10 and chooseFont can write the whole path.
    FontFileList.push_back(name);
}

std::string refusedFontMessage(const std::string& fileName, FontRefusal refusal)
{
    const std::string font = "字体「" + fontCaption(fileName) + "」";
    switch (refusal) {
    case FontRefusal::GlyphRefused:
        return font + "中有不能显示的字，原来的字体不变。";
    case FontRefusal::Slow:
        return font + "显示太慢，原来的字体不变。";
    // Any refusal without a case of its own is told as a font that cannot be opened.
    default:
        return font + "无法打开，原来的字体不变。";
    }
}

// Cuts the last four characters without looking at them: "abc.ttf" gives "abc", and a name of four
// or fewer gives an empty caption.
std::string fontCaption(const std::string& fileName)
{
    if (fileName.size() <= 4)
        return {};
    const std::string caption = fileName.substr(0, fileName.size() - 4);
    return caption == "MSYH" ? "微软雅黑" : caption;
}

// Each early return leaves the font in use unchanged. Once the trial is passed, the path, name,
// configuration, button caption and glyph offset are all brought in line with the new font.
void chooseFont()
{
    SettingsControls& c = settingsControls;
    if (!c.fontButton)
        return;
    c.fontButton->set_visible(false);
    // Shows the button again on whichever return is taken. It looks the button up anew, because
    // the menu and the message box run in between and the control might be gone by then.
    struct ShowAgain {
        ~ShowAgain()
        {
            if (settingsControls.fontButton)
                settingsControls.fontButton->set_visible(true);
        }
    } again;
    FontFileList.clear();
    walkDirectory("resource", [](const std::string& path) { collectFontFile(path); }, false);
    const std::string current = currentFontFile();
    const auto at = std::find(FontFileList.begin(), FontFileList.end(), current);
    // The menu opens on the font in use, so without that font in the list no menu is shown.
    if (at == FontFileList.end())
        return;
    CObjMenu menu(0);
    // The list drops over the page's digit rows: on a dense ground.
    menu.setStyleColor(CObjMenu::COLOUR_FILL, colorDenseShade);
    // Font file names are Latin letters: room for their descenders inside
    // the lit item's frame.
    menu.extraButtonHeight = 8;
    const ZYR_COLOR unset;
    // Items are added in list order, which lets the menu's answer index FontFileList directly.
    for (const std::string& name : FontFileList)
        menu.addItem(fontCaption(name).c_str(), nullptr, &unset, 1);
    menu.set_position(c.fontButton->getX(), c.fontButton->getY());
    menu.current = int32_t(at - FontFileList.begin());
    const int32_t chosen = menu.show(true, false, true);
    // A negative answer means that nothing was picked.
    if (chosen < 0 || chosen >= int32_t(FontFileList.size()))
        return;
    const std::string name = FontFileList[size_t(chosen)];
    // The font is tried before it is taken; one that is refused is told and
    // the font in use stays (the game's font always is taken).
    const std::string path = kResourcePrefix + name;
    if (path != kGameFontPath) {
        const FontTrial trial = tryFont(path.c_str());
        if (!trial.taken()) {
            logWarning("Font %s is refused: %s; the font in use stays.\n", path.c_str(), trial.reason.c_str());
            const ZYR_COLOR dark(1, 0, 0, 255);
            showMessageBox(refusedFontMessage(name, trial.refusal).c_str(), &dark, nullptr);
            return;
        }
    }
    // Written only after the trial, and before the default fonts are set and the offset is
    // measured, since the measuring reads this path.
    std::snprintf(fontPath, sizeof fontPath, "%s", path.c_str());
    FontName = name;
    if (ScreenSurface)
        ScreenSurface->setDefaultFonts();
    if (UserConfig) {
        UserConfig->setString(kFontNameKey, name, "");
        UserConfig->trySave();
    }
    if (c.fontButton)
        c.fontButton->setCaption(fontCaption(name).c_str());
    // A font with a known offset uses it, and the adjust button is hidden. A negative answer means
    // there is none: the offset is then measured, saved as FontOffset and left open to adjustment.
    const int builtIn = fontOffsetFor(name);
    if (builtIn >= 0) {
        glyphOffset = builtIn;
        if (c.fontOffsetButton)
            c.fontOffsetButton->set_visible(false);
    } else {
        // With no screen surface there is nothing to measure with, and the offset becomes 0.
        const int measured = ScreenSurface ? ScreenSurface->measureFontTopOffset(fontPath, ScreenSurface->chineseFontSize)
                                           : 0;
        FontOffset = measured;
        glyphOffset = measured;
        if (UserConfig) {
            UserConfig->setInt("FontOffset", measured, "");
            UserConfig->trySave();
        }
        if (c.fontOffsetButton)
            c.fontOffsetButton->set_visible(true);
    }
    requestFullRedraw();
}

int32_t openSettings()
{
    SettingsControls& c = settingsControls;
    // Runs on every way out, an exception during building included, so the map layers do not stay
    // hidden and no control is left behind.
    struct Teardown {
        ~Teardown()
        {
            showMapLayers(true);
            closeScreen();
        }
    } teardown;
    c.screen = new ZYR_Object(KIND_HOLDER, nullptr);
    c.screen->set_message_hook(onSettingsMessage);
    // If the picture cannot be loaded, the message hook draws neither the background nor the
    // labels, but the controls still work.
    c.background = loadImageSurface("resource/1.png");

    for (int32_t row = 0; row < 4; ++row)
        for (int32_t k = 0; k < 9; ++k) {
            auto* button = new CObjButton(c.screen, std::to_string(k).c_str());
            paintButton(button);
            // Digits stand 40 apart and are 30 wide, leaving gaps of 10: digit 3 of the first row
            // is at 320, 90.
            button->set_position(200 + 40 * k, kRowY[row]);
            button->set_size(30, 30);
            button->set_visible(true);
            button->set_enabled(true);
            c.numberButtons[row][k] = button;
        }

    c.seeThrough = makeToggle("已关闭", "已打开", 200, 250, "ObstacleTransparent");
    c.replay = makeToggle("不保存&r", "保存&r", 500, 250, "AutoSaveReplay");
    c.menuStyle = makeToggle("经典&q", "Q版&q", 200, 290, "MenuStyle");
    c.buttonSound = makeToggle("已关闭&s", "已打开&s", 500, 290, "EnableButtonSound");
    c.skipButton = makeToggle("已禁用&d", "已启用&d", 200, 330, "EnableSkipButton");
    c.fullScreen = makeToggle("切换到全屏&g", "切换到窗口&g", 500, 330, nullptr);
    // This toggle has no settings key, so its state is taken from FullScreen.
    c.fullScreen->setState(FullScreen ? 1 : 0);
    c.openGL = makeToggle("已禁用&w", "已启用&w", 200, 370, "OpenGL");
    c.aspect = makeToggle("不保持比例&k", "保持长宽比&k", 300, 370, "KeepScreenRatio");
    if (c.openGL->getState() == 0) {
        c.aspect->set_visible(false);
        c.aspect->set_enabled(false);
    }
    c.colourButton = new CObjButton(c.screen, "配置对话文字颜色&e");
    paintButton(c.colourButton);
    c.colourButton->set_position(200, 410);
    c.colourButton->set_visible(true);
    c.colourButton->set_enabled(true);
    c.language = makeToggle("切换至繁体中文&c", "切换至简体中文&c", 400, 410, "Language");

    const int values[4] = {BattleSpeed, WalkSpeed, MusicVolume, SoundVolume};
    for (int32_t row = 0; row < 4; ++row) {
        c.groups[row] = new CObjRadioButton(c.screen, 9, c.numberButtons[row]);
        c.groups[row]->set_visible(true);
        c.groups[row]->set_enabled(true);
        // Only digits 0 to 8 have a button, so a stored 12 lights 8 and a stored -1 lights 0.
        c.groups[row]->setChosen(std::clamp(values[row], 0, 8));
    }

    c.fontButton = new CObjButton(c.screen, "");
    paintButton(c.fontButton);
    c.fontButton->setCaption(fontCaption(currentFontFile()).c_str());
    c.fontButton->set_position(200, 45);
    c.fontButton->set_size(100, 30);
    c.fontButton->setHotKey('f');
    c.fontButton->set_visible(true);
    c.fontButton->set_enabled(true);

    c.fontOffsetButton = new CObjButton(c.screen, "调整字体偏移&t");
    paintButton(c.fontOffsetButton);
    // Placed from the font button's right edge, so that button needs its position and size first:
    // 200 + 100 + 50 puts this one at x 350.
    c.fontOffsetButton->set_position(c.fontButton->getX() + int32_t(c.fontButton->getWidth()) + 50,
                                     c.fontButton->getY());
    c.fontOffsetButton->set_enabled(true);
    // The same rule as in chooseFont: adjusting is offered only for a font without a known offset.
    c.fontOffsetButton->set_visible(fontOffsetFor(currentFontFile()) < 0);

    showMapLayers(false);
    c.screen->set_visible(true);
    c.screen->set_enabled(true);
    c.screen->put_obj_to_layer(LAYER_DIALOGUE);
    c.screen->set_focus(true);
    // Blocks until Escape ends the loop; the return value is 0 in any case.
    c.screen->run_modal_loop();
    return 0;
}

// Returns 1 for Escape, F and the clicks it handles. Digit and toggle notices are applied too but
// answered with 0.
int32_t onSettingsMessage(int32_t type, int32_t code, void* data)
{
    SettingsControls& c = settingsControls;
    // This notice comes before the page's controls are drawn, so the background and labels end up
    // beneath them.
    if (type == MSG_NOTICE && code == NOTICE_BEFORE_DRAW) {
        if (c.background && ScreenSurface) {
            c.background->blitTo(ScreenSurface, 0, 0);
            const ZYR_COLOR blue(0, 0, 255, 255);
            for (const Label& label : kLabels) {
                const ZYR_RECT box{label.x, label.y, 190, 30};
                ScreenSurface->drawBoldTextInRect(&box, label.text, &blue);
            }
        }
        return 0;
    }
    // For anything but a key press the value is negative, and the message falls through to the
    // notices below.
    const int32_t key = pressedKey(type, code, data);
    if (key == KEYSYM_ESCAPE) {
        if (c.screen)
            c.screen->end_modal_loop();
        return 1;
    }
    if (key == kKeyF) {
        chooseFont();
        return 1;
    }
    // The remaining keys go to the children, where the hot keys from the captions are answered.
    if (key >= 0)
        return c.screen ? c.screen->send_message_to_children(type, code, data) : 0;
    if (type != MSG_NOTICE || !data)
        return 0;
    if (code == NOTICE_RADIO_CHOSEN) {
        // The sender is compared with the page's own groups before it is used as one.
        for (CObjRadioButton* group : c.groups)
            if (group == data)
                onNumberChosen(group);
        return 0;
    }
    if (code == NOTICE_TOGGLE_CHANGED) {
        // The cast relies on this notice being sent by toggles, with the toggle itself as data.
        onToggleChanged(static_cast<CObjToggleButton*>(data));
        return 0;
    }
    if (code == NOTICE_CLICKED) {
        // With the language toggle at y 410, the palette's floor becomes 405.
        if (data == c.colourButton) {
            CObjColorConfDlg dialog;
            // The palette's foot stays above the last row (the talk colours'
            // and the language's buttons), whose captions it would run along.
            if (c.language)
                dialog.paletteFloor = c.language->getY() - kPaletteGap;
            dialog.run();
            return 1;
        }
        // The dialog opens 10 below the button, with their left edges in line.
        if (data == c.fontOffsetButton) {
            CObjFontAdjust dialog;
            dialog.set_position(c.fontOffsetButton->getX(),
                                c.fontOffsetButton->getY() + int32_t(c.fontOffsetButton->getHeight()) + 10);
            dialog.run();
            return 1;
        }
        if (data == c.fontButton) {
            chooseFont();
            return 1;
        }
    }
    return 0;
}
