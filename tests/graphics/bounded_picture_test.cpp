// Picture files held to bounds before they are decoded, the PNG header they
// are judged by, and the zoom's refusal of sides it cannot take.
#include "graphics/bounded_picture.h"

#include "graphics/surface_fixture.h"

#include "support/log_guard.h"
#include "support/png_files.h"
#include "support/temp_dir.h"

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
