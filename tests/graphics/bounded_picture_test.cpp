// Picture files held to bounds before they are decoded, the PNG header they
// are judged by, and the zoom's refusal of sides it cannot take.
#include "graphics/bounded_picture.h"
#include "graphics/surface_factory.h"

#include "graphics/surface_fixture.h"

#include "support/log_guard.h"
#include "support/png_files.h"
#include "support/temp_dir.h"

#include <SDL/SDL.h>

#include <memory>
#include <optional>

namespace {

class BoundedPictureTest : public SurfaceTest {
protected:
    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST(PngHeader, GivesTheSizeItDeclaresOrNothing)
{
    const std::string good = pngHeaderOnly(256, 33000);
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
    };
    std::string notIhdr = good;
    notIhdr.replace(12, 4, "IDAT");
    std::string longIhdr = good;
    longIhdr[11] = 14;
    const Case cases[] = {
        {"a header", good, true},
        {"a header without its checksum", good.substr(0, 29), false},
        {"another signature", "\x89PNG\r\n\x1A\r" + good.substr(8), false},
        {"another first chunk", notIhdr, false},
        {"a header chunk of another length", longIhdr, false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        uint32_t width = 0, height = 0;
        EXPECT_EQ(readPngSize(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), width, height), c.read)
            << c.name;
        if (c.read) {
            EXPECT_EQ(width, 256u);
            EXPECT_EQ(height, 33000u);
        }
    }
}

TEST_F(BoundedPictureTest, OnlyAPictureWithinItsBoundsIsDecoded)
{
    const PictureBounds bounds = {100000, 64, 48, 2560};
    struct Case {
        const char* name;
        std::optional<std::string> file; // nothing: no file
        int width;                       // decoded, or 0: refused
        const char* logged;
    };
    const Case cases[] = {
        {"within", pngFile({64, 40}), 64, ""},
        {"16-bit RGBA, interlaced", pngFile({40, 48, 16, true, true}, 5), 40, ""},
        {"too wide", pngFile({65, 10}), 0, "Picture p.png of 65 x 10 is outside 1 x 1 to 64 x 48 and 2560 pixels"},
        {"too tall", pngHeaderOnly(10, 33000), 0, "Picture p.png of 10 x 33000 is outside"},
        {"too many pixels", pngFile({64, 41}), 0, "Picture p.png of 64 x 41 is outside"},
        {"no pixels", pngHeaderOnly(0, 10), 0, "Picture p.png of 0 x 10 is outside"},
        {"a file too long", pngFile({8, 8, 8, false, false, 9, 100001}), 0,
         "File p.png holds 100001 bytes, more than the 100000 it may have; it is not read."},
        {"no PNG", std::string("BM") + std::string(100, '\0'), 0, "Picture p.png is no PNG picture; it is not shown."},
        {"a header without pixels", pngHeaderOnly(10, 10), 0, "Picture p.png cannot be decoded ("},
        {"missing", std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove("p.png");
        if (c.file)
            dir.write("p.png", *c.file);
        ExpectLogged refused(c.logged);
        std::unique_ptr<CGraphInterface> picture(loadBoundedPng("p.png", bounds));
        if (c.width == 0) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->getSDLSurface()->w, c.width);
    }
}

// The gate's walk: what the decoder is handed and what is refused before it
// decodes anything.
TEST_F(BoundedPictureTest, TheChunksAreWalkedAndOnlyThoseAPictureNeedsAreDecoded)
{
    const PictureBounds bounds = {200000, 64, 48, 2560, 20, 1000};
    const std::string picture = pngFile({64, 40}); // IHDR, one IDAT, IEND
    const auto text = [](const char* type, size_t bytes) { return pngChunk(type, std::string(bytes, 'z')); };
    const auto repeated = [](const std::string& chunk, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += chunk;
        return out;
    };
    const size_t rows = 40 * (1 + 64 * 3);
    std::string cutChunk = picture;
    cutChunk[33] = char(0x7F); // the image data's length runs past the file
    struct Case {
        const char* name;
        std::string file;
        bool decoded;
        const char* logged;
    };
    const Case cases[] = {
        {"text, compressed text and a colour profile, skipped",
         withChunksAfterHeader(picture, text("zTXt", 300) + text("iTXt", 300) + text("tEXt", 200) + text("iCCP", 200)),
         true, ""},
        {"ancillary bytes one past their bound", withChunksAfterHeader(picture, repeated(text("zTXt", 500), 2) + text("tEXt", 1)),
         false, "Picture p.png cannot be decoded (its ancillary chunks hold more than 1000 bytes); it is not shown."},
        {"chunks at their bound", withChunksAfterHeader(picture, repeated(text("tEXt", 0), 17)), true, ""},
        {"a chunk past their bound", withChunksAfterHeader(picture, repeated(text("tEXt", 0), 18)), false,
         "Picture p.png cannot be decoded (it holds more than 20 chunks); it is not shown."},
        {"a chunk past the end of the file", cutChunk, false, "runs past the end of the file); it is not shown."},
        {"an unknown critical chunk", withChunksAfterHeader(picture, text("ABCD", 4)), false,
         "(it holds the unknown or repeated critical chunk ABCD)"},
        {"a second header", withChunksAfterHeader(picture, picture.substr(8, 25)), false,
         "(it holds the unknown or repeated critical chunk IHDR)"},
        {"no end chunk", picture.substr(0, picture.size() - 12), false, "(it ends before its end chunk)"},
        {"bytes after the end chunk, not read", picture + "trailing bytes", true, ""},
        {"image data of exactly its rows", pngOfImageData(64, 40, std::string(rows, '\0')), true, ""},
        {"image data a byte past its rows", pngOfImageData(64, 40, std::string(rows + 1, '\0')), false,
         "(its image data unpack to more than the 7720 bytes of its rows)"},
        {"image data of 16 MiB in 16 KB", pngOfImageData(64, 40, std::string(16u << 20, '\0')), false,
         "(its image data unpack to more than the 7720 bytes of its rows)"},
        {"image data a byte short of its rows", pngOfImageData(64, 40, std::string(rows - 1, '\0')), false,
         "(its image data end before its rows)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("p.png", c.file);
        ExpectLogged refused(c.logged);
        std::unique_ptr<CGraphInterface> decoded(loadBoundedPng("p.png", bounds));
        EXPECT_EQ(decoded != nullptr, c.decoded);
        if (decoded) {
            EXPECT_EQ(decoded->getSDLSurface()->w, 64);
            EXPECT_EQ(decoded->getSDLSurface()->h, 40);
        }
    }
}

TEST_F(BoundedPictureTest, ColoursAndTransparencyComeThroughTheDecoder)
{
    const PictureBounds bounds = {200000, 64, 48, 2560};
    // One row: filter 0, then red, green and blue.
    dir.write("p.png", pngOfImageData(3, 1, std::string("\0\xFF\0\0\0\xFF\0\0\0\xFF", 10)));
    std::unique_ptr<CGraphInterface> opaque(loadBoundedPng("p.png", bounds));
    ASSERT_NE(opaque, nullptr);
    SDL_Surface* surface = opaque->getSDLSurface();
    EXPECT_EQ(surface->format->BytesPerPixel, 3);
    EXPECT_EQ(opaque->alphaFlag, 0);
    for (int x = 0; x < 3; ++x) {
        Uint8 rgb[3];
        const auto* at = static_cast<const uint8_t*>(surface->pixels) + x * 3;
        SDL_GetRGB(at[0] | at[1] << 8 | at[2] << 16, surface->format, &rgb[0], &rgb[1], &rgb[2]);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb[c], c == x ? 255 : 0) << x << " " << c;
    }
    // A transparent colour (black) makes a picture with alpha.
    dir.write("p.png", withChunksAfterHeader(pngFile({4, 4}), pngChunk("tRNS", std::string(6, '\0'))));
    std::unique_ptr<CGraphInterface> transparent(loadBoundedPng("p.png", bounds));
    ASSERT_NE(transparent, nullptr);
    EXPECT_EQ(transparent->getSDLSurface()->format->BytesPerPixel, 4);
    EXPECT_EQ(transparent->alphaFlag, 1);
    Uint8 r, g, b, a;
    SDL_GetRGBA(*static_cast<const Uint32*>(transparent->getSDLSurface()->pixels), transparent->getSDLSurface()->format,
                &r, &g, &b, &a);
    EXPECT_EQ(a, 0);
}

// Whatever loads a picture beside a slot or a replay (a rich text's picture,
// a panel) reads it through the gate of its kind: PNG only, its chunks walked.
TEST_F(BoundedPictureTest, APlayersPictureLoadedAsAnyPictureStillPassesItsGate)
{
    struct Case {
        const char* path;
        std::string file;
        const char* logged;
    };
    const Case cases[] = {
        {"replay/r.png", withChunksAfterHeader(pngFile({64, 40}), pngChunk("ABCD", "x")),
         "Picture replay/r.png cannot be decoded (it holds the unknown or repeated critical chunk ABCD)"},
        {"save/s.png", "BM" + std::string(100, '\0'), "Picture save/s.png is no PNG picture; it is not shown."},
        {"./replay/big.png", pngHeaderOnly(1281, 10), "Picture ./replay/big.png of 1281 x 10 is outside"},
        {"replay/good.png", pngFile({64, 40}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dir.write(c.path, c.file);
        ExpectLogged refused(c.logged);
        std::unique_ptr<CGraphInterface> picture(loadImageSurface(c.path));
        EXPECT_EQ(picture != nullptr, c.logged[0] == '\0');
    }
}

TEST_F(BoundedPictureTest, AZoomPastTheLongestSideIsRefusedAndLeavesTheSurfaceAsItIs)
{
    struct Case {
        int width, height, toWidth, toHeight;
        bool zoomed;
    };
    const Case cases[] = {
        {16, 33000, 520, 390, false}, // the zoom library would read past the pixels
        {4, kZoomSideLimit, 52, 39, true},
        {10, 10, 10, kZoomSideLimit + 1, false},
        {10, 10, -(kZoomSideLimit + 1), 10, false},
        {10, 10, 20, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " to " + std::to_string(c.toWidth) +
                     " x " + std::to_string(c.toHeight));
        ExpectLogged refused(c.zoomed ? "" : "is not zoomed to");
        CGraphSDL surface(c.width, c.height);
        surface.zoomTo(c.toWidth, c.toHeight, 1);
        EXPECT_EQ(surface.width, c.zoomed ? c.toWidth : c.width);
        EXPECT_EQ(surface.getSDLSurface()->h, c.zoomed ? c.toHeight : c.height);
    }
}
