// The surface factories: the back end by the setting and pictures by path.
#include "surface_fixture.h"

#include <cstring>
#include <memory>

#include "graphics/graph_sdl_gl.h"
#include "files/xml_config.h"
#include "graphics/surface_factory.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"

namespace {

using Surface = std::unique_ptr<CGraphInterface>;
using Rgba = std::array<int, 4>;

TEST_F(SurfaceTest, ScreenSurfaceIsSoftwareWithoutOpenGL)
{
    OpenGL = 0;
    ScreenSurface = createScreenSurface(640, 480, 0);
    EXPECT_EQ(dynamic_cast<CGraphSDLGL*>(ScreenSurface), nullptr);
    ASSERT_NE(dynamic_cast<CGraphSDL*>(ScreenSurface), nullptr);
    EXPECT_EQ(static_cast<CGraphSDL*>(ScreenSurface)->isScreen, 1);
    EXPECT_EQ(ScreenSurface->getSDLSurface(), SDL_GetVideoSurface());
    EXPECT_EQ(ScreenSurface->width, 640);
}

TEST_F(SurfaceTest, WithoutOpenGLTheScreenIsSoftwareForThisRunAndTheSettingStays)
{
    // SDL's dummy video driver has no OpenGL, like a remote shell.
    TempDir dir;
    ScopedChdir here(dir.path());
    UserConfig = new CXMLConfig("config.xml", false);
    UserConfig->setInt("OpenGL", 1, "");
    // The setting is on disk before the factory runs, so reading the file again at the end shows
    // whether the fall-back wrote to it.
    UserConfig->save();
    OpenGL = 1;
    WindowWidth = 1024;
    WindowHeight = 768;
    ExpectLogged withoutOpenGL("OpenGL cannot be used (Couldn't set the video mode: OpenGL not available)");
    LoggedSince logged;
    ScreenSurface = createScreenSurface(1024, 768, 0);
    const std::string log = logged.consoleText();
    EXPECT_EQ(dynamic_cast<CGraphSDLGL*>(ScreenSurface), nullptr);
    ASSERT_NE(dynamic_cast<CGraphSDL*>(ScreenSurface), nullptr);
    // The fall-back does not keep the 1024 x 768 asked for: the surface is 640 x 480, and
    // WindowWidth and WindowHeight must follow it.
    EXPECT_EQ(ScreenSurface->width, 640);
    EXPECT_EQ(ScreenSurface->height, 480);
    EXPECT_EQ(SDL_GetVideoSurface()->w, 640);
    EXPECT_EQ(OpenGL, 0);
    EXPECT_EQ(WindowWidth, 640);
    EXPECT_EQ(WindowHeight, 480);
    EXPECT_EQ(log, "OpenGL cannot be used (Couldn't set the video mode: OpenGL not available); this run draws "
                   "without it.\n");
    delete UserConfig;
    UserConfig = nullptr;
    CXMLConfig saved("config.xml", false, true);
    // The default of -1 would reveal a lost setting. OpenGL is 0 in memory by now but must still
    // be 1 in the file.
    EXPECT_EQ(saved.getInt("OpenGL", -1, ""), 1);
}

TEST_F(SurfaceTest, ImageSurfaceIsNullForWhatCannotBeLoaded)
{
    TempDir dir;
    ScopedChdir here(dir.path());
    EXPECT_EQ(loadImageSurface("missing.png"), nullptr);
    EXPECT_EQ(loadImageSurface(""), nullptr);
    // The text starts with a valid PNG signature, so looking at the first eight bytes is not
    // enough to refuse this file.
    dir.write("broken.png", "\x89PNG\r\n\x1a\n not really");
    EXPECT_EQ(loadImageSurface("broken.png"), nullptr);

    Surface picture(createSurface(3, 2, 0));
    picture->setPixel(2, 1, 9, 8, 7, 255);
    ASSERT_EQ(picture->savePNG("good.png"), 0);
    Surface loaded(loadImageSurface("good.png"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->bounds, (ZYR_RECT{0, 0, 3, 2}));
    // (2, 1) is the last pixel of a 3 x 2 picture, so swapped axes or a lost row would show here.
    EXPECT_EQ(rgba(loaded->getPixel(2, 1)), (Rgba{9, 8, 7, 255}));
}

TEST_F(SurfaceTest, DrawPicFileBlitsAPartWithAlpha)
{
    TempDir dir;
    ScopedChdir here(dir.path());
    Surface picture(createSurface(4, 4, 0));
    picture->fillRect(0, 0, 4, 4, 200, 100, 50, 255);
    ASSERT_EQ(picture->savePNG("p.png"), 0);

    Surface target(createSurface(8, 8, 1));
    // The place has no size of its own; the 2 x 2 part decides, so columns and rows 5 and 6 are
    // drawn and (7, 7) stays untouched.
    const ZYR_RECT part{0, 0, 2, 2}, place{5, 5, 0, 0};
    EXPECT_EQ(target->drawPicFile("p.png", &part, &place, 255), 0);
    EXPECT_EQ(rgba(target->getPixel(6, 6)), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(rgba(target->getPixel(7, 7)), (Rgba{}));
    EXPECT_EQ(target->drawPicFile("none.png", &part, &place, 255), 1);
    // The short form draws the whole 4 x 4 picture at the origin, so (3, 3) is its far corner.
    target->drawPicFile("p.png", 0, 0);
    EXPECT_EQ(rgba(target->getPixel(3, 3)), (Rgba{200, 100, 50, 255}));
}

} // namespace
