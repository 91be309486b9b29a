// The settings screen: what each toggle writes, the font files the chooser
// offers and the trial of the one chosen, the OpenGL messages and the aspect toggle that follows it, the
// hot-key letters clear of the captions and the chosen number readable.
#include "screens/menus/menus_fixture.h"

#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/fonts.h"
#include "graphics/graphics_seams.h"
#include "screens/settings_screen.h"
#include "support/hostile_fonts.h"
#include "support/log_guard.h"
#include "graphics/rich_text.h"
#include "support/settings_documents.h"
#include "ui/widgets/obj_button.h"
#include "ui/dialogs/obj_palette.h"
#include "ui/widgets/obj_toggle_button.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

// A font chosen in the list is tried before it is taken (graphics/fonts.h):
// one whose glyphs the font library refuses, one that is slow to draw the
// trial's sample (here on a processor clock that runs fast) and a file that
// is no font are refused, logged and told, config.xml keeps its font, and
// the font in use stays; a font that passes is taken and saved.
TEST_F(SettingsScreenTest, AChosenFontIsTriedBeforeItIsTaken)
{
    struct Case {
        const char* file;
        std::string bytes;
        bool fastClock;
        const char* told; // "" when the font is taken
        const char* logged;
    };
    const Case cases[] = {
        {"cut.ttf", refusingFont(u"中"), false, "字体「cut」中有不能显示的字，原来的字体不变。",
         "Font resource/cut.ttf is refused: it cannot draw 游 at 14 px (Text has zero width); the font in use stays."},
        {"slow.ttf", slowFont(), true, "字体「slow」显示太慢，原来的字体不变。",
         "Font resource/slow.ttf is refused: 5 characters took more than 0.5 s of processor time; the font in use "
         "stays."},
        {"none.ttf", std::string(4096, 'x'), false, "字体「none」无法打开，原来的字体不变。",
         "Font resource/none.ttf is refused: the font library does not open it at 14 px ("},
        {"boxes.ttf", boxFont(), false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::snprintf(fontPath, sizeof fontPath, "resource/MSYH.TTF");
        folder().write(std::string("resource/") + c.file, c.bytes);
        static double now;
        now = 0;
        fontTrialClock = nullptr;
        if (c.fastClock)
            fontTrialClock = [] { return now += 0.125; };
        ExpectLogged refused(c.logged);
        std::vector<std::string> told;
        openWith([&] {
            after(20, [&] {
                // The chooser lists the fonts of resource/, the one in use lit.
                const auto at = [](const std::string& name) {
                    return int(std::find(FontFileList.begin(), FontFileList.end(), name) - FontFileList.begin());
                };
                for (int k = at("MSYH.TTF"); k != at(c.file); k += at(c.file) > k ? 1 : -1)
                    ui().tapKey(at(c.file) > k ? kDown : kUp);
                ui().tapKey(kReturn);
            });
            after(60, [&] {
                for (const auto& [text, kind] : notices())
                    told.push_back(text);
                if (!told.empty())
                    ui().tapKey(kReturn);
            });
            ui().tapKey('f');
            runFor(100);
        });
        fontTrialClock = nullptr;
        const bool taken = c.told[0] == '\0';
        EXPECT_EQ(told, taken ? std::vector<std::string>{} : std::vector<std::string>{c.told});
        EXPECT_STREQ(fontPath, taken ? (std::string("resource/") + c.file).c_str() : "resource/MSYH.TTF");
        EXPECT_EQ(configValue(readFileBytes("config.xml"), "FontName"), taken ? c.file : "<missing>");
    }
}

TEST_F(SettingsScreenTest, HotKeyLettersStandClearOfTheCaptionsAndTheControlsOfTheirRow)
{
    // The letter is drawn just inside the control's frame at its top left
    // (kHotKeyLetterReach wide from its place, with its shadow); the
    // caption, centred right of it, must begin past it, in both states of a
    // toggle, and no control may reach into another's letter or past the
    // screen.
    struct Placed {
        std::string caption;
        ZYR_RECT box;
        int captionLeft;
        bool hotKey;
        int letterRight;
    };
    auto placedNow = [] {
        const SettingsControls& c = settingsControls;
        // (The font button keeps the 100 x 30 of its place: a short font
        // name, centred, clears its letter.)
        std::vector<const CObjButton*> buttons = {c.colourButton, c.fontOffsetButton};
        for (const CObjToggleButton* toggle :
             {c.seeThrough, c.replay, c.menuStyle, c.buttonSound, c.skipButton, c.fullScreen, c.openGL, c.aspect,
              c.language})
            buttons.push_back(toggle->getButton());
        std::vector<Placed> placed;
        for (const CObjButton* b : buttons) {
            const int32_t room = b->hotKeyRoom(), w = int32_t(b->getWidth()) - room;
            const ZYR_RECT laid = layoutRichText(b->getCaption().c_str(), 20, w - 4);
            placed.push_back({b->getCaption(),
                              {b->getX(), b->getY(), int32_t(b->getWidth()), int32_t(b->getHeight())},
                              b->getX() + room + (w - laid.w) / 2,
                              b->getHotKey() != 0,
                              b->getX() + b->hotKeyOffset + kHotKeyLetterReach});
        }
        return placed;
    };
    std::vector<Placed> off, on;
    openWith([&] {
        off = placedNow();
        for (int key : {'r', 'q', 's', 'd', 'g', 'c'})
            ui().tapKey(key);
        runFor(40);
        on = placedNow();
        for (int key : {'r', 'q', 's', 'd', 'g', 'c'})
            ui().tapKey(key);
        runFor(40);
    });
    ASSERT_EQ(off.size(), on.size());
    for (const std::vector<Placed>* state : {&off, &on})
        for (const Placed& p : *state) {
            SCOPED_TRACE(p.caption);
            if (p.hotKey) {
                EXPECT_GT(p.captionLeft, p.letterRight);
                EXPECT_GT(p.letterRight - kHotKeyLetterReach, p.box.x) << "inside the frame";
            }
            EXPECT_LE(p.box.x + p.box.w, 640);
            for (const Placed& q : *state) {
                if (&p == &q || !q.hotKey || q.box.y != p.box.y)
                    continue;
                if (p.box.x < q.box.x) {
                    EXPECT_LE(p.box.x + p.box.w, q.box.x - 2) << "reaches " << q.caption << "'s letter";
                }
            }
        }
    for (size_t i = 0; i < off.size(); ++i)
        EXPECT_EQ(off[i].box.w, on[i].box.w) << off[i].caption << ": a toggle keeps its size";
}

TEST_F(SettingsScreenTest, TheChosenNumberReadsOverADarkScreen)
{
    // The chosen number shows the pressed look, its caption blue: over a
    // near-black screen it stands on a light chip.
    BattleSpeed = 4;
    std::array<int, 3> chip{};
    int32_t state = -1;
    openWith([&] {
        CObjButton* chosen = settingsControls.numberButtons[0][4];
        state = chosen->getState();
        ScreenSurface->fillRect(0, 0, 640, 480, 1, 1, 1, 255);
        chosen->draw();
        chip = pixel(chosen->getX() + 3, chosen->getY() + int32_t(chosen->getHeight()) / 2);
    });
    EXPECT_EQ(state, CObjButton::STATE_PRESSED);
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double under = 0.2126 * channel(chip[0]) + 0.7152 * channel(chip[1]) + 0.0722 * channel(chip[2]);
    const double blue = 0.0722;
    EXPECT_GE((under + 0.05) / (blue + 0.05), 4.5) << chip[0] << "," << chip[1] << "," << chip[2];
}

// The talk colours' palette stands beside its 更改 button, but its foot stays
// above the screen's last row of controls (the talk colours' and the
// language's buttons): for the lower buttons it would otherwise lay its
// frame along the top of the language's caption.
TEST_F(SettingsScreenTest, TheColourPaletteStaysAboveTheLastRowOfControls)
{
    for (const int key : {'1', '2', '3', '4'}) {
        SCOPED_TRACE(std::string(1, char(key)));
        ZYR_RECT palette{};
        int32_t lastRow = 0;
        openWith([&] {
            lastRow = settingsControls.language->getY();
            after(20, [this, key] { ui().tapKey(key); });
            after(60, [&] {
                for (const ListNode* n = DrawLayer[LAYER_PANELS].head.next; n != &DrawLayer[LAYER_PANELS].tail;
                     n = n->next)
                    if (const auto* shown = dynamic_cast<const CObjPalette*>(static_cast<ZYR_Object*>(n->data)))
                        palette = shown->get_rect();
                ui().tapKey(kEscape);
            });
            after(100, [this] { ui().tapKey(kEscape); });
            ui().tapKey('e');
            runFor(200);
        });
        ASSERT_GT(palette.w, 0) << "the palette was shown";
        EXPECT_LT(palette.y + palette.h, lastRow);
        EXPECT_GE(palette.y, 0);
        EXPECT_LE(palette.x + palette.w, 640);
    }
}
