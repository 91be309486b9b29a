// The video libraries, loaded when the first video plays.
//
// Linked at start, the decoders and their own libraries (well over a hundred
// shared objects) would be mapped and relocated by every start of the game and
// of its tools, though videos play only where a script asks for one.  They are
// opened here by their names for the version the game was built against, once,
// and stay loaded; a machine without them plays everything but the videos.
#pragma once

#include <array>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// The library calls the video player makes, each with the declared type of
// the function it calls.
struct VideoLibrary {
    // avutil
    decltype(&::av_strerror) av_strerror = nullptr;
    decltype(&::av_match_list) av_match_list = nullptr;
    decltype(&::av_dict_set) av_dict_set = nullptr;
    decltype(&::av_dict_free) av_dict_free = nullptr;
    decltype(&::av_log_set_level) av_log_set_level = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_unref) av_frame_unref = nullptr;
    decltype(&::av_channel_layout_copy) av_channel_layout_copy = nullptr;
    decltype(&::av_channel_layout_default) av_channel_layout_default = nullptr;
    decltype(&::av_channel_layout_uninit) av_channel_layout_uninit = nullptr;
    // swresample
    decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2 = nullptr;
    decltype(&::swr_init) swr_init = nullptr;
    decltype(&::swr_free) swr_free = nullptr;
    decltype(&::swr_get_out_samples) swr_get_out_samples = nullptr;
    decltype(&::swr_convert) swr_convert = nullptr;
    // swscale
    decltype(&::sws_getCachedContext) sws_getCachedContext = nullptr;
    decltype(&::sws_scale) sws_scale = nullptr;
    decltype(&::sws_freeContext) sws_freeContext = nullptr;
    // avcodec
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_packet_make_refcounted) av_packet_make_refcounted = nullptr;
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    // avformat
    decltype(&::avio_open2) avio_open2 = nullptr;
    decltype(&::avio_closep) avio_closep = nullptr;
    decltype(&::av_probe_input_buffer2) av_probe_input_buffer2 = nullptr;
    decltype(&::avformat_open_input) avformat_open_input = nullptr;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
    decltype(&::av_read_frame) av_read_frame = nullptr;
    decltype(&::avformat_close_input) avformat_close_input = nullptr;
};

// The loaded libraries' calls; null, after logging once which library or
// call is missing and why, when they cannot be loaded.  The first call loads
// (videoLibraryNames()); later calls give the same answer.
const VideoLibrary* videoLibrary();

// The shared objects, in the order they use each other: avutil, swresample,
// swscale, avcodec, avformat.
using VideoLibraryNames = std::array<std::string, 5>;
// The names of the major versions the headers describe ("libavutil.so.57" ...).
VideoLibraryNames videoLibraryNames();
// Opens `names` (never closed again) and finds every call in them; false
// after logging the first library that cannot be opened, or each call one
// lacks.
bool loadVideoLibrary(VideoLibrary& calls, const VideoLibraryNames& names);
