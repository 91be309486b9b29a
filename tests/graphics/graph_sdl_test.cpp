// The software back end: the window, captions, PNG output, fonts and glyphs.
#include "surface_fixture.h"

#include <SDL/SDL_image.h>

#include <filesystem>
#include <memory>

#include "files/player_file_gate.h"
#include "graphics/surface_factory.h"
#include "base/zyr_exception.h"
#include "support/child_call.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/test_gaps.h"
#include "support/text.h"

namespace {

using Surface = std::unique_ptr<CGraphInterface>;
using Rgba = std::array<int, 4>;

// The third argument of createSurface chooses the format: 0 gives 24 bits with no alpha, 1 gives
// 32 bits with alpha in the top byte. The masks are checked because code that reads raw pixels
// depends on red being the low byte.
TEST_F(SurfaceTest, OffscreenSurfacesHaveTheGameFormats)
{
    Surface opaque(createSurface(5, 3, 0));
    SDL_Surface* o = opaque->getSDLSurface();
    EXPECT_EQ(o->format->BitsPerPixel, 24);
    EXPECT_EQ(o->format->Rmask, 0xFFu);
    EXPECT_EQ(o->format->Bmask, 0xFF0000u);
    // Without an alpha channel, a colour key is the only transparency a 24-bit surface has, so the
    // flag must be set from the start.
    EXPECT_NE(o->flags & SDL_SRCCOLORKEY, 0u);
    EXPECT_FALSE(opaque->hasAlpha());
    EXPECT_EQ(opaque->bounds, (ZYR_RECT{0, 0, 5, 3}));

    Surface translucent(createSurface(5, 3, 1));
    EXPECT_EQ(translucent->getSDLSurface()->format->BitsPerPixel, 32);
    EXPECT_EQ(translucent->getSDLSurface()->format->Amask, 0xFF000000u);
    EXPECT_TRUE(translucent->hasAlpha());
}

TEST_F(SurfaceTest, WindowSizeChangesOnlyForARealSize)
{
    ScreenSurface = createScreenSurface(320, 240, 0);
    EXPECT_EQ(ScreenSurface->getWindowWidth(), 320);
    // Each of these calls has one usable dimension and one that is not; neither may change
    // anything, so both must be positive before a size is taken.
    ScreenSurface->setWindowSize(0, 600, 0);
    ScreenSurface->setWindowSize(800, -1, 0);
    EXPECT_EQ(ScreenSurface->width, 320);
    EXPECT_EQ(ScreenSurface->getSDLSurface()->w, 320);

    ScreenSurface->fullScreen = 1; // as if made full screen; the dummy driver cannot
    // A last argument of -1 leaves fullScreen as it is, while the 0 passed further down clears it.
    // That later call repeats the size 400 x 300, so an unchanged size must not make setWindowSize
    // skip the flag.
    ScreenSurface->setWindowSize(400, 300, -1);
    EXPECT_EQ(ScreenSurface->fullScreen, 1);
    EXPECT_EQ(ScreenSurface->bounds, (ZYR_RECT{0, 0, 400, 300}));
    EXPECT_EQ(ScreenSurface->getSDLSurface()->w, 400);
    // SDL replaces the video surface when the mode changes, so the pointer the window surface
    // holds has to be renewed with it.
    EXPECT_EQ(ScreenSurface->getSDLSurface(), SDL_GetVideoSurface());
    ScreenSurface->setWindowSize(400, 300, 0);
    EXPECT_EQ(ScreenSurface->fullScreen, 0);

    // Off-screen surfaces only record the size.
    Surface off(createSurface(10, 10, 0));
    SDL_Surface* pixels = off->getSDLSurface();
    off->setWindowSize(20, 20, -1);
    EXPECT_EQ(off->width, 20);
    // The same SDL surface is still there, so width says 20 while the pixels remain 10 wide; width
    // is no bound for raw access after such a call.
    EXPECT_EQ(off->getSDLSurface(), pixels);
}

TEST_F(SurfaceTest, CaptionBecomesTheUtf8WindowTitleOnlyOnTheWindow)
{
    ScreenSurface = createScreenSurface(64, 48, 0);
    ScreenSurface->setCaption("玉简绛霓录 V3.30");
    char* title = nullptr;
    // SDL hands back a pointer to its own string. The test does not free it, and asks again after
    // the next setCaption instead of relying on the old pointer.
    SDL_WM_GetCaption(&title, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title), utf8(u8"玉简绛霓录 V3.30"));
    EXPECT_STREQ(ScreenSurface->caption, "玉简绛霓录 V3.30");

    Surface off(createSurface(4, 4, 0));
    off->setCaption("别的");
    SDL_WM_GetCaption(&title, nullptr);
    EXPECT_EQ(std::string(title), utf8(u8"玉简绛霓录 V3.30"));
    EXPECT_STREQ(off->caption, "别的");
    // A null caption clears the field to null, not to an empty string, so readers of caption must
    // allow for null.
    off->setCaption(nullptr);
    EXPECT_EQ(off->caption, nullptr);
}

TEST_F(SurfaceTest, SavedPngReadsBackWithTheSamePixels)
{
    TempDir dir;
    Surface s(createSurface(7, 5, 0));
    // The largest values are 6 x 30 = 180, 4 x 50 = 200 and 6 + 4 = 10, so none wraps in a byte,
    // and no two pixels are alike. A row is 7 x 3 = 21 bytes, padded to a pitch of 24, so a writer
    // that ignored the pitch would shift every row after the first.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            s->setPixel(x, y, uint8_t(x * 30), uint8_t(y * 50), uint8_t(x + y), 255);
    const std::string path = dir.file("shot.png");
    ASSERT_EQ(s->savePNG(path.c_str()), 0);
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    EXPECT_EQ(loaded->w, 7);
    EXPECT_EQ(loaded->h, 5);
    EXPECT_EQ(loaded->format->BytesPerPixel, 3);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const auto bytes = rawPixel(loaded, x, y);
            // The three bytes are joined low byte first and then split by the loaded surface's own
            // format, so the check holds whichever channel order IMG_Load chose.
            uint32_t value = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
            uint8_t r, g, b;
            SDL_GetRGB(value, loaded->format, &r, &g, &b);
            ASSERT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{x * 30, y * 50, x + y}))
                << x << "," << y;
        }
    }
    SDL_FreeSurface(loaded);
    EXPECT_FALSE(dir.exists("shot.png.tmp"));

    // The window's own pixel order comes out as red, green, blue too.
    ScreenSurface = createScreenSurface(16, 8, 0);
    // Three different values make an exchange of red and blue visible: it would read back as 50,
    // 100, 200.
    ScreenSurface->fillRect(0, 0, 16, 8, 200, 100, 50, 255);
    ASSERT_EQ(ScreenSurface->savePNG(dir.file("window.png").c_str()), 0);
    Surface back(loadImageSurface(dir.file("window.png").c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rgba(back->getPixel(15, 7)), (Rgba{200, 100, 50, 255}));
}

TEST_F(SurfaceTest, PngGoesThroughAUniqueTemporaryFile)
{
    // Files with the names a fixed temporary name would take are not the
    // writer's: they stay as they are, and the picture is written.
    TempDir dir;
    Surface s(createSurface(4, 4, 0));
    // The two obstacles differ: a plain file would be overwritten by a writer using that fixed
    // name, while a folder would make its save fail.
    dir.write("thumb.png.tmp", "someone else's");
    dir.makeDir("shot.png.tmp");
    EXPECT_EQ(s->savePNG(dir.file("thumb.png").c_str()), 0);
    EXPECT_EQ(s->savePNG(dir.file("shot.png").c_str()), 0);
    EXPECT_EQ(dir.read("thumb.png.tmp"), "someone else's");
    // A PNG file starts with the byte 0x89 followed by the letters "PNG", hence three characters
    // from position 1.
    EXPECT_EQ(dir.read("thumb.png").substr(1, 3), "PNG");
    EXPECT_EQ(dir.read("shot.png").substr(1, 3), "PNG");
}

TEST_F(SurfaceTest, FailedPngWriteIsLoggedAndKeepsWhatWasThere)
{
    TempDir dir;
    Surface s(createSurface(4, 4, 0));
    // The target is a folder: the new file cannot take its place.
    dir.makeDir("taken.png");
    // With a file inside, the folder cannot be replaced by a rename, and the file's survival shows
    // that the failed save removed nothing.
    dir.write("taken.png/inside", "x");
    // The two saves fail at different steps: the first when the finished file is to take the
    // target's place, the second when no file can be created in a folder that does not exist. Both
    // then log the "save surface to" line.
    ExpectLogged notWritten("Cannot write " + dir.file("taken.png"));
    ExpectLogged notCreated("Cannot create " + dir.file("no/such/folder.png"));
    ExpectLogged notSaved("save surface to ");
    LoggedSince logged;
    const int folderResult = s->savePNG(dir.file("taken.png").c_str());
    const int missingResult = s->savePNG(dir.file("no/such/folder.png").c_str());
    const std::string log = logged.consoleText();
    EXPECT_EQ(folderResult, -1);
    EXPECT_EQ(missingResult, -1);
    EXPECT_NE(log.find("save surface to " + dir.file("taken.png") + " error"), std::string::npos)
        << log;
    EXPECT_TRUE(dir.exists("taken.png/inside"));
    EXPECT_FALSE(dir.exists("taken.png.tmp"));
}

// A data folder with the two fonts the game expects under "resource/".
class GlyphTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path chinese = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
        const fs::path english = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
        if (!fs::exists(chinese) || !fs::exists(english)) {
            cannotRunHere("fonts-wqy-microhei and fonts-dejavu-core are needed");
            return;
        }
        dir_.makeDir("resource");
        // The tests work on copies, so they can remove a font or add others without touching the
        // installed ones.
        fs::copy_file(chinese, dir_.file("resource/MSYH.TTF"));
        fs::copy_file(english, dir_.file("resource/consola.ttf"));
        // The font paths are relative, so "resource/..." is found only while the temporary folder
        // is the current one.
        chdir_ = std::make_unique<ScopedChdir>(dir_.path());
        std::snprintf(fontPath, sizeof fontPath, "%s", "resource/MSYH.TTF");
    }

    void TearDown() override
    {
        // The working directory is restored before dir_ is destroyed. When SetUp stopped early for
        // lack of fonts, chdir_ is null and the reset does nothing.
        chdir_.reset();
        SurfaceTest::TearDown();
    }

    // Columns and rows that received ink.
    static ZYR_RECT inkBox(CGraphInterface* s)
    {
        // The limits start inside out, so maxX still being -1 means no ink, and the result is an
        // empty rectangle. Ink in columns 10 to 12 gives a width of 12 - 10 + 1 = 3. Only red is
        // read, so the text colour must contain red.
        int minX = s->width, minY = s->height, maxX = -1, maxY = -1;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x)
                if (s->getPixel(x, y).red != 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        return maxX < 0 ? ZYR_RECT{} : ZYR_RECT{minX, minY, maxX - minX + 1, maxY - minY + 1};
    }

    TempDir dir_;
    std::unique_ptr<ScopedChdir> chdir_;
};

TEST_F(GlyphTest, GlyphsOpenTheDefaultFontsAndRespectTheClip)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    Surface s(createSurface(60, 40, 0));
    // No font has been set on this surface: the first glyph has to open the defaults itself, at 20
    // for Chinese and 22 for English.
    s->drawGlyphCN(10, 10, "中", nullptr, &white);
    auto* sdl = static_cast<CGraphSDL*>(s.get());
    EXPECT_NE(sdl->chineseFont, nullptr);
    EXPECT_STREQ(s->chineseFontPath, "resource/MSYH.TTF");
    EXPECT_EQ(s->chineseFontSize, 20);
    EXPECT_EQ(s->englishFontSize, 22);
    const ZYR_RECT ink = inkBox(s.get());
    EXPECT_GT(ink.w, 5);
    EXPECT_GE(ink.x, 10);
    EXPECT_GE(ink.y, 10);

    Surface clipped(createSurface(60, 40, 0));
    // The clip covers columns 10 to 15. The glyph starts at 5, so its left part is cut off, and
    // the ink must end at or before 10 + 6 = 16.
    const ZYR_RECT clip{10, 10, 6, 30};
    clipped->drawGlyphCN(5, 10, "中", &clip, &white);
    const ZYR_RECT clippedInk = inkBox(clipped.get());
    EXPECT_GT(clippedInk.w, 0);
    EXPECT_GE(clippedInk.x, 10);
    EXPECT_LE(clippedInk.x + clippedInk.w, 16);

    Surface english(createSurface(60, 40, 0));
    english->drawGlyphEN(0, 0, "A", nullptr, &white);
    EXPECT_GT(inkBox(english.get()).w, 0);
}

TEST_F(GlyphTest, TranslucentGlyphOnASurfaceWithAlpha)
{
    const ZYR_COLOR half(255, 255, 255, 128);
    Surface s(createSurface(40, 40, 1));
    s->drawGlyphCN(0, 0, "国", nullptr, &half);
    int strongest = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            strongest = std::max(strongest, int(s->getPixel(x, y).alpha));
    // The glyph's coverage scales the colour's alpha of 128, so no pixel may exceed 128; the lower
    // bound leaves room for thin strokes that never reach full coverage.
    EXPECT_GT(strongest, 60);
    EXPECT_LE(strongest, 128);
}

TEST_F(GlyphTest, NothingToDrawThrowsNothing)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    Surface s(createSurface(20, 20, 0));
    auto* sdl = static_cast<CGraphSDL*>(s.get());
    EXPECT_NO_THROW(sdl->renderText(0, 0, "", nullptr, &white, nullptr));
    EXPECT_NO_THROW(sdl->renderText(0, 0, nullptr, nullptr, &white, nullptr));
    // This text could be drawn, so here it is the null last argument that must leave the surface
    // without ink.
    EXPECT_NO_THROW(sdl->renderText(0, 0, "A", nullptr, &white, nullptr));
    EXPECT_EQ(inkBox(s.get()).w, 0);
}

// The font config.xml names is read whole: one past the bound of its kind is
// not read at all, and the game's font stands in for it.
TEST_F(GlyphTest, AFontPastItsBoundIsNotReadAndTheGameFontStandsIn)
{
    const std::string big = dir_.file("resource/big.ttf");
    dir_.write("resource/big.ttf", "x");
    // The bound is 64 x 1048576 = 67108864 bytes, and one more is the smallest size refused. The
    // expected log line spells out both numbers, so it must change along with the bound.
    std::filesystem::resize_file(big, playerFileBounds(PlayerFileKind::Font).fileBytes + 1); // sparse
    ExpectLogged refused("Font resource/big.ttf holds 67108865 bytes, more than the 67108864 a font may hold; it is "
                         "not read.");
    Surface s(createSurface(8, 8, 0));
    s->setChineseFont("resource/big.ttf", 16);
    EXPECT_STREQ(s->chineseFontPath, "resource/MSYH.TTF");
}

TEST_F(GlyphTest, MissingFontFallsBackOnceThenFails)
{
    Surface s(createSurface(8, 8, 0));
    s->setChineseFont("resource/none.ttf", 16);
    EXPECT_STREQ(s->chineseFontPath, "resource/MSYH.TTF");
    EXPECT_EQ(s->chineseFontSize, 16);

    // The game's font was in use at this very size a moment ago, yet once its file is gone the
    // same call must throw.
    std::filesystem::remove(dir_.file("resource/MSYH.TTF"));
    try {
        s->setChineseFont("resource/none.ttf", 16);
        FAIL() << "no exception";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_FONT);
        // Finding the prefix at position 0 means the message starts with it; what follows is left
        // open.
        EXPECT_EQ(std::string(e.message()).rfind("Cannot set Chinese font: ", 0), 0u);
    }
    // After the failure the path is empty, so the surface no longer names the font it had before.
    EXPECT_EQ(s->chineseFontPath[0], '\0');
    try {
        // resource/consola.ttf is still on disk here, and it does not stand in for the missing
        // English font.
        s->setEnglishFont("resource/none.ttf", 0);
        FAIL() << "no exception";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_FONT);
    }
}

// A FIFO with no writer in place of a font would block its reading for
// ever: it is no font, and the fall-back is used (in a child, so that a
// blocking read cannot hang the test).
TEST_F(GlyphTest, AFifoInPlaceOfAFontIsNoFontAndNothingWaitsOnIt)
{
    ASSERT_TRUE(makeFifo(dir_.file("resource/fifo.ttf")));
    Surface s(createSurface(8, 8, 0));
    // The path is compared inside the child because what setChineseFont changes there does not
    // reach this process's s; only the returned number does, with 0 for the fall-back taken.
    EXPECT_EQ(callInChild([&s] {
                  s->setChineseFont("resource/fifo.ttf", 16);
                  return std::string(s->chineseFontPath) == "resource/MSYH.TTF" ? 0 : 1;
              }),
              0);
}

} // namespace
