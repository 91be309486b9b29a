// The settings screen: what each toggle writes, the font files the chooser
// offers, the OpenGL messages and the aspect toggle that follows it.
#include "screens/menus/menus_fixture.h"

#include "files/settings.h"
#include "files/xml_config.h"
#include "screens/settings_screen.h"
#include "support/settings_documents.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_toggle_button.h"

#include <cstring>
#include <functional>

namespace {

class SettingsScreenTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        folder().write("config.xml", configFile(keyLine("OpenGL", "0")));
        UserConfig = new CXMLConfig("config.xml", false);
    }
    void TearDown() override
    {
        delete UserConfig;
        UserConfig = nullptr;
        FontFileList.clear();
        MenusTest::TearDown();
    }
    // Opens the screen, runs `during` once it is up, then Escape.
    void openWith(const std::function<void()>& during)
    {
        after(20, [this, during] {
            during();
            ui().tapKey(kEscape);
        });
        EXPECT_EQ(openSettings(), 0);
    }
};

} // namespace

TEST_F(SettingsScreenTest, EachToggleWritesItsKeyAndTheSettingInMemory)
{
    struct Case {
        int key;
        const char* configKey;
        int* setting;
    };
    const Case cases[] = {
        {'r', "AutoSaveReplay", &AutoSaveReplay},
        {'q', "MenuStyle", &MenuStyle},
        {'s', "EnableButtonSound", &EnableButtonSound},
        {'d', "EnableSkipButton", &EnableSkipButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configKey);
        *c.setting = 0;
        UserConfig->setInt(c.configKey, 0, "");
        openWith([this, &c] { ui().tapKey(c.key); });
        EXPECT_EQ(*c.setting, 1);
        EXPECT_EQ(configValue(readFileBytes("config.xml"), c.configKey), "1");
    }
    EXPECT_EQ(settingsControls.screen, nullptr) << "the controls go with the screen";
}

TEST_F(SettingsScreenTest, FontFilesTheChooserOffers)
{
    struct Case {
        std::string path;
        bool listed;
    };
    const Case cases[] = {
        {"resource/MSYH.TTF", true},
        {"resource/wenquan.ttf", true},
        {"resource/Mixed.Ttf", false},
        {"resource/.ttf", false},
        {"resource/name_font.TTF", false},
        {"resource/consola.ttf", false},
        {"resource/note.txt", false},
        {"resource/" + std::string(86, 'a') + ".TTF", true},
        {"resource/" + std::string(87, 'a') + ".TTF", false}, // "resource/" + name + NUL passes 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FontFileList.clear();
        collectFontFile(c.path);
        EXPECT_EQ(FontFileList.size(), c.listed ? 1u : 0u);
    }
    EXPECT_EQ(fontCaption("MSYH.TTF"), "微软雅黑");
    EXPECT_EQ(fontCaption("wenquan.ttf"), "wenquan");
    EXPECT_EQ(fontCaption(".ttf"), "");
}

TEST_F(SettingsScreenTest, TheOpenGlToggleTellsOfTheRestartAndBringsTheAspectToggle)
{
    OpenGL = 0;
    std::vector<std::string> messages;
    bool aspectBefore = true, aspectAfter = false, aspectOffAgain = true;
    int openGlInMemory = -1;
    openWith([&] {
        aspectBefore = settingsControls.aspect->isEnabled();
        after(20, [&] {
            for (const auto& [text, kind] : notices())
                messages.push_back(text);
            ui().tapKey(kReturn);
        });
        after(60, [&] {
            aspectAfter = settingsControls.aspect->isEnabled() && settingsControls.aspect->isVisible();
            ui().tapKey('w');
        });
        after(80, [&] {
            for (const auto& [text, kind] : notices())
                messages.push_back(text);
            ui().tapKey(kReturn);
        });
        after(120, [&] {
            aspectOffAgain = settingsControls.aspect->isEnabled();
            openGlInMemory = OpenGL;
        });
        ui().tapKey('w');
        runFor(140);
    });
    EXPECT_FALSE(aspectBefore);
    EXPECT_TRUE(aspectAfter);
    EXPECT_FALSE(aspectOffAgain);
    EXPECT_EQ(openGlInMemory, 0) << "only the key changes; the renderer waits for a restart";
    EXPECT_EQ(configValue(readFileBytes("config.xml"), "OpenGL"), "0");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "需要重启游戏才能生效。如果重启后出现白屏，请按Alt-D并重启游戏即可");
    EXPECT_EQ(messages[1], "需要重启游戏才能生效。重启后窗口大小不可改变(仍可全屏)");
}

TEST_F(SettingsScreenTest, TheFontMenuLeavesEverythingOnEscape)
{
    std::snprintf(fontPath, sizeof fontPath, "resource/MSYH.TTF");
    folder().write("resource/other.ttf", readFileBytes("resource/MSYH.TTF"));
    bool fontButtonHidden = false;
    openWith([&] {
        after(20, [&] {
            fontButtonHidden = !settingsControls.fontButton->isVisible();
            ui().tapKey(kEscape);
        });
        ui().tapKey('f');
        runFor(60);
    });
    EXPECT_TRUE(fontButtonHidden);
    EXPECT_STREQ(fontPath, "resource/MSYH.TTF");
    EXPECT_EQ(FontFileList.size(), 2u);
}
