// The OpenGL window surface: the software frame shown as one scaled texture.
#include "graphics/graph_sdl_gl.h"

#include <SDL/SDL.h>
#include <GL/gl.h>

#include "files/xml_config.h"
#include "base/log.h"
#include "files/settings.h"
#include "base/zyr_exception.h"
#include "platform/sdl_platform.h"

CGraphSDLGL::CGraphSDLGL() = default;

CGraphSDLGL::~CGraphSDLGL()
{
    if (sdlSurface != nullptr)
        SDL_FreeSurface(sdlSurface);
    sdlSurface = nullptr;
    if (textureId != 0) {
        GLuint name = textureId;
        glDeleteTextures(1, &name);
        textureId = 0;
    }
}

void CGraphSDLGL::createScreen(int w, int h, uint8_t fullScreenWanted)
{
    CGraphSDL::createScreen(w, h, fullScreenWanted);
    windowSurface = sdlSurface;
    sdlSurface = SDL_CreateRGBSurface(SDL_HWSURFACE, kLogicalScreenWidth, kLogicalScreenHeight, 24, 0, 0, 0, 0);
    if (sdlSurface == nullptr)
        throw ZYR_Exception(ERR_SURFACE, "Couldn't create surface: %s\n", SDL_GetError());
    setSize(kLogicalScreenWidth, kLogicalScreenHeight, 0x80);
    windowWidth = w;
    windowHeight = h;
    setupView(w, h);
}

void CGraphSDLGL::setupView(int w, int h)
{
    glClearColor(0, 0, 0, 0);
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (textureId != 0) {
        GLuint name = textureId;
        glDeleteTextures(1, &name);
        textureId = 0;
    }
    if (sdlSurface != nullptr)
        textureId = createTexture(sdlSurface);

    WindowWidth = w;
    WindowHeight = h;
    if (w > 10 && h > 10 && UserConfig != nullptr) {
        UserConfig->setInt("WindowWidth", w, "窗口宽度");
        UserConfig->setInt("WindowHeight", h, "窗口高度");
    }
}

uint32_t CGraphSDLGL::createTexture(SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    textureBytesPerPixel = f->BytesPerPixel;
    if (textureBytesPerPixel == 4)
        textureFormat = f->Rmask == 0xFF ? GL_RGBA : GL_BGRA;
    else if (textureBytesPerPixel == 3)
        textureFormat = f->Rmask == 0xFF ? GL_RGB : GL_BGR;
    else
        logWarning("warning: the image is not truecolor..  this will probably break\n");

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows are pitch bytes apart, whatever their alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, textureBytesPerPixel != 0 ? surface->pitch / textureBytesPerPixel : 0);
    glTexImage2D(GL_TEXTURE_2D, 0, textureBytesPerPixel, surface->w, surface->h, 0,
                 textureFormat, GL_UNSIGNED_BYTE, surface->pixels);
    return name;
}

void CGraphSDLGL::present()
{
    if (sdlSurface == nullptr)
        return;
    glClear(GL_COLOR_BUFFER_BIT);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sdlSurface->w, sdlSurface->h, textureFormat,
                    GL_UNSIGNED_BYTE, sdlSurface->pixels);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(1, 0);
    glVertex3f(float(windowWidth), 0, 0);
    glTexCoord2f(1, 1);
    glVertex3f(float(windowWidth), float(windowHeight), 0);
    glTexCoord2f(0, 1);
    glVertex3f(0, float(windowHeight), 0);
    glEnd();
    SDL_GL_SwapBuffers();
}

void CGraphSDLGL::setWindowSize(int w, int h, int8_t)
{
    if (w < 1 || h < 1)
        return;
    // The video mode is set again at the new size: under X11, SDL draws into
    // a window of its own inside the top-level one, which keeps its size (and
    // SDL its mouse range) until then, so the picture would be cut and the
    // mouse scaled by another size than the one drawn.  With the same depth
    // SDL resizes its windows and keeps the OpenGL context.
    const int depth = windowSurface != nullptr ? windowSurface->format->BitsPerPixel : 32;
    SDL_Surface* video = SDL_SetVideoMode(w, h, depth, videoModeFlags(false));
    if (video == nullptr)
        throw ZYR_Exception(ERR_VIDEO_MODE, "Couldn't set the video mode: %s\n", SDL_GetError());
    windowSurface = video;
    windowWidth = w;
    windowHeight = h;
    setupView(w, h);
}

int CGraphSDLGL::getWindowWidth()
{
    return windowWidth;
}

int CGraphSDLGL::getWindowHeight()
{
    return windowHeight;
}
