#include "files/settings.h"

#include "base/log.h"

#include <algorithm>

#include "files/xml_config.h"

#include <cstdio>
#include <cstring>

CXMLConfig* UserConfig = nullptr;
bool userConfigReadOnly = false;
CXMLConfig* GameConfig = nullptr;
CPatchConfig* InstalledPatches = nullptr;
CPatchConfig* UpdatePatches = nullptr;

const char* const kUserConfigFile = "config.xml";
const char* const kGameConfigFile = "gamec.zml";
const char* const kInstalledPatchFile = "gamepatch.zml";
const char* const kUpdatePatchFile = "updatepatch.zml";
const char* const kFontNameKey = "FontName";
const char* const kFontNameDefault = "MSYH.TTF";
const char* const kFontNameComment = "中文字体。非Windows系统下区分大小写";

int OpenGL;
int AntiAlias;
int Audio;
int ShowLifeBar;
int FullScreen;
int RefreshRate;
int WalkSpeed;
int BattleSpeed;
int MusicVolume;
int SoundVolume;
int ObstacleTransparent;
int ShowGridOnBField;
int EnableSkipButton;
int EnableButtonSound;
int MenuStyle;
int AutoUpdate;
int FirstTimeRun;
int ShowFPS;
int WindowWidth;
int WindowHeight;
int KeepScreenRatio;
int ShowHitRate;
int AutoSaveReplay;
std::string FontName;
int FontOffset;
int PicCacheSize;
int PNGPicCacheSize;
int RemindIncompatible;

ZYR_COLOR bracketColors[4];
int32_t walkStepInterval;
char fontPath[kFontPathSize];
int32_t glyphOffset;
bool compressSaves;
int64_t picCacheLimitBytes;
int64_t pngPicCacheLimitBytes;

namespace {

// A file name alone: not empty, no '/', not "." or "..".  (A backslash is a
// letter here, and the second byte of many GBK characters.)
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// One integer key of "config.xml": its name, default, comment and global.
struct IntKey {
    const char* name;
    int defaultValue;
    const char* comment;
    int* global;
};

constexpr uint32_t kDefaultBracketColors[4] = {0xFF00FF00, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF0000};
constexpr const char* kColorKeys[4] = {"Color1", "Color2", "Color3", "Color4"};

const char* const kInitialFontPath = "resource/华文中宋.ttf";
constexpr const char* kFontFolder = "resource/";
constexpr int32_t kInitialWalkStepInterval = 40;

// The integer keys in the order they are read, in three runs around the walk
// speed (applied right after ShowGridOnBField) and the colours.
const IntKey kKeysBeforeWalk[] = {
    {"OpenGL", 1, "是否使用OpenGL绘图。1-使用OpenGL，0-使用软件绘图", &OpenGL},
    {"AntiAlias", 1, "当游戏画面进行了缩放时是否打开反锯齿。仅当使用OpenGL时有效。", &AntiAlias},
    {"Audio", 1, "是否打开声音", &Audio},
    {"Language", 0, "0是简体中文，1是繁体中文", &Language},
    {"ShowLifeBar", 1, "战斗时是否显示血条", &ShowLifeBar},
    {"FullScreen", 0, "是否全屏", &FullScreen},
    {"RefreshRate", 60, "刷新率。取值10到60", &RefreshRate},
};
const IntKey kWalkSpeedKey = {"WalkSpeed", 4, "行走速度，取值0到8", nullptr};
const IntKey kBattleSpeedKey = {"BattleSpeed", 4, "战斗速度，取值0到8", nullptr};
const IntKey kKeysAfterSpeeds[] = {
    {"MusicVolume", 4, "背景音乐音量，取值0到8", &MusicVolume},
    {"SoundVolume", 4, "音效音量，取值0到8", &SoundVolume},
    {"ObstacleTransparent", 1, "是否战斗场景障碍物半透明", &ObstacleTransparent},
    {"ShowGridOnBField", 0, "是否显示战场上可移动处的格子", &ShowGridOnBField},
};
const IntKey kKeysBeforeColors[] = {
    {"EnableSkipButton", 1, "是否使用“跳过对话”按钮", &EnableSkipButton},
    {"EnableButtonSound", 1, "是否启用按钮声音", &EnableButtonSound},
    {"MenuStyle", 1, "菜单样式。0-经典，1-Q版", &MenuStyle},
    {"AutoUpdate", 1, "是否允许自动更新", &AutoUpdate},
    {"FirstTimeRun", 1, "是否第一次运行本游戏", &FirstTimeRun},
    {"ShowFPS", 0, "是否显示每秒帧数", &ShowFPS},
};
const IntKey kKeysAfterColors[] = {
    {"WindowWidth", 640, "窗口宽度", &WindowWidth},
    {"WindowHeight", 480, "窗口高度", &WindowHeight},
    {"KeepScreenRatio", 0, "窗口状态缩放屏幕时保持屏幕比例", &KeepScreenRatio},
    {"ShowHitRate", 1, "战斗中是否显示命中率", &ShowHitRate},
    {"AutoSaveReplay", 1, "战斗后自动保存录像", &AutoSaveReplay},
};
const IntKey kKeysAfterFont[] = {
    {"FontOffset", 0, "字体在垂直方向的偏移。仅对非自带字体有效", &FontOffset},
    {"PicCacheSize", 50, "贴图缓存的最大大小，单位M字节，最大取值1024，建议取值50", &PicCacheSize},
    {"PNGPicCacheSize", 100, "PNG图片缓存的最大大小，单位M字节，最大取值1024，建议取值100", &PNGPicCacheSize},
};

// Every integer key with a global, for the reset path.
template <size_t N>
void resetKeys(const IntKey (&keys)[N])
{
    for (const IntKey& key : keys)
        *key.global = key.defaultValue;
}

template <size_t N>
void readKeys(const IntKey (&keys)[N])
{
    for (const IntKey& key : keys)
        *key.global = UserConfig->getInt(key.name, key.defaultValue, key.comment);
}

int clampSpeed(int value)
{
    return value < 0 ? 0 : value > 8 ? 8 : value;
}

} // namespace

int rememberedWindowWidth = 640;
int rememberedWindowHeight = 480;

void storeSetting(const char* key, int value)
{
    if (!UserConfig)
        return;
    UserConfig->setInt(key, value, "");
    UserConfig->trySave();
}

int64_t cacheLimitFromMiB(int mib)
{
    if (mib < 0)
        return 0;
    if (mib > 1024)
        return int64_t(1) << 30;
    return int64_t(mib) << 20;
}

int fontOffsetFor(const std::string& fontFileName)
{
    static const struct {
        const char* name;
        int offset;
    } kKnownFonts[] = {
        {"MSYH.TTF", 5},     {"华文彩云.ttf", 0}, {"华文仿宋.ttf", 3}, {"华文琥珀.ttf", 0},
        {"华文楷体.ttf", 4}, {"华文隶书.TTF", 0}, {"华文细黑.ttf", 5}, {"华文新魏.ttf", 0},
        {"华文行楷.ttf", 0}, {"华文中宋.ttf", 4},
    };
    for (const auto& font : kKnownFonts)
        if (fontFileName == font.name)
            return font.offset;
    return -1;
}

void resetSettingsGlobals()
{
    resetKeys(kKeysBeforeWalk);
    WalkSpeed = kWalkSpeedKey.defaultValue;
    BattleSpeed = kBattleSpeedKey.defaultValue;
    resetKeys(kKeysAfterSpeeds);
    resetKeys(kKeysBeforeColors);
    resetKeys(kKeysAfterColors);
    resetKeys(kKeysAfterFont);
    FontName = kFontNameDefault;
    RemindIncompatible = 1;
    for (int i = 0; i < 4; ++i)
        bracketColors[i] = ZYR_COLOR(kDefaultBracketColors[i]);
    walkStepInterval = kInitialWalkStepInterval;
    snprintf(fontPath, sizeof fontPath, "%s", kInitialFontPath);
    glyphOffset = 0;
    compressSaves = false;
    picCacheLimitBytes = cacheLimitFromMiB(PicCacheSize);
    pngPicCacheLimitBytes = cacheLimitFromMiB(PNGPicCacheSize);
    rememberedWindowWidth = 640;
    rememberedWindowHeight = 480;
}

namespace {
// The globals hold their start values before anything reads them.
const bool kGlobalsReady = (resetSettingsGlobals(), true);
} // namespace

void loadSettings()
{
    (void)kGlobalsReady;

    // 1: the two stores (any from an earlier load are saved and replaced).
    delete UserConfig;
    delete GameConfig;
    UserConfig = nullptr;
    GameConfig = nullptr;
    UserConfig = new CXMLConfig(kUserConfigFile, false, userConfigReadOnly);
    GameConfig = new CXMLConfig(kGameConfigFile, true, true);

    // 2: the game-wide key.
    RemindIncompatible = GameConfig->getInt("RemindIncompatible", 1, "");

    // 3: the user keys in file order.
    readKeys(kKeysBeforeWalk);
    if (FullScreen)
        OpenGL = 0; // full screen always uses the software surface
    int walkSpeed = UserConfig->getInt(kWalkSpeedKey.name, kWalkSpeedKey.defaultValue, kWalkSpeedKey.comment);
    int battleSpeed =
        UserConfig->getInt(kBattleSpeedKey.name, kBattleSpeedKey.defaultValue, kBattleSpeedKey.comment);
    readKeys(kKeysAfterSpeeds);
    setWalkSpeed(walkSpeed);
    readKeys(kKeysBeforeColors);
    for (int i = 0; i < 4; ++i)
        bracketColors[i] = ZYR_COLOR(uint32_t(UserConfig->getInt(kColorKeys[i], int(bracketColors[i].packed), "")));
    readKeys(kKeysAfterColors);
    FontName = UserConfig->getString(kFontNameKey, kFontNameDefault, kFontNameComment);
    if (!isPlainFileName(FontName)) {
        // The font is a file of the data folder's font folder, never a path
        // that leads out of it.
        logWarning("config.xml: FontName %s is no file name in %s; %s is used.\n", FontName.c_str(), kFontFolder,
                   kFontNameDefault);
        FontName = kFontNameDefault;
    }
    readKeys(kKeysAfterFont);

    // 4: saves and the profile are written compressed.
    compressSaves = true;

    // 5, 6: the font file and its vertical offset.
    snprintf(fontPath, sizeof fontPath, "%s%s", kFontFolder, FontName.c_str());
    int builtIn = fontOffsetFor(fontPath + strlen(kFontFolder));
    glyphOffset = builtIn != -1 ? builtIn : FontOffset;

    // 7: the file now holds every key.
    UserConfig->trySave();

    // 8: the battle speed, clamped and written back when it changes.
    setBattleSpeed(battleSpeed);

    // 9: cache limits and the frame rate.
    picCacheLimitBytes = cacheLimitFromMiB(PicCacheSize);
    pngPicCacheLimitBytes = cacheLimitFromMiB(PNGPicCacheSize);
    if (RefreshRate > 60 || RefreshRate < 0)
        RefreshRate = 60;
    else if (RefreshRate < 10)
        RefreshRate = 10;

    // 10, 11 (the installed patch history and the updater) follow in initGame.
}

void releaseSettingStores()
{
    // Saving never throws here: a failure is logged and the stores still go.
    if (UserConfig)
        UserConfig->trySave();
    delete UserConfig;
    UserConfig = nullptr;
    delete GameConfig;
    GameConfig = nullptr;
}

int32_t walkStepIntervalOf(int speed)
{
    return speed < 8 ? 81 - 9 * std::max(speed, 0) : 1;
}

void setWalkSpeed(int speed)
{
    if (speed == WalkSpeed)
        return;
    speed = std::clamp(speed, 0, 8);
    walkStepInterval = walkStepIntervalOf(speed);
    WalkSpeed = speed;
    storeSetting("WalkSpeed", WalkSpeed);
}

void setBattleSpeed(int speed)
{
    if (speed == BattleSpeed)
        return;
    BattleSpeed = clampSpeed(speed);
    storeSetting("BattleSpeed", BattleSpeed);
}

void setMenuStyle(int style)
{
    MenuStyle = style;
    storeSetting("MenuStyle", MenuStyle);
}

void setButtonSound(int on)
{
    EnableButtonSound = on ? 1 : 0;
    storeSetting("EnableButtonSound", EnableButtonSound);
}
