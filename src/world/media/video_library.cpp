/*
 * Opens the video libraries at run time and fills a table of function pointers, so the program
 * need not link against them. videoLibrary is the way in for players: its first call builds the
 * names, opens each library, looks up each function and keeps the outcome. A Loader does the work
 * in a fixed order: open, then bind, then complete. A table counts as usable only when
 * loadVideoLibrary has returned true.
 */
#include "world/media/video_library.h"

#include "base/log.h"

#include <dlfcn.h>

namespace {

// These values index both the names and the handles, so they must keep the order of
// videoLibraryNames, where a library comes after those it depends on. LibraryCount must match the
// array's size of 5.
enum Library { AvUtil, SwResample, SwScale, AvCodec, AvFormat, LibraryCount };

class Loader {
public:
    explicit Loader(const VideoLibraryNames& names) : names_(names) {}

    // Opens the libraries; false after logging the first that cannot be opened.
    bool open()
    {
        // RTLD_NOW resolves the functions a library needs while it is being opened, so an unusable
        // one fails here and not in the middle of a video. RTLD_LOCAL keeps its symbols out of the
        // lookups of libraries opened later.
        for (int n = 0; n < LibraryCount; ++n) {
            // Never closed: the decoders keep tables of their own for the
            // whole run.
            handles_[n] = dlopen(names_[n].c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handles_[n]) {
                // dlerror describes the latest failure and clears it, so it is read before any
                // other dl call.
                logError("The video libraries cannot be loaded (%s); videos are not played.\n", dlerror());
                return false;
            }
        }
        return true;
    }

    // Finds `name` in `library` for `slot`; a missing call is logged.
    template <class Function>
    void bind(Library library, const char* name, Function*& slot)
    {
        // Call this only after open() has succeeded: on Linux a null handle makes dlsym search the
        // whole program instead. The pointer type comes from the slot, so nothing checks that
        // `name` and `slot` belong together.
        slot = reinterpret_cast<Function*>(dlsym(handles_[library], name));
        if (!slot) {
            logError("The video library %s has no %s; videos are not played.\n", names_[library].c_str(), name);
            // The flag is never set back, and binding goes on after a miss, so one run logs each
            // absent function.
            complete_ = false;
        }
    }

    bool complete() const { return complete_; }

private:
    // Only a reference is kept, so the names must outlive the loader.
    const VideoLibraryNames& names_;
    void* handles_[LibraryCount] = {};
    bool complete_ = true;
};

} // namespace

VideoLibraryNames videoLibraryNames()
{
    // The preprocessor joins these literals: a major version of 57 gives "libavutil.so.57". The
    // numbers come from the same headers as the pointer types, which keeps the opened library's
    // interface in step with the declared calls.
    return {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
            "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
            "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
            "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
}

bool loadVideoLibrary(VideoLibrary& calls, const VideoLibraryNames& names)
{
    Loader loader(names);
    // A failure here leaves `calls` untouched, while a failed lookup further down leaves it partly
    // filled.
    if (!loader.open())
        return false;
    loader.bind(AvUtil, "av_strerror", calls.av_strerror);
    loader.bind(AvUtil, "av_match_list", calls.av_match_list);
    loader.bind(AvUtil, "av_dict_set", calls.av_dict_set);
    loader.bind(AvUtil, "av_dict_free", calls.av_dict_free);
    loader.bind(AvUtil, "av_log_set_level", calls.av_log_set_level);
    loader.bind(AvUtil, "av_frame_alloc", calls.av_frame_alloc);
    loader.bind(AvUtil, "av_frame_free", calls.av_frame_free);
    loader.bind(AvUtil, "av_frame_unref", calls.av_frame_unref);
    loader.bind(AvUtil, "av_channel_layout_copy", calls.av_channel_layout_copy);
    loader.bind(AvUtil, "av_channel_layout_default", calls.av_channel_layout_default);
    loader.bind(AvUtil, "av_channel_layout_uninit", calls.av_channel_layout_uninit);
    loader.bind(SwResample, "swr_alloc_set_opts2", calls.swr_alloc_set_opts2);
    loader.bind(SwResample, "swr_init", calls.swr_init);
    loader.bind(SwResample, "swr_free", calls.swr_free);
    loader.bind(SwResample, "swr_get_out_samples", calls.swr_get_out_samples);
    loader.bind(SwResample, "swr_convert", calls.swr_convert);
    loader.bind(SwScale, "sws_getCachedContext", calls.sws_getCachedContext);
    loader.bind(SwScale, "sws_scale", calls.sws_scale);
    loader.bind(SwScale, "sws_freeContext", calls.sws_freeContext);
    loader.bind(AvCodec, "av_packet_alloc", calls.av_packet_alloc);
    loader.bind(AvCodec, "av_packet_free", calls.av_packet_free);
    loader.bind(AvCodec, "av_packet_make_refcounted", calls.av_packet_make_refcounted);
    loader.bind(AvCodec, "avcodec_find_decoder", calls.avcodec_find_decoder);
    loader.bind(AvCodec, "avcodec_alloc_context3", calls.avcodec_alloc_context3);
    loader.bind(AvCodec, "avcodec_parameters_to_context", calls.avcodec_parameters_to_context);
    loader.bind(AvCodec, "avcodec_open2", calls.avcodec_open2);
    loader.bind(AvCodec, "avcodec_free_context", calls.avcodec_free_context);
    loader.bind(AvCodec, "avcodec_send_packet", calls.avcodec_send_packet);
    loader.bind(AvCodec, "avcodec_receive_frame", calls.avcodec_receive_frame);
    loader.bind(AvFormat, "avio_open2", calls.avio_open2);
    loader.bind(AvFormat, "avio_closep", calls.avio_closep);
    loader.bind(AvFormat, "av_probe_input_buffer2", calls.av_probe_input_buffer2);
    loader.bind(AvFormat, "avformat_open_input", calls.avformat_open_input);
    loader.bind(AvFormat, "avformat_find_stream_info", calls.avformat_find_stream_info);
    loader.bind(AvFormat, "av_read_frame", calls.av_read_frame);
    loader.bind(AvFormat, "avformat_close_input", calls.avformat_close_input);
    if (!loader.complete())
        return false;
    // The libraries report only errors, to the standard error stream.
    calls.av_log_set_level(AV_LOG_ERROR);
    return true;
}

const VideoLibrary* videoLibrary()
{
    static VideoLibrary calls;
    // A static initialiser runs once, even when several threads arrive together. A failure is
    // remembered too, so the libraries are not tried again during the run.
    static const bool loaded = loadVideoLibrary(calls, videoLibraryNames());
    return loaded ? &calls : nullptr;
}
