// video_run DATA_FOLDER PATH [SCALE]: starts the platform in the data folder
// as the game does (pack set, settings, SDL and the mixer, the window), plays
// the video PATH (relative to the data folder) at the time scale SCALE
// (default 1) with the mixer closed around it, and prints playVideo's
// result.  Releasing Escape or closing the window stops the video.  Exit
// status 0 when the video played, 1 when it did not, 2 for bad arguments.
#include "files/pak_archive.h"
#include "graphics/graph_interface.h"
#include "platform/audio.h"
#include "base/log.h"
#include "platform/sdl_platform.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "base/zyr_exception.h"
#include "world/media/video_player.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long scale = argc == 4 ? strtoul(argv[3], &end, 10) : 1;
    if (argc < 3 || argc > 4 || (argc == 4 && (*end != '\0' || end == argv[3])) || chdir(argv[1]) != 0) {
        fprintf(stderr, "usage: video_run DATA_FOLDER PATH [SCALE]\n");
        return 2;
    }
    int result = -1;
    try {
        PackSet = new CPakArchive();
        if (access("pak/pak.txt", F_OK) == 0)
            PackSet->open("pak/pak.txt");
        loadSettings();
        initPlatform();
        if (!OpenGL) {
            WindowWidth = kLogicalScreenWidth;
            WindowHeight = kLogicalScreenHeight;
        }
        ScreenSurface = createScreenSurface(WindowWidth, WindowHeight, uint8_t(FullScreen));
        ScreenSurface->setCaption("video_run");

        // The video takes SDL's audio device for itself.
        const bool mixerWasOpen = mixerIsOpen();
        closeMixer();
        result = playVideo(argv[2], unsigned(scale));
        if (mixerWasOpen && !openMixer())
            writeLog("The mixer cannot be opened again: %s\n", SDL_GetError());
        printf("playVideo: %d\n", result);
    } catch (ZYR_Exception& e) {
        writeLog("%s\n", e.message());
    }
    delete ScreenSurface;
    ScreenSurface = nullptr;
    closePlatform();
    releaseSettingStores();
    delete PackSet;
    PackSet = nullptr;
    return result == 0 ? 0 : 1;
}
