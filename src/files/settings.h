// The game's settings.  Every user setting lives twice: as a key of the store
// `UserConfig` ("config.xml", plain, written back by the game) and as a global
// below that the game reads directly.  `GameConfig` ("gamec.zml", scrambled)
// holds game-wide keys and is read-only.  `loadSettings` fills every global
// from the stores, writing missing keys back with their default and comment;
// the setters change one setting, store it and save "config.xml" at once.
#pragma once

#include "base/zyr_color.h"

#include <cstdint>
#include <string>

class CXMLConfig;
class CPatchConfig;

// ---- The stores (made by loadSettings, deleted by releaseConfigs) ----------

// "config.xml": every user setting.
extern CXMLConfig* UserConfig;
// Set before loadSettings by a program that only checks (a replay's verify):
// "config.xml" is read as it is and never written.
extern bool userConfigReadOnly;
// "gamec.zml": game-wide settings, read-only.
extern CXMLConfig* GameConfig;
// "gamepatch.zml": the history of the installed versions.
extern CPatchConfig* InstalledPatches;
// "updatepatch.zml": the description fetched by the updater (made by the
// patch notice and the update dialog; deleted at shutdown).
extern CPatchConfig* UpdatePatches;

// File names of the stores.
extern const char* const kUserConfigFile;     // "config.xml"
extern const char* const kGameConfigFile;     // "gamec.zml"
extern const char* const kInstalledPatchFile; // "gamepatch.zml"
extern const char* const kUpdatePatchFile;    // "updatepatch.zml"

// The Chinese font's key of "config.xml", its default file name and the
// key's comment (GBK).
extern const char* const kFontNameKey;     // "FontName"
extern const char* const kFontNameDefault; // "MSYH.TTF"
extern const char* const kFontNameComment;

// ---- Keys of "config.xml", in the order they are read ----------------------

extern int OpenGL;              // 1 OpenGL surface, 0 software surface (full screen forces 0)
extern int AntiAlias;           // smoothing of a scaled OpenGL picture (cleared by initGame)
extern int Audio;               // 0 silences all music and sound
extern int Language;            // 0 simplified, 1 traditional characters (kept in base/text_encoding.cpp)
extern int ShowLifeBar;         // life bars in battle
extern int FullScreen;          // full-screen window
extern int RefreshRate;         // frames per second, 10..60
extern int WalkSpeed;           // 0..8
extern int BattleSpeed;         // 0..8
extern int MusicVolume;         // 0..8
extern int SoundVolume;         // 0..8
extern int ObstacleTransparent; // see-through obstacles on the battle field
extern int ShowGridOnBField;    // movable cells drawn on the battle field
extern int EnableSkipButton;    // the skip-dialogue button is shown during waits
extern int EnableButtonSound;   // hover and press sounds of buttons
extern int MenuStyle;           // 0 classic main menu, 1 Q-style main menu
extern int AutoUpdate;          // background updater and patch notice
extern int FirstTimeRun;        // first-run notice
extern int ShowFPS;             // frame-rate counter
// Color1 .. Color4 are kept in bracketColors.
extern int WindowWidth;         // window size with the OpenGL surface
extern int WindowHeight;
extern int KeepScreenRatio;     // keep the aspect ratio when the window is scaled
extern int ShowHitRate;         // hit-rate display 0, 1 or 2
extern int AutoSaveReplay;      // replay saved after each live battle
extern std::string FontName;    // Chinese font file under "resource/"
extern int FontOffset;          // vertical lift of a font that has no built-in one
extern int PicCacheSize;        // picture-id cache limit in MiB, as read
extern int PNGPicCacheSize;     // picture-file cache limit in MiB, as read

// ---- Keys of "gamec.zml" ---------------------------------------------------

// When set, an incompatible new-game-plus profile is reported once (then the
// profile reader clears it in memory).
extern int RemindIncompatible;

// ---- Globals set from the settings -------------------------------------------

// The four story-text colours of the brackets 〈 「 『 【 (Color1 .. Color4).
extern ZYR_COLOR bracketColors[4];
// Milliseconds between two steps of a walking figure (40 before loading).
extern int32_t walkStepInterval;
// Path of the Chinese font file, "resource/" + FontName.
constexpr int kFontPathSize = 100;
extern char fontPath[kFontPathSize];
// Vertical lift of Chinese glyphs: the built-in offset of a known font file,
// else FontOffset.
extern int32_t glyphOffset;
// Save games and the new-game-plus profile are written compressed while set.
extern bool compressSaves;
// Byte limits of the picture-id cache and the picture-file cache.
extern int64_t picCacheLimitBytes;
extern int64_t pngPicCacheLimitBytes;

// ---- Operations --------------------------------------------------------------

// Reads every setting (called once by initGame, which then loads the installed
// patch history and starts the updater).
void loadSettings();
// Saves "config.xml" (a failure is logged, nothing is thrown) and deletes the
// two settings stores; releaseConfigs does this at shutdown.
void releaseSettingStores();

// 0..8; each stores the value, writes its key and saves "config.xml" when it
// differs from the current one.
void setWalkSpeed(int speed);
// Milliseconds between two walking steps at walking speed 0..8.
int32_t walkStepIntervalOf(int speed);
void setBattleSpeed(int speed);
void setMenuStyle(int style);
void setButtonSound(int on);
// The setters that act on the running game (full screen, life bars) are in
// game/game_settings.h, the volumes in platform/audio.h.

// Writes one setting of "config.xml" (its comment untouched) and saves; a
// save that fails is logged, and the value stays in force in memory.
void storeSetting(const char* key, int value);

// Window size remembered when full screen is entered, restored when it is
// left (640 x 480 before that).
extern int rememberedWindowWidth;
extern int rememberedWindowHeight;

// The built-in vertical offset of one of the known font files (name without
// folder, compared exactly), or -1.
int fontOffsetFor(const std::string& fontFileName);

// Cache limit in bytes for a size in MiB: n MiB for 0..1024, 1 GiB above,
// 0 when negative.
int64_t cacheLimitFromMiB(int mib);

// Puts every settings global back to its value before loading (the stores
// are left alone).  For tests that must not leak state into each other.
void resetSettingsGlobals();
