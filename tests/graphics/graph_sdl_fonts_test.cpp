// The software back end's fonts: a glyph a font refuses drawn by the game's
// font (or left out) and logged once, the trial a font passes before it is
// taken, glyph programs that never run, and a file that failed not read
// again while it stays as it is.
#include "picture_fixture.h"

#include "graphics/fonts.h"
#include "graphics/graph_sdl.h"
#include "graphics/graphics_seams.h"
#include "support/hostile_fonts.h"
#include "support/log_guard.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

const ZYR_COLOR kInk(255, 255, 255, 255); // white

using FontFiles = FontTest;

// The pixels of a part of a surface, row by row.
std::vector<uint32_t> surfacePixels(CGraphInterface* s, const ZYR_RECT& area)
{
    std::vector<uint32_t> pixels;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x)
            pixels.push_back(s->getPixel(x, y).packed & 0xFFFFFF);
    return pixels;
}

bool anyInk(CGraphInterface* s, const ZYR_RECT& area)
{
    for (uint32_t pixel : surfacePixels(s, area))
        if (pixel != 0)
            return true;
    return false;
}

// A text holding a glyph its font refuses is drawn, never thrown: the glyph
// by the game's font at the same size (as the game's font draws it), or left
// out when the game's font refuses it too.  Each font that refuses is logged
// once, however often it is asked.
TEST_F(FontFiles, AGlyphAFontRefusesIsDrawnByTheGamesFontOrLeftOutAndLoggedOnce)
{
    struct Case {
        const char* what;
        const char* file;     // written with a refusing font
        std::u16string draws; // the characters that font draws
        bool chinese;         // the file is the Chinese font (else the English one)
        const char* own;      // a character it draws
        const char* refused;  // one it refuses
        bool gameDraws;       // the game's font draws the refused one
        const char* logged;
    };
    const Case cases[] = {
        {"the chosen Chinese font refuses 国", "resource/cut.ttf", u"中", true, "中", "国", true,
         "Font resource/cut.ttf cannot draw 国 (Text has zero width); the game's font draws the glyphs it refuses."},
        {"the English font refuses b", "resource/consola.ttf", u"A", false, "A", "b", true,
         "Font resource/consola.ttf cannot draw b (Text has zero width); the game's font draws the glyphs it "
         "refuses."},
        {"the game's font refuses 国", "resource/MSYH.TTF", u"中", true, "中", "国", false,
         "Font resource/MSYH.TTF cannot draw 国 (Text has zero width); they are left out."},
    };
    const std::string gameFont = dir_.read("resource/MSYH.TTF"), englishFont = dir_.read("resource/consola.ttf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGraphSDL game(40, 30);
        game.setChineseFont(kGameFontPath, 20);
        game.setEnglishFont(kGameFontPath, 22);
        game.drawTextInRect(&game.bounds, c.refused, &kInk, true);
        ASSERT_TRUE(anyInk(&game, game.bounds));

        dir_.write(c.file, refusingFont(c.draws));
        ExpectLogged refused(c.logged);
        for (int round = 0; round < 2; ++round) {
            CGraphSDL own(40, 30), s(40, 30);
            if (c.chinese) {
                own.setChineseFont(c.file, 20);
                s.setChineseFont(c.file, 20);
            }
            own.drawTextInRect(&own.bounds, c.own, &kInk, true);
            EXPECT_TRUE(anyInk(&own, own.bounds)) << "the glyph the font draws";
            EXPECT_NO_THROW(s.drawTextInRect(&s.bounds, c.refused, &kInk, true));
            if (c.gameDraws) {
                EXPECT_EQ(surfacePixels(&s, s.bounds), surfacePixels(&game, game.bounds));
            } else {
                EXPECT_FALSE(anyInk(&s, s.bounds));
            }
        }
        EXPECT_EQ(refused.count(), 1);
        dir_.write("resource/MSYH.TTF", gameFont);
        dir_.write("resource/consola.ttf", englishFont);
        releaseFontPool();
    }
}

// A font is tried before it is taken: the sample of the game's characters
// at the game's sizes.  A font whose glyph programs run for seconds a glyph
// where they run is taken: the game hints glyphs lightly, which never runs
// them.
TEST_F(FontFiles, TheTrialTakesAFontThatDrawsTheSampleAndSaysWhyItRefusesOne)
{
    struct Case {
        const char* what;
        std::string bytes; // "<none>": no file
        FontRefusal refusal;
        std::string reason; // its start
    };
    const Case cases[] = {
        {"the game's font", dir_.read("resource/MSYH.TTF"), FontRefusal::None, ""},
        {"a font of boxes", boxFont(), FontRefusal::None, ""},
        {"glyph programs that would run for seconds", slowFont(), FontRefusal::None, ""},
        {"the first glyph of the sample refused", refusingFont(u""), FontRefusal::GlyphRefused,
         "it cannot draw 游 at 14 px (Text has zero width)"},
        {"a glyph refused past the first", refusingFont(u"游戏字体"), FontRefusal::GlyphRefused,
         "it cannot draw 战 at 14 px (Text has zero width)"},
        {"no font", std::string(4096, 'x'), FontRefusal::NoFont, "the font library does not open it at 14 px ("},
        {"an empty file", "", FontRefusal::NoFont, "the font library does not open it at 14 px (the file is empty)"},
        {"no file", "<none>", FontRefusal::Unreadable, "it cannot be found"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "resource/tried" + std::to_string(++n) + ".ttf";
        if (c.bytes != "<none>")
            dir_.write(path, c.bytes);
        const FontTrial trial = tryFont(path.c_str());
        EXPECT_EQ(trial.refusal, c.refusal);
        EXPECT_EQ(trial.reason.substr(0, c.reason.size()), c.reason) << trial.reason;
        EXPECT_EQ(trial.taken(), c.refusal == FontRefusal::None);
    }
}

// A font's name is GBK on disk, as every data file's: a font named in
// Chinese (the name buttons' "resource/华文中宋.ttf") opens and is tried under
// that name, and is no stand-in for the game's font.
TEST_F(FontFiles, AFontNamedInChineseOpensUnderItsGbkName)
{
    const char* path = "resource/华文中宋.ttf";
    dir_.write(path, boxFont());
    EXPECT_TRUE(tryFont(path).taken());
    CGraphSDL s(8, 8);
    s.setChineseFont(path, 16);
    EXPECT_STREQ(s.chineseFontPath, path);
}

// The trial's time bound is processor time, read after each glyph: the
// first glyph past kFontTrialSeconds refuses the font.
TEST_F(FontFiles, ATrialPastItsProcessorTimeRefusesTheFontAsSlow)
{
    static double now;
    now = 0;
    fontTrialClock = [] { return now += 0.125; };
    struct RealClock {
        ~RealClock() { fontTrialClock = nullptr; }
    } realClock;
    dir_.write("resource/boxes.ttf", boxFont());
    const FontTrial trial = tryFont("resource/boxes.ttf");
    EXPECT_EQ(trial.refusal, FontRefusal::Slow);
    EXPECT_EQ(trial.reason, "5 characters took more than 0.5 s of processor time");
    EXPECT_EQ(trial.seconds, 0.75);
}

// What is known of a file holds while it stays as it is (its path, size and
// time of change): one the font library did not open, or its trial refused,
// is neither read nor tried again by a font change or a trial, and the
// game's font stands in; once it changes it is read again.
TEST_F(FontFiles, AFileThatFailedIsNotReadAgainWhileItStaysAsItIs)
{
    // A font followed by zeros still is one: the same size as the file of
    // no font it replaces.
    const std::string font = boxFont() + std::string(size_t(4096) - boxFont().size(), '\0');
    struct Case {
        const char* what;
        std::string failing;
        FontRefusal refusal;
        const char* logged; // by the first font change
    };
    const Case cases[] = {
        {"no font, met by a font change", std::string(font.size(), 'x'), FontRefusal::NoFont,
         "Font resource/f1.ttf cannot be opened: the font library does not open it at 16 px ("},
        {"refused by its trial", refusingFont(u"") + std::string(font.size() - refusingFont(u"").size(), '\0'),
         FontRefusal::GlyphRefused, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "resource/f" + std::to_string(++n) + ".ttf";
        dir_.write(path, c.failing);
        const fs::file_time_type changed = fs::last_write_time(dir_.file(path));
        ExpectLogged failed(c.logged);
        CGraphSDL s(8, 8);
        if (c.refusal == FontRefusal::GlyphRefused) {
            EXPECT_EQ(tryFont(path.c_str()).refusal, c.refusal);
        }
        s.setChineseFont(path.c_str(), 16);
        EXPECT_STREQ(s.chineseFontPath, kGameFontPath);

        // The bytes of a good font under the same size and time: not read.
        dir_.write(path, font);
        fs::last_write_time(dir_.file(path), changed);
        s.setChineseFont(path.c_str(), 16);
        EXPECT_STREQ(s.chineseFontPath, kGameFontPath);
        EXPECT_EQ(tryFont(path.c_str()).refusal, c.refusal);
        EXPECT_EQ(failed.count(), c.logged[0] != '\0' ? 1 : 0);

        // Changed: read and tried again.
        fs::last_write_time(dir_.file(path), changed + std::chrono::seconds(1));
        EXPECT_TRUE(tryFont(path.c_str()).taken());
        s.setChineseFont(path.c_str(), 16);
        EXPECT_STREQ(s.chineseFontPath, path.c_str());
    }
}

} // namespace
