// The OpenGL window surface, under the X server of the test command (SDL's
// x11 driver; the dummy driver has no OpenGL).  Without a display the tests
// skip, or fail under the test command.
#include "surface_fixture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "files/xml_config.h"
#include "graphics/graph_sdl.h"
#include "graphics/graph_sdl_gl.h"
#include "platform/sdl_platform.h"
#include "graphics/surface_factory.h"
#include "base/zyr_exception.h"
#include "support/temp_dir.h"
#include "support/test_gaps.h"

namespace {

class OpenGLSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (requireDisplay().empty())
            return;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        resetSettingsGlobals();
        OpenGL = 1;
        // A busy X server now and then refuses a connection: try again.
        bool started = false;
        for (int attempt = 0; attempt < 20 && !started; ++attempt) {
            started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) == 0;
            if (!started)
                SDL_Quit();
        }
        ASSERT_TRUE(started) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        here_ = std::make_unique<ScopedChdir>(dir_.path());
        UserConfig = new CXMLConfig("config.xml", false);
        ScreenSurface = createScreenSurface(640, 480, 0);
        gl_ = dynamic_cast<CGraphSDLGL*>(ScreenSurface);
        ASSERT_NE(gl_, nullptr);
    }

    void TearDown() override
    {
        delete ScreenSurface;
        ScreenSurface = nullptr;
        delete UserConfig;
        UserConfig = nullptr;
        here_.reset();
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            releaseFontPool();
            TTF_Quit();
            SDL_Quit();
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        resetSettingsGlobals();
    }

    // The colour of the last presented frame at window pixel (x, y), counted
    // from the top.  Mesa's software renderer keeps the swapped picture in
    // the back buffer (its front buffer reads black without a compositor).
    std::array<int, 3> shown(int x, int y)
    {
        unsigned char rgb[3] = {};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, gl_->windowSurface->h - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }

    // Top-left quarter red, the rest blue.
    void drawQuarters()
    {
        gl_->fillRect(0, 0, 640, 480, 0, 0, 255, 255);
        gl_->fillRect(0, 0, 320, 240, 255, 0, 0, 255);
    }

    TempDir dir_;
    std::unique_ptr<ScopedChdir> here_;
    CGraphSDLGL* gl_ = nullptr;
};

using Rgb = std::array<int, 3>;

TEST_F(OpenGLSurfaceTest, FrameIsShownAsOneTextureInTheWindow)
{
    EXPECT_EQ(gl_->width, 640);
    EXPECT_EQ(gl_->height, 480);
    EXPECT_NE(gl_->textureId, 0u);
    EXPECT_EQ(gl_->textureFormat, unsigned(GL_BGR));
    EXPECT_EQ(gl_->getSDLSurface()->format->BitsPerPixel, 24);
    EXPECT_EQ(gl_->getWindowWidth(), 640);

    drawQuarters();
    // Pixels go through the frame's own format: red stays red.
    EXPECT_EQ(rgba(gl_->getPixel(10, 10)), (std::array<int, 4>{255, 0, 0, 255}));
    gl_->suspendUpdates(); // the OpenGL frame is shown whatever this says
    gl_->present();
    EXPECT_EQ(shown(100, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(shown(500, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(shown(100, 400), (Rgb{0, 0, 255}));
}

TEST_F(OpenGLSurfaceTest, ResizeScalesTheViewAndKeepsTheSizeInTheSettings)
{
    gl_->setWindowSize(320, 240, -1);
    EXPECT_EQ(gl_->width, 640);
    EXPECT_EQ(gl_->height, 480);
    EXPECT_EQ(gl_->getWindowWidth(), 320);
    EXPECT_EQ(gl_->getWindowHeight(), 240);
    EXPECT_EQ(WindowWidth, 320);
    EXPECT_EQ(WindowHeight, 240);
    EXPECT_EQ(UserConfig->getInt("WindowWidth", 0, ""), 320);
    EXPECT_EQ(UserConfig->getInt("WindowHeight", 0, ""), 240);

    // The video mode follows: the window's drawable is 320 x 240 too (under
    // X11 SDL's own window would keep its size otherwise), and the frame
    // fills it.
    EXPECT_EQ(gl_->windowSurface, SDL_GetVideoSurface());
    EXPECT_EQ(gl_->windowSurface->w, 320);
    EXPECT_EQ(gl_->windowSurface->h, 240);
    EXPECT_TRUE(glIsTexture(gl_->textureId));
    drawQuarters();
    // Mesa's software renderer takes the new size at the first swap, which
    // leaves the buffer read here empty: the game's next frame fills it.
    gl_->present();
    gl_->present();
    EXPECT_EQ(shown(40, 20), (Rgb{255, 0, 0}));
    EXPECT_EQ(shown(240, 20), (Rgb{0, 0, 255}));
    EXPECT_EQ(shown(40, 200), (Rgb{0, 0, 255}));
    EXPECT_EQ(shown(300, 220), (Rgb{0, 0, 255}));

    // A larger window scales mouse positions back onto the 640 x 480 screen.
    gl_->setWindowSize(1280, 960, -1);
    EXPECT_EQ(gl_->windowSurface->w, 1280);
    EXPECT_EQ(scaleCoordinate(1279, gl_->width, gl_->getWindowWidth()), 639);
    EXPECT_EQ(scaleCoordinate(959, gl_->height, gl_->getWindowHeight()), 479);

    // Tiny windows are used but not saved; no window at all is ignored.
    gl_->setWindowSize(8, 600, -1);
    EXPECT_EQ(gl_->getWindowWidth(), 8);
    EXPECT_EQ(WindowWidth, 8);
    EXPECT_EQ(UserConfig->getInt("WindowWidth", 0, ""), 1280);
    const uint32_t texture = gl_->textureId;
    gl_->setWindowSize(0, 0, -1);
    EXPECT_EQ(gl_->getWindowWidth(), 8);
    EXPECT_EQ(gl_->textureId, texture);
}

TEST_F(OpenGLSurfaceTest, TextureIsRenewedWithEveryView)
{
    EXPECT_TRUE(glIsTexture(gl_->textureId));
    gl_->setupView(640, 480);
    EXPECT_NE(gl_->textureId, 0u);
    EXPECT_TRUE(glIsTexture(gl_->textureId));
}

} // namespace
