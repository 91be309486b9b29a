// The video libraries, loaded by name when the first video plays: the names of
// the versions the game was built against load, a missing library or call is
// logged and refused.
#include "world/media/video_library.h"

#include "support/log_guard.h"

#include <gtest/gtest.h>

#include <string>

TEST(VideoLibrary, TheBuiltVersionsLoadAndTheirCallsWork)
{
    const VideoLibrary* av = videoLibrary();
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(videoLibrary(), av);
    EXPECT_EQ(videoLibraryNames()[4], "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR));

    AVFrame* frame = av->av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    av->av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    EXPECT_EQ(av->av_strerror(AVERROR_EOF, text, sizeof text), 0);
    EXPECT_STREQ(text, "End of file");
}

TEST(VideoLibrary, AMissingLibraryOrCallIsLoggedAndRefused)
{
    struct Case {
        const char* what;
        int replaced;           // which of the five names is replaced
        const char* name;       // by this one
        const char* logged;
    };
    const Case cases[] = {
        {"a library that is not there", 3, "libavcodec.so.1", "The video libraries cannot be loaded (libavcodec.so.1"},
        {"a library without the calls", 4, "libz.so.1", "The video library libz.so.1 has no "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoLibraryNames names = videoLibraryNames();
        names[size_t(c.replaced)] = c.name;
        ExpectLogged refused(c.logged);
        VideoLibrary calls;
        EXPECT_FALSE(loadVideoLibrary(calls, names));
    }
}
