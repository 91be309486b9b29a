/*
 * Checks how two settings documents become global variables: the player's config.xml, which is
 * completed and written back, and gamec.zml, which is read but left as it is. A test puts a
 * document in its folder, calls loadSettings, and compares the globals with what it expects and
 * with the file as read back from disk. The globals and the stores behind UserConfig and
 * GameConfig outlive a single load. Tests that load several documents therefore call
 * releaseSettingStores and then resetSettingsGlobals between them. Expected log lines are
 * announced with ExpectLogged before the call that causes them.
 */
#include "files/settings.h"

#include "base/zyr_exception.h"
#include "files/compressed_file.h"
#include "files/xml_config.h"

#include "support/file_size_limit.h"
#include "support/log_guard.h"
#include "support/settings_documents.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One key element of the document. `hasComment` tells a key without a comment attribute from one
// whose comment is empty, since `comment` is "" in both cases.
struct KeyLine {
    std::string name;
    std::string value;
    std::string comment;
    bool hasComment;
};

// Parses the bytes with pugixml independently of the settings code and returns the keys in
// document order, so tests can check positions as well as values. Without the root element the
// result is empty, because pugixml gives an empty node for a missing one.
std::vector<KeyLine> keysOf(const std::string& bytes)
{
    pugi::xml_document document;
    document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    std::vector<KeyLine> keys;
    for (pugi::xml_node key : document.child("绛霓录配置").children())
        keys.push_back({key.name(), key.attribute("value").value(), key.attribute("comment").value(),
                        bool(key.attribute("comment"))});
    return keys;
}

// Each test runs in a fresh folder with the globals at their start values,
// and leaves no store behind.
class SettingsTest : public testing::Test {
protected:
    // The globals belong to the process, so values left by an earlier test must be cleared before
    // this one loads anything.
    SettingsTest() { resetSettingsGlobals(); }
    ~SettingsTest() override
    {
        // This body runs before the members are destroyed, so the stores are let go while the test
        // folder is still the working directory.
        releaseSettingStores();
        resetSettingsGlobals();
    }

    // Replaces config.xml and loads it. A second call within one test needs releaseSettingStores
    // and resetSettingsGlobals first, or state of the earlier load would still be there.
    void loadWith(const std::string& body)
    {
        dir.write("config.xml", configFile(body));
        loadSettings();
    }

    // The value of a key in "config.xml" as it is on disk.
    std::string fileValue(const std::string& key)
    {
        for (const KeyLine& line : keysOf(dir.read("config.xml")))
            if (line.name == key)
                return line.value;
        // A marker instead of "", so that an absent key cannot pass for one with an empty value.
        return "<missing>";
    }

    // Declared before inDir, which needs its path. Members are destroyed in reverse order, so the
    // working directory is left before this folder object goes.
    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

// With no config.xml at all, loading must create one. The table fixes names, order, values and
// comments together, so a new key or a changed default has to be entered here too.
TEST_F(SettingsTest, FirstRunWritesEveryKeyInOrderWithDefaultAndComment)
{
    // The four colours are 32-bit values written as signed decimals: -16711936 is 0xFF00FF00 and
    // -65536 is 0xFFFF0000. They are the keys without a comment.
    const KeyLine expected[] = {
        {"OpenGL", "1", "是否使用OpenGL绘图。1-使用OpenGL，0-使用软件绘图", true},
        {"AntiAlias", "1", "当游戏画面进行了缩放时是否打开反锯齿。仅当使用OpenGL时有效。", true},
        {"Audio", "1", "是否打开声音", true},
        {"Language", "0", "0是简体中文，1是繁体中文", true},
        {"ShowLifeBar", "1", "战斗时是否显示血条", true},
        {"FullScreen", "0", "是否全屏", true},
        {"RefreshRate", "60", "刷新率。取值10到60", true},
        {"WalkSpeed", "4", "行走速度，取值0到8", true},
        {"BattleSpeed", "4", "战斗速度，取值0到8", true},
        {"MusicVolume", "4", "背景音乐音量，取值0到8", true},
        {"SoundVolume", "4", "音效音量，取值0到8", true},
        {"ObstacleTransparent", "1", "是否战斗场景障碍物半透明", true},
        {"ShowGridOnBField", "0", "是否显示战场上可移动处的格子", true},
        {"EnableSkipButton", "1", "是否使用“跳过对话”按钮", true},
        {"EnableButtonSound", "1", "是否启用按钮声音", true},
        {"MenuStyle", "1", "菜单样式。0-经典，1-Q版", true},
        {"AutoUpdate", "1", "是否允许自动更新", true},
        {"FirstTimeRun", "1", "是否第一次运行本游戏", true},
        {"ShowFPS", "0", "是否显示每秒帧数", true},
        {"Color1", "-16711936", "", false},
        {"Color2", "-16711681", "", false},
        {"Color3", "-256", "", false},
        {"Color4", "-65536", "", false},
        {"WindowWidth", "640", "窗口宽度", true},
        {"WindowHeight", "480", "窗口高度", true},
        {"KeepScreenRatio", "0", "窗口状态缩放屏幕时保持屏幕比例", true},
        {"ShowHitRate", "1", "战斗中是否显示命中率", true},
        {"AutoSaveReplay", "1", "战斗后自动保存录像", true},
        {"FontName", "MSYH.TTF", "中文字体。非Windows系统下区分大小写", true},
        {"FontOffset", "0", "字体在垂直方向的偏移。仅对非自带字体有效", true},
        {"PicCacheSize", "50", "贴图缓存的最大大小，单位M字节，最大取值1024，建议取值50", true},
        {"PNGPicCacheSize", "100", "PNG图片缓存的最大大小，单位M字节，最大取值1024，建议取值100", true},
    };
    loadSettings();

    std::vector<KeyLine> written = keysOf(dir.read("config.xml"));
    // Fatal on a mismatch, because the loop below indexes both lists with the same number.
    ASSERT_EQ(written.size(), std::size(expected));
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(written[i].name, expected[i].name);
        EXPECT_EQ(written[i].value, expected[i].value);
        EXPECT_EQ(written[i].comment, expected[i].comment);
        EXPECT_EQ(written[i].hasComment, expected[i].hasComment);
    }

    // The globals hold the defaults.
    EXPECT_EQ(OpenGL, 1);
    EXPECT_EQ(RefreshRate, 60);
    EXPECT_EQ(WalkSpeed, 4);
    EXPECT_EQ(walkStepInterval, 40); // speed 4 at start-up keeps the start interval
    EXPECT_EQ(BattleSpeed, 4);
    EXPECT_EQ(bracketColors[0].packed, 0xFF00FF00u);
    EXPECT_EQ(bracketColors[3].packed, 0xFFFF0000u);
    EXPECT_STREQ(fontPath, "resource/MSYH.TTF");
    // The default font has an offset of its own, 5, which counts instead of the FontOffset of 0.
    EXPECT_EQ(glyphOffset, 5);
    EXPECT_TRUE(compressSaves);
    // The file gives megabytes and the global holds bytes: 50 becomes 52428800.
    EXPECT_EQ(picCacheLimitBytes, 50 << 20);
    EXPECT_EQ(pngPicCacheLimitBytes, 100 << 20);
    // This setting comes from gamec.zml, which does not exist here, so its default applies.
    EXPECT_EQ(RemindIncompatible, 1);
    // The read-only game settings are never written.
    EXPECT_FALSE(dir.exists("gamec.zml"));
}

TEST_F(SettingsTest, MissingKeysAreAddedAfterThePlayersOwn)
{
    loadWith(keyLine("Audio", "0") + keyLine("Unknown", "x"));
    EXPECT_EQ(Audio, 0);
    std::vector<KeyLine> written = keysOf(dir.read("config.xml"));
    // Fatal if too few keys were written, since the first three are indexed below.
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(written[0].name, "Audio");
    EXPECT_FALSE(written[0].hasComment); // the player's own line is kept as it was
    EXPECT_EQ(written[1].name, "Unknown");
    // OpenGL is the first of the default keys, so the added ones start directly behind the two
    // from the player.
    EXPECT_EQ(written[2].name, "OpenGL");
}

// The same number goes into three keys in each row. A refresh rate above 60 becomes 60 and one
// from 0 to 9 becomes 10, but a negative one becomes 60. Cache sizes are held between 0 and 1024
// megabytes, so 1025 and 2000 both give 1073741824 bytes.
TEST_F(SettingsTest, RefreshRateAndCacheSizesAreClamped)
{
    struct Case {
        int value;
        int refreshRate;
        int64_t cacheBytes;
    };
    const Case cases[] = {
        {100, 60, 100 << 20},  {61, 60, 61 << 20},     {60, 60, 60 << 20},
        {10, 10, 10 << 20},    {9, 10, 9 << 20},       {0, 10, 0},
        {-3, 60, 0},           {1024, 60, 1024LL << 20}, {1025, 60, 1LL << 30},
        {2000, 60, 1073741824},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string value = std::to_string(c.value);
        loadWith(keyLine("RefreshRate", value) + keyLine("PicCacheSize", value) + keyLine("PNGPicCacheSize", value));
        EXPECT_EQ(RefreshRate, c.refreshRate);
        EXPECT_EQ(picCacheLimitBytes, c.cacheBytes);
        EXPECT_EQ(pngPicCacheLimitBytes, c.cacheBytes);
        // Unlike the speeds, these keys keep the number the player wrote, even when another one is
        // in use.
        EXPECT_EQ(fileValue("RefreshRate"), value); // clamped in memory only
        releaseSettingStores();
        resetSettingsGlobals();
    }
}

// Speeds outside 0 to 8 are corrected in the file as well as in memory. A walk speed of 4 leaves
// the interval at its start value of 40, while setting 4 from another speed gives 45.
TEST_F(SettingsTest, SpeedsReadAtStartUpAreClampedAndWrittenBack)
{
    struct Case {
        int walk, battle;
        int walkAfter, intervalAfter, battleAfter;
    };
    const Case cases[] = {
        {4, 4, 4, 40, 4},   // unchanged: the start interval stays
        {9, 12, 8, 1, 8},   // too fast: 8, one millisecond a step
        {-2, -1, 0, 81, 0}, // negative: 0
        {3, 7, 3, 54, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.walk << "/" << c.battle);
        loadWith(keyLine("WalkSpeed", std::to_string(c.walk)) + keyLine("BattleSpeed", std::to_string(c.battle)));
        EXPECT_EQ(WalkSpeed, c.walkAfter);
        EXPECT_EQ(walkStepInterval, c.intervalAfter);
        EXPECT_EQ(BattleSpeed, c.battleAfter);
        EXPECT_EQ(fileValue("WalkSpeed"), std::to_string(c.walkAfter));
        EXPECT_EQ(fileValue("BattleSpeed"), std::to_string(c.battleAfter));
        // The stores must go before the next row writes its own config.xml, and the globals must
        // be back at 4 and 40 for the unchanged-speed rule to mean the same in each row.
        releaseSettingStores();
        resetSettingsGlobals();
    }
}

TEST_F(SettingsTest, SetWalkSpeedGivesTheStepInterval)
{
    // Creates the store and the file that the setter writes to.
    loadSettings();
    struct Case {
        int speed, stored, interval;
    };
    // From 0 to 7 the interval is 81 - 9 * speed, for example 81 - 27 = 54 at speed 3. Speed 8
    // leaves that line and gives 1 instead of 9. Speeds outside the range are clamped first, so -1
    // acts as 0 and 9 acts as 8.
    const Case cases[] = {
        {-1, 0, 81}, {0, 0, 81}, {1, 1, 72}, {2, 2, 63}, {3, 3, 54}, {4, 4, 45},
        {5, 5, 36},  {6, 6, 27}, {7, 7, 18}, {8, 8, 1},  {9, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        WalkSpeed = 100; // anything else, so the call is not a no-op
        setWalkSpeed(c.speed);
        EXPECT_EQ(WalkSpeed, c.stored);
        EXPECT_EQ(walkStepInterval, c.interval);
        EXPECT_EQ(fileValue("WalkSpeed"), std::to_string(c.stored));
        // The setter has already saved the change, so nothing is left waiting in the store.
        EXPECT_FALSE(UserConfig->isModified());
    }
    // The comment of the key is left as it was.
    EXPECT_EQ(keysOf(dir.read("config.xml"))[7].comment, "行走速度，取值0到8");

    // The same speed again changes nothing, not even the interval.
    walkStepInterval = 999;
    // The last row stored 8, so this call finds the speed unchanged. If it did its work anyway,
    // the 999 would turn into 1.
    setWalkSpeed(8);
    EXPECT_EQ(walkStepInterval, 999);
}

// Values are brought into range before they are stored: 20 becomes 8 for the battle speed, and 5
// becomes 1 for the button sound. The file is read from disk right after the calls, with no
// release in between.
TEST_F(SettingsTest, SettersStoreAndSaveAtOnce)
{
    loadSettings();
    setBattleSpeed(20);
    EXPECT_EQ(BattleSpeed, 8);
    setMenuStyle(0);
    setButtonSound(5);
    EXPECT_EQ(EnableButtonSound, 1);

    struct Expect {
        const char* key;
        const char* value;
    };
    for (const Expect& e :
         {Expect{"BattleSpeed", "8"}, Expect{"MenuStyle", "0"}, Expect{"EnableButtonSound", "1"}}) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(fileValue(e.key), e.value);
    }
    EXPECT_FALSE(UserConfig->isModified());
}

TEST_F(SettingsTest, FullScreenUsesTheSoftwareSurface)
{
    loadWith(keyLine("OpenGL", "1") + keyLine("FullScreen", "1") + keyLine("WindowWidth", "1024") +
             keyLine("WindowHeight", "768"));
    EXPECT_EQ(OpenGL, 0); // full screen forces the software surface in memory
    // The player's choice stays in the file; the switch to the software surface applies to memory.
    EXPECT_EQ(fileValue("OpenGL"), "1");
    EXPECT_EQ(WindowWidth, 1024);
    EXPECT_EQ(WindowHeight, 768);
}

// A known font brings its own offset and ignores FontOffset; other fonts use the 9 from the file.
// Names are compared with case, so "msyh.ttf" counts as another font although "MSYH.TTF" is known.
TEST_F(SettingsTest, FontFileDecidesTheGlyphOffset)
{
    struct Case {
        const char* name;
        const char* fontName;
        const char* path;
        int offset;
    };
    const Case cases[] = {
        {"known font", "华文楷体.ttf", "resource/华文楷体.ttf", 4},
        {"known font, case differs", "msyh.ttf", "resource/msyh.ttf", 9},
        {"other font", "other.ttf", "resource/other.ttf", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadWith(keyLine("FontName", c.fontName) + keyLine("FontOffset", "9"));
        EXPECT_STREQ(fontPath, c.path);
        EXPECT_EQ(glyphOffset, c.offset);
        EXPECT_EQ(FontOffset, 9);
        releaseSettingStores();
        resetSettingsGlobals();
    }
    // A name that leads out of the font folder: the game's font instead.
    for (const char* name : {"../../etc/passwd", "/usr/share/fonts/a.ttf", "..", ".", "sub/a.ttf"}) {
        SCOPED_TRACE(name);
        // The guard lives for one pass, so each name must produce its own log line.
        ExpectLogged outside(std::string("config.xml: FontName ") + name + " is no file name in resource/; MSYH.TTF is used.");
        loadWith(keyLine("FontName", name));
        EXPECT_STREQ(fontPath, "resource/MSYH.TTF");
        // The global name is replaced along with the path, so the two do not disagree.
        EXPECT_EQ(FontName, "MSYH.TTF");
        releaseSettingStores();
        resetSettingsGlobals();
    }
    // A backslash is the second byte of many GBK characters, and a letter.
    loadWith(keyLine("FontName", "a\\b.ttf"));
    // The C++ literal holds a single backslash. It is no folder separator here, so the name is
    // taken whole.
    EXPECT_STREQ(fontPath, "resource/a\\b.ttf");
    releaseSettingStores();
    resetSettingsGlobals();
    // A long name is cut to fit the 100-byte path.
    loadWith(keyLine("FontName", std::string(300, 'f')));
    // "resource/" takes 9 bytes and the closing zero one, which leaves 90 of the 100 for the name.
    EXPECT_EQ(std::string(fontPath), "resource/" + std::string(90, 'f'));
}

// Color1 to Color4 fill bracketColors from index 0. -16776961 is 0xFF0000FF, and its lowest byte
// is the blue part, so blue is 255 and red 0. Color1 is not in the file and keeps its default.
TEST_F(SettingsTest, ColoursBecomeTheBracketColours)
{
    loadWith(keyLine("Color2", "-16776961") + keyLine("Color3", "0"));
    EXPECT_EQ(bracketColors[0].packed, 0xFF00FF00u);
    EXPECT_EQ(bracketColors[1].packed, 0xFF0000FFu);
    EXPECT_EQ(bracketColors[1].blue, 255);
    EXPECT_EQ(bracketColors[1].red, 0);
    EXPECT_EQ(bracketColors[2].packed, 0u);
}

TEST_F(SettingsTest, DamagedConfigIsKeptAsideAndDefaultsAreUsed)
{
    // The document stops inside a tag. Its Audio value of 0 differs from the default, so a 1 after
    // loading shows that nothing was taken from the damaged text.
    const std::string damaged = "<绛霓录配置><Audio value=\"0\"";
    ExpectLogged keptAside("Settings file config.xml is damaged (not well-formed XML); kept as config.xml.bad");
    dir.write("config.xml", damaged);
    loadSettings();
    EXPECT_EQ(Audio, 1);
    EXPECT_EQ(dir.read("config.xml.bad"), damaged);
    EXPECT_EQ(fileValue("Audio"), "1");
    // The new file is complete, with all 32 keys, as on a first run.
    EXPECT_EQ(keysOf(dir.read("config.xml")).size(), 32u);
}

TEST_F(SettingsTest, UnwritableConfigIsLoggedAndTheGameGoesOn)
{
    // Written before the limit applies. The speed of 9 has to be corrected to 8, so loading has a
    // change to save and meets the failing write.
    dir.write("config.xml", configFile(keyLine("WalkSpeed", "9")));
    {
        // The limit ends with this block, so the check after it sees the file under normal
        // conditions.
        ScopedFileSizeLimit diskFull;
        ExpectLogged unwritable("Cannot write config.xml: File too large");
        ExpectLogged notCreated("File config.xml create error!");
        EXPECT_NO_THROW(loadSettings());
        EXPECT_EQ(WalkSpeed, 8);
        EXPECT_NO_THROW(setBattleSpeed(2));
        EXPECT_EQ(BattleSpeed, 2);
        // A failed write must leave the old file byte for byte, not shortened or emptied.
        EXPECT_EQ(dir.read("config.xml"), configFile(keyLine("WalkSpeed", "9")));
        // Letting the stores go with changes still unsaved must not throw either.
        EXPECT_NO_THROW(releaseSettingStores());
    }
    EXPECT_EQ(dir.read("config.xml"), configFile(keyLine("WalkSpeed", "9")));
}

TEST_F(SettingsTest, GameConfigIsReadFromTheScrambledDocumentAndNeverWritten)
{
    writeDocument("gamec.zml", configFile(keyLine("RemindIncompatible", "0") + keyLine("RoleRound1", "1,2,-3")));
    // Taken before loading, for the byte comparison after the stores are released.
    const std::string shipped = dir.read("gamec.zml");
    loadSettings();
    EXPECT_EQ(RemindIncompatible, 0);
    EXPECT_EQ(GameConfig->getString("RoleRound1", "", ""), "1,2,-3");
    // Asking for a key that is not there must not lead to a write on release, which the comparison
    // below checks.
    EXPECT_EQ(GameConfig->getString("RoleRound2", "", ""), ""); // default in memory only
    releaseSettingStores();
    EXPECT_EQ(dir.read("gamec.zml"), shipped);
}

TEST_F(SettingsTest, DamagedGameConfigGivesDefaultsAndStaysAsItIs)
{
    std::string container;
    {
        // The container is made in a folder of its own, so the test folder holds no gamec.zml
        // before the rows write theirs. The inner folder change ends first and leads back to the
        // test folder.
        TempDir other;
        ScopedChdir inOther(other.path());
        writeDocument("gamec.zml", configFile(keyLine("RemindIncompatible", "0")));
        container = other.read("gamec.zml");
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The truncated container and the plain XML both come from a document with RemindIncompatible
    // at 0. A value of 1 after loading therefore shows that the default was used and not a part of
    // the damaged file.
    const Case cases[] = {
        {"truncated container", container.substr(0, container.size() - 5)},
        {"header only", container.substr(0, 24)},
        {"plain XML instead of a container", configFile(keyLine("RemindIncompatible", "0"))},
        {"garbage", "\xFF\xFE garbage"},
    };
    // The reader names what it found; the store says the defaults are used.
    ExpectLogged unreadable("gamec.zml");
    ExpectLogged notDecoded("数据解压时出错。");
    ExpectLogged defaults("Settings file gamec.zml is damaged (unreadable); its defaults are used.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("gamec.zml", c.bytes);
        loadSettings();
        EXPECT_EQ(RemindIncompatible, 1);
        releaseSettingStores();
        resetSettingsGlobals();
        EXPECT_EQ(dir.read("gamec.zml"), c.bytes);
        EXPECT_FALSE(dir.exists("gamec.zml.bad"));
    }
}
