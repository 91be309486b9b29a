// The video player's work per picture: decode, scale to the 640 x 480 YV12
// overlay, show it on the screen, for a 640 x 480 MPEG-4 source and 320 x 240
// and 1280 x 720 H.264 sources made with the ffmpeg program at the start of
// the run.  Each step is also timed alone, and scaling with a context built
// and freed for every picture is set against the one kept between pictures.
//
// Every benchmark reports "x_pass", its time per picture as a share of the
// event loop's 8 ms pass, and "x_blit", its time as a multiple of a plain
// 640 x 480 blit onto the screen measured in the same run.  Runs headless on
// SDL's dummy video driver (the software YUV path); the packets are read
// into memory first, so the file is not timed.
#include "bench_blit_baseline.h"
#include "bench_timing.h"
#include "graphics/graph_interface.h"
#include "files/settings.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "support/temp_dir.h"
#include "world/media/video_player.h"

#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>


namespace {

constexpr double kPassNanoseconds = 8e6;

struct Source {
    const char* name;
    std::vector<std::string> encode; // ffmpeg's options after the test picture
};

// Moving test pictures, 4 s at 25 per second.
const Source kSources[] = {
    {"mpeg4_640x480", {"-c:v", "mpeg4", "-q:v", "3", "-bf", "0"}},
    {"h264_320x240", {"-c:v", "libx264", "-preset", "medium"}},
    {"h264_1280x720", {"-c:v", "libx264", "-preset", "medium"}},
};

std::string sizeOf(const std::string& name)
{
    return name.substr(name.find('_') + 1);
}

// The screen, made once for the whole run.
CGraphInterface* screen()
{
    static CGraphInterface* made = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        OpenGL = 0;
        Audio = 0;
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        ScreenSurface = createScreenSurface(640, 480, 0);
        return ScreenSurface;
    }();
    return made;
}

// The clips, made once in a temporary folder.
const std::string& clipPath(const std::string& name)
{
    static TempDir* folder = new TempDir();
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    for (const Source& source : kSources) {
        if (name != source.name)
            continue;
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                         "testsrc2=s=" + sizeOf(name) + ":r=25:d=4"};
        argv.insert(argv.end(), source.encode.begin(), source.encode.end());
        argv.push_back(name + ".mkv");
        const ProgramResult result = runProgram(argv, folder->path());
        if (result.exitStatus != 0) {
            fprintf(stderr, "ffmpeg cannot make %s: %s\n", name.c_str(), result.output.c_str());
            exit(1);
        }
    }
    return made[name] = folder->file(name + ".mkv");
}

// A playback of one clip with its picture packets in memory.
struct LoadedClip {
    explicit LoadedClip(const std::string& name)
    {
        screen();
        if (playback.open(clipPath(name).c_str()) != 0 || !playback.createOverlay()) {
            fprintf(stderr, "the clip %s cannot be played\n", name.c_str());
            exit(1);
        }
        for (;;) {
            AVPacket* packet = av_packet_alloc();
            if (av_read_frame(playback.input, packet) < 0) {
                av_packet_free(&packet);
                break;
            }
            if (packet->stream_index == playback.videoStream)
                packets.push_back(packet);
            else
                av_packet_free(&packet);
        }
    }
    ~LoadedClip()
    {
        for (AVPacket*& packet : packets)
            av_packet_free(&packet);
    }
    LoadedClip(const LoadedClip&) = delete;
    LoadedClip& operator=(const LoadedClip&) = delete;

    // The next packet, starting over (with an emptied decoder) after the last.
    AVPacket* next()
    {
        if (at == packets.size()) {
            at = 0;
            avcodec_flush_buffers(playback.videoCodec);
        }
        return packets[at++];
    }

    // A decoded picture of the clip (its tenth).
    AVFrame* decodedPicture()
    {
        AVFrame* frame = av_frame_alloc();
        for (size_t i = 0; i < packets.size(); ++i) {
            avcodec_send_packet(playback.videoCodec, packets[i]);
            if (avcodec_receive_frame(playback.videoCodec, frame) == 0 && i >= 10)
                return frame;
        }
        fprintf(stderr, "no picture decoded\n");
        exit(1);
    }

    VideoPlayback playback;
    std::vector<AVPacket*> packets;
    size_t at = 0;
};

// Nanoseconds of one plain 640 x 480 blit onto the screen (best of many).
double blitNanoseconds()
{
    static const double best = plainBlitNanoseconds(screen()->getSDLSurface());
    return best;
}

// Runs `picture` per iteration and reports the counters.
template <typename Picture>
void measure(benchmark::State& state, Picture picture)
{
    const double blit = blitNanoseconds();
    const double each = meanNanoseconds(state, picture);
    state.counters["x_pass"] = each / kPassNanoseconds;
    state.counters["x_blit"] = each / blit;
}

void scaleOntoOverlay(SwsContext* scaler, const AVFrame* frame, SDL_Overlay* overlay)
{
    SDL_LockYUVOverlay(overlay);
    uint8_t* const planes[4] = {overlay->pixels[0], overlay->pixels[2], overlay->pixels[1], nullptr};
    const int pitches[4] = {overlay->pitches[0], overlay->pitches[2], overlay->pitches[1], 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
    SDL_UnlockYUVOverlay(overlay);
}

SwsContext* makeScaler(const AVFrame* frame, SwsContext* reuse)
{
    return sws_getCachedContext(reuse, frame->width, frame->height, AVPixelFormat(frame->format), kLogicalScreenWidth,
                                kLogicalScreenHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
}

// Everything the player does for one packet.
void BM_DecodeScaleShow(benchmark::State& state, const char* name)
{
    LoadedClip clip(name);
    measure(state, [&] { showVideoFrame(clip.playback, clip.next()); });
}

void BM_DecodeOnly(benchmark::State& state, const char* name)
{
    LoadedClip clip(name);
    AVFrame* frame = av_frame_alloc();
    measure(state, [&] {
        avcodec_send_packet(clip.playback.videoCodec, clip.next());
        while (avcodec_receive_frame(clip.playback.videoCodec, frame) == 0)
            av_frame_unref(frame);
    });
    av_frame_free(&frame);
}

// The scaling context kept between pictures (what the player does).
void BM_ScaleKeptContext(benchmark::State& state, const char* name)
{
    LoadedClip clip(name);
    AVFrame* frame = clip.decodedPicture();
    SwsContext* scaler = makeScaler(frame, nullptr);
    measure(state, [&] {
        scaler = makeScaler(frame, scaler);
        scaleOntoOverlay(scaler, frame, clip.playback.overlay);
    });
    sws_freeContext(scaler);
    av_frame_free(&frame);
}

// A context built and freed for every picture.
void BM_ScaleContextPerPicture(benchmark::State& state, const char* name)
{
    LoadedClip clip(name);
    AVFrame* frame = clip.decodedPicture();
    measure(state, [&] {
        SwsContext* scaler = makeScaler(frame, nullptr);
        scaleOntoOverlay(scaler, frame, clip.playback.overlay);
        sws_freeContext(scaler);
    });
    av_frame_free(&frame);
}

// Showing the overlay on the screen (SDL's conversion to the screen's pixels).
void BM_ShowOverlay(benchmark::State& state)
{
    LoadedClip clip("mpeg4_640x480");
    SDL_Rect area = {0, 0, Uint16(kLogicalScreenWidth), Uint16(kLogicalScreenHeight)};
    measure(state, [&] { SDL_DisplayYUVOverlay(clip.playback.overlay, &area); });
}

void BM_PlainBlit(benchmark::State& state)
{
    SDL_Surface* target = screen()->getSDLSurface();
    SDL_Surface* picture = SDL_ConvertSurface(target, target->format, SDL_SWSURFACE);
    measure(state, [&] { SDL_BlitSurface(picture, nullptr, target, nullptr); });
    SDL_FreeSurface(picture);
}

void registerAll()
{
    for (const Source& source : kSources) {
        const std::string name = source.name;
        benchmark::RegisterBenchmark(("BM_DecodeScaleShow/" + name).c_str(), BM_DecodeScaleShow, source.name);
        benchmark::RegisterBenchmark(("BM_DecodeOnly/" + name).c_str(), BM_DecodeOnly, source.name);
        benchmark::RegisterBenchmark(("BM_ScaleKeptContext/" + name).c_str(), BM_ScaleKeptContext, source.name);
        benchmark::RegisterBenchmark(("BM_ScaleContextPerPicture/" + name).c_str(), BM_ScaleContextPerPicture,
                                     source.name);
    }
    benchmark::RegisterBenchmark("BM_ShowOverlay", BM_ShowOverlay);
    benchmark::RegisterBenchmark("BM_PlainBlit", BM_PlainBlit);
}

const int registered = (registerAll(), 0);

} // namespace
