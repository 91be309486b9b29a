// The settings screen: the options of config.xml as labelled controls on
// one 640 x 480 page (four 0-to-8 number groups, the two-state buttons,
// the story-text colour dialog, the font chooser and the font offset).
// Every change acts and is saved at once; Escape closes the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGraphInterface;
class CObjButton;
class CObjRadioButton;
class CObjToggleButton;
class ZYR_Object;
enum class FontRefusal;

// The controls of the open screen (all null while it is closed).
struct SettingsControls {
    ZYR_Object* screen = nullptr;
    CGraphInterface* background = nullptr;
    CObjButton* numberButtons[4][9] = {};
    CObjRadioButton* groups[4] = {};
    CObjToggleButton* seeThrough = nullptr;
    CObjToggleButton* replay = nullptr;
    CObjToggleButton* menuStyle = nullptr;
    CObjToggleButton* buttonSound = nullptr;
    CObjToggleButton* skipButton = nullptr;
    CObjToggleButton* fullScreen = nullptr;
    CObjToggleButton* openGL = nullptr;
    CObjToggleButton* aspect = nullptr;
    CObjToggleButton* language = nullptr;
    CObjButton* colourButton = nullptr;
    CObjButton* fontButton = nullptr;
    CObjButton* fontOffsetButton = nullptr;
};
extern SettingsControls settingsControls;

// The font files the chooser offers, in the order the folder gave them.
extern std::vector<std::string> FontFileList;


// Builds the screen, runs it until Escape, tears it down: 0.
int32_t openSettings();
int32_t onSettingsMessage(int32_t type, int32_t code, void* data);
// Takes "resource/<name>" into FontFileList when the name is longer than
// four characters, ends in exactly ".TTF" or ".ttf", is neither
// "consola.ttf" nor "name_font.TTF", and fits the font path with "resource/".
void collectFontFile(const std::string& path);
// The caption of a font file: the name without its last four characters,
// "MSYH" read as "微软雅黑".
std::string fontCaption(const std::string& fileName);
// What the player is told of a chosen font its trial refused (GBK).
std::string refusedFontMessage(const std::string& fileName, FontRefusal refusal);
// The font chooser of the font button.  The font chosen is tried first
// (graphics/fonts.h): one that is refused is logged and told, is not saved,
// and the font in use stays.
void chooseFont();
