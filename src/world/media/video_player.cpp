#include "world/media/video_player.h"

#include "world/media/video_library.h"

#include "files/data_folder.h"
#include "files/file_services.h"
#include "files/folder_walk.h"
#include "files/pak_archive.h"
#include "graphics/graph_interface.h"
#include "base/log.h"
#include "platform/audio.h"
#include "platform/quit_signal.h"
#include "platform/sdl_platform.h"
#include "ui/objects/zyr_object.h"
#include "files/settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Holds an SDL mutex for a scope.
class MutexLock {
public:
    explicit MutexLock(SDL_mutex* mutex) : mutex_(mutex) { SDL_LockMutex(mutex_); }
    ~MutexLock() { SDL_UnlockMutex(mutex_); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    SDL_mutex* mutex_;
};

std::string errorText(const VideoLibrary& av, int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(error, text, sizeof text);
    return text;
}

// Demuxers that read a list of other files or addresses and open them: a
// "video" that is such a list would make the player open what it names.
constexpr const char* kListDemuxers[] = {"hls", "concat", "dash", "imf"};

bool isListDemuxer(const VideoLibrary& av, const AVInputFormat* format)
{
    // A demuxer's name may list several: "mov,mp4,m4a,3gp,3g2,mj2".
    for (const char* list : kListDemuxers)
        if (av.av_match_list(list, format->name, ',') > 0)
            return true;
    return false;
}

// Opens a video as a plain local file: through the "file" protocol alone (a
// name never reads as an address), and only when it is no list of other
// files (`isList` is set then, and nothing is opened).
int openPlainFile(const VideoLibrary& av, AVFormatContext** input, const char* file, bool& isList)
{
    isList = false;
    const std::string url = std::string("file:") + file;
    AVDictionary* options = nullptr;
    av.av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVIOContext* probe = nullptr;
    int result = av.avio_open2(&probe, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
    av.av_dict_free(&options);
    if (result < 0)
        return result;
    const AVInputFormat* format = nullptr;
    result = av.av_probe_input_buffer2(probe, &format, url.c_str(), nullptr, 0, 0);
    av.avio_closep(&probe);
    if (result < 0)
        return result;
    if (isListDemuxer(av, format)) {
        isList = true;
        return AVERROR_INVALIDDATA;
    }
    av.av_dict_set(&options, "protocol_whitelist", "file", 0);
    av.av_dict_set(&options, "format_whitelist", format->name, 0);
    result = av.avformat_open_input(input, url.c_str(), format, &options);
    av.av_dict_free(&options);
    return result;
}

// True when a script's video name can only be a path inside the data folder:
// no scheme ("http:", "file:"), not absolute, no ".." step.
bool isDataFolderName(const std::string& name)
{
    const size_t scheme = name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-.");
    if (scheme != 0 && scheme != std::string::npos && name[scheme] == ':')
        return false;
    return isPathBelowFolder(name);
}

// A packet's time in its stream's units: the presentation stamp when it is 1
// or more, else the decoding stamp when it is known, else 0.
int64_t packetTime(const AVPacket* packet)
{
    if (packet->pts >= 1)
        return packet->pts;
    if (packet->dts >= 0)
        return packet->dts;
    return 0;
}

// The opened decoder of a stream; null after logging when there is none or
// it cannot be opened.  Decoding runs on the calling thread only.
AVCodecContext* openDecoder(const VideoLibrary& av, const AVStream* stream, const char* path)
{
    const AVCodec* codec = av.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        logError("Unsupported codec!\n");
        logError("The video %s: stream %d has no decoder.\n", path, stream->index);
        return nullptr;
    }
    AVCodecContext* context = av.avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->thread_count = 1;
    context->pkt_timebase = stream->time_base;
    int result = av.avcodec_parameters_to_context(context, stream->codecpar);
    if (result >= 0)
        result = av.avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        logError("The video %s: the decoder of stream %d cannot be opened: %s\n", path, stream->index,
                 errorText(av, result).c_str());
        av.avcodec_free_context(&context);
    }
    return context;
}

// The audio thread's next packet from the queue, waiting while it is empty.
// False once playback stops.
bool takeAudioPacket(VideoPlayback& playback)
{
    AudioPacketQueue& queue = playback.queue;
    MutexLock lock(queue.mutex);
    while (queue.packets.empty() && !playback.stopping)
        SDL_CondWait(queue.cond, queue.mutex);
    if (playback.stopping)
        return false;
    playback.currentAudioPacket = queue.packets.front();
    queue.packets.pop_front();
    return true;
}

// Converts a decoded sound frame to the device's samples into `converted`.
// The resampler is made again whenever the frame's format, rate or channels
// change.  A frame it refuses is dropped (and noted for the log).
void convertSoundFrame(VideoPlayback& playback, const AVFrame* frame)
{
    const VideoLibrary& av = *playback.av;
    AVChannelLayout in = {};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av.av_channel_layout_copy(&in, &frame->ch_layout) < 0)
        av.av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    const uint64_t mask = in.order == AV_CHANNEL_ORDER_NATIVE ? in.u.mask : 0;
    if (!playback.resampler || playback.resamplerFormat != frame->format ||
        playback.resamplerRate != frame->sample_rate || playback.resamplerChannels != in.nb_channels ||
        playback.resamplerLayoutMask != mask) {
        av.swr_free(&playback.resampler);
        AVChannelLayout out = {};
        av.av_channel_layout_default(&out, playback.deviceChannels);
        const int made = av.swr_alloc_set_opts2(&playback.resampler, &out, AV_SAMPLE_FMT_S16, playback.deviceRate,
                                                &in, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        if (made < 0 || av.swr_init(playback.resampler) < 0)
            av.swr_free(&playback.resampler);
        av.av_channel_layout_uninit(&out);
        playback.resamplerFormat = frame->format;
        playback.resamplerRate = frame->sample_rate;
        playback.resamplerChannels = in.nb_channels;
        playback.resamplerLayoutMask = mask;
    }
    av.av_channel_layout_uninit(&in);
    if (!playback.resampler) {
        playback.soundConversionRefused = true;
        return;
    }
    const int capacity = av.swr_get_out_samples(playback.resampler, frame->nb_samples);
    if (capacity <= 0)
        return;
    const size_t frameBytes = size_t(playback.deviceChannels) * 2;
    playback.converted.resize(size_t(capacity) * frameBytes);
    uint8_t* out = playback.converted.data();
    const int got = av.swr_convert(playback.resampler, &out, capacity,
                                   const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0)
        playback.soundConversionRefused = true;
    playback.converted.resize(got > 0 ? size_t(got) * frameBytes : 0);
    playback.convertedRead = 0;
}

// Scales a decoded picture onto the overlay and shows it.
void showPicture(VideoPlayback& playback, const AVFrame* frame)
{
    const VideoLibrary& av = *playback.av;
    playback.scaler = av.sws_getCachedContext(playback.scaler, frame->width, frame->height,
                                              AVPixelFormat(frame->format), kLogicalScreenWidth, kLogicalScreenHeight,
                                              AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    int rows = 0;
    if (playback.scaler) {
        SDL_Overlay* overlay = playback.overlay;
        SDL_LockYUVOverlay(overlay);
        // YV12 keeps V before U.
        uint8_t* const planes[4] = {overlay->pixels[0], overlay->pixels[2], overlay->pixels[1], nullptr};
        const int pitches[4] = {overlay->pitches[0], overlay->pitches[2], overlay->pitches[1], 0};
        rows = av.sws_scale(playback.scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
        SDL_UnlockYUVOverlay(overlay);
    }
    if (rows <= 0) {
        if (!playback.scalerRefusalLogged)
            logWarning("The video %s: a picture of %d x %d (pixel format %d) cannot be scaled; such pictures are "
                     "skipped.\n",
                     playback.path, frame->width, frame->height, frame->format);
        playback.scalerRefusalLogged = true;
        return;
    }
    SDL_Rect area = {0, 0, Uint16(kLogicalScreenWidth), Uint16(kLogicalScreenHeight)};
    SDL_DisplayYUVOverlay(playback.overlay, &area);
    if (OpenGL && ScreenSurface)
        ScreenSurface->present();
}

} // namespace

// ---------------------------------------------------------------------------
// The playback

VideoPlayback::~VideoPlayback()
{
    // The audio thread first: woken, then ended by closing the device.
    stopSound();
    if (soundDeviceOpen)
        SDL_CloseAudio();
    soundDeviceOpen = false;
    if (soundConversionRefused)
        logWarning("The video %s: its sound cannot be converted for the sound device; it played silent.\n", path);

    // Without the libraries nothing of theirs was made.
    if (av)
        freeLibraryParts();
    if (overlay)
        SDL_FreeYUVOverlay(overlay);
    overlay = nullptr;
    if (queue.cond)
        SDL_DestroyCond(queue.cond);
    if (queue.mutex)
        SDL_DestroyMutex(queue.mutex);
    queue.cond = nullptr;
    queue.mutex = nullptr;
}

void VideoPlayback::freeLibraryParts()
{
    for (AVPacket*& packet : queue.packets)
        av->av_packet_free(&packet);
    queue.packets.clear();
    av->av_packet_free(&currentAudioPacket);
    for (AVPacket*& packet : pendingVideo)
        av->av_packet_free(&packet);
    pendingVideo.clear();

    av->avcodec_free_context(&audioCodec);
    av->avcodec_free_context(&videoCodec);
    av->swr_free(&resampler);
    av->sws_freeContext(scaler);
    scaler = nullptr;
    av->av_frame_free(&audioFrame);
    av->av_frame_free(&picture);
    av->avformat_close_input(&input);
}

int VideoPlayback::open(const char* file)
{
    path = file;
    av = videoLibrary();
    if (!av)
        return -1;
    bool isList = false;
    const int opened = openPlainFile(*av, &input, file, isList);
    if (opened < 0) {
        if (isList)
            logWarning("The video %s is a list of other files; it is not played.\n", file);
        else if (PackSet && PackSet->contains(file))
            logWarning("The video %s is only in a pack; videos play from files on disk.\n", file);
        else
            logError("Cannot open the video %s: %s\n", file, errorText(*av, opened).c_str());
        return -1;
    }
    const int found = av->avformat_find_stream_info(input, nullptr);
    if (found < 0) {
        logError("Cannot read the streams of the video %s: %s\n", file, errorText(*av, found).c_str());
        return -1;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVMediaType type = input->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO && audioStream < 0)
            audioStream = int(i);
        else if (type == AVMEDIA_TYPE_VIDEO && videoStream < 0)
            videoStream = int(i);
    }
    if (audioStream < 0 && videoStream < 0) {
        logWarning("The video %s holds neither sound nor pictures.\n", file);
        return -1;
    }
    // Both decoders before any device: a file that cannot play opens nothing.
    if (audioStream >= 0 && !(audioCodec = openDecoder(*av, input->streams[audioStream], file)))
        return -1;
    if (videoStream >= 0 && !(videoCodec = openDecoder(*av, input->streams[videoStream], file)))
        return -1;
    return 0;
}

bool VideoPlayback::createOverlay()
{
    if (videoStream < 0)
        return true;
    SDL_Surface* screen = ScreenSurface ? ScreenSurface->getSDLSurface() : nullptr;
    if (!screen) {
        logError("The video %s cannot be shown: there is no screen.\n", path);
        return false;
    }
    overlay = SDL_CreateYUVOverlay(kLogicalScreenWidth, kLogicalScreenHeight, SDL_YV12_OVERLAY, screen);
    if (!overlay) {
        logError("The video %s cannot be shown: %s\n", path, SDL_GetError());
        return false;
    }
    picture = av->av_frame_alloc();
    return picture != nullptr;
}

void VideoPlayback::startSound()
{
    if (audioStream < 0 || !Audio)
        return;
    queue.mutex = SDL_CreateMutex();
    queue.cond = SDL_CreateCond();
    audioFrame = av->av_frame_alloc();
    if (!queue.mutex || !queue.cond || !audioFrame)
        return;
    decodeBuffer.assign(size_t(kVideoAudioBufferBytes), 0);
    // Everything the audio thread reads is set before it starts.
    deviceRate = audioCodec->sample_rate > 0 ? audioCodec->sample_rate : 22050;
    deviceChannels = audioCodec->ch_layout.nb_channels >= 2 ? 2 : 1;
    SDL_AudioSpec wanted = {};
    wanted.freq = deviceRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(deviceChannels);
    wanted.samples = 1024;
    wanted.callback = videoAudioCallback;
    wanted.userdata = this;
    // No obtained spec: SDL converts from this format to the device's.
    const bool audioWasUp = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        logError("SDL_OpenAudio: %s\n", SDL_GetError());
        // SDL keeps its audio part started even when it found no device;
        // left so, every later open would fail.
        if (!audioWasUp)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    soundDeviceOpen = true;
    SDL_PauseAudio(0);
}

void VideoPlayback::queueAudioPacket(AVPacket* packet)
{
    if (!soundDeviceOpen || av->av_packet_make_refcounted(packet) < 0) {
        av->av_packet_free(&packet);
        return;
    }
    MutexLock lock(queue.mutex);
    queue.packets.push_back(packet);
    SDL_CondSignal(queue.cond);
}

bool VideoPlayback::audioQueueEmpty()
{
    if (!queue.mutex)
        return queue.packets.empty();
    MutexLock lock(queue.mutex);
    return queue.packets.empty();
}

void VideoPlayback::stopSound()
{
    if (!queue.mutex) {
        stopping = true;
        return;
    }
    MutexLock lock(queue.mutex);
    stopping = true;
    SDL_CondBroadcast(queue.cond);
}

void VideoPlayback::run(unsigned scale)
{
    videoTimeScale = scale ? scale : 1;
    const uint32_t start = getTicks();
    bool inputEnded = false;
    bool quitRequested = false;
    for (;;) {
        // Due pictures, in reading order: a later packet never goes before an
        // earlier one that is not due yet.
        const uint64_t now = (getTicks() - start) / videoTimeScale;
        while (!pendingVideo.empty() && now >= uint64_t(packetTime(pendingVideo.front()))) {
            showVideoFrame(*this, pendingVideo.front());
            av->av_packet_free(&pendingVideo.front());
            pendingVideo.pop_front();
        }

        if (!inputEnded && pendingVideo.size() < kMaxPendingVideoPackets) {
            AVPacket* packet = av->av_packet_alloc();
            const int read = packet ? av->av_read_frame(input, packet) : AVERROR(ENOMEM);
            if (read == AVERROR(EAGAIN)) {
                av->av_packet_free(&packet);
            } else if (read < 0) {
                av->av_packet_free(&packet);
                inputEnded = true;
            } else if (packet->stream_index == videoStream) {
                pendingVideo.push_back(packet);
            } else if (packet->stream_index == audioStream) {
                queueAudioPacket(packet);
            } else {
                av->av_packet_free(&packet);
            }
        }
        const bool over = inputEnded && pendingVideo.empty() && audioQueueEmpty();

        // SIGTERM or SIGINT: the flag stays, and the game ends at its next
        // loop pass or step.
        if (quitSignalReceived)
            break;
        SDL_Event event;
        if (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                quitRequested = true;
                break;
            }
            if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_ESCAPE)
                break;
        }
        delayMs(1);
        if (over) {
            // The pictures a decoder still holds back.
            if (videoCodec && overlay)
                showVideoFrame(*this, nullptr);
            break;
        }
    }
    if (quitRequested) {
        // Left for the game, which asks its quit question.
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

// ---------------------------------------------------------------------------
// Sound (audio thread)

int decodeAudioFrame(VideoPlayback& playback, uint8_t* buffer, int size)
{
    const VideoLibrary& av = *playback.av;
    if (size <= 0)
        return -1;
    for (;;) {
        if (playback.convertedRead < playback.converted.size()) {
            const size_t count = std::min(size_t(size), playback.converted.size() - playback.convertedRead);
            memcpy(buffer, playback.converted.data() + playback.convertedRead, count);
            playback.convertedRead += count;
            return int(count);
        }
        if (av.avcodec_receive_frame(playback.audioCodec, playback.audioFrame) == 0) {
            convertSoundFrame(playback, playback.audioFrame);
            av.av_frame_unref(playback.audioFrame);
            continue;
        }
        if (playback.currentAudioPacket) {
            // A packet the decoder refuses is dropped whole.
            av.avcodec_send_packet(playback.audioCodec, playback.currentAudioPacket);
            av.av_packet_free(&playback.currentAudioPacket);
            continue;
        }
        if (playback.stopping || !takeAudioPacket(playback))
            return -1;
    }
}

void videoAudioCallback(void* data, Uint8* out, int length)
{
    VideoPlayback& playback = *static_cast<VideoPlayback*>(data);
    constexpr int kSilenceBytes = 1024;
    while (length > 0) {
        if (playback.decodedRead >= playback.decodedBytes) {
            int count = decodeAudioFrame(playback, playback.decodeBuffer.data(), kVideoAudioBufferBytes);
            if (count <= 0) {
                count = kSilenceBytes;
                memset(playback.decodeBuffer.data(), 0, size_t(count));
            }
            playback.decodedBytes = count;
            playback.decodedRead = 0;
        }
        const int count = std::min(length, playback.decodedBytes - playback.decodedRead);
        memcpy(out, playback.decodeBuffer.data() + playback.decodedRead, size_t(count));
        out += count;
        length -= count;
        playback.decodedRead += count;
    }
}

// ---------------------------------------------------------------------------
// Pictures (game thread)

void showVideoFrame(VideoPlayback& playback, AVPacket* packet)
{
    const VideoLibrary& av = *playback.av;
    // A damaged packet gives no picture; the pictures before it are shown.
    av.avcodec_send_packet(playback.videoCodec, packet);
    while (av.avcodec_receive_frame(playback.videoCodec, playback.picture) == 0) {
        showPicture(playback, playback.picture);
        av.av_frame_unref(playback.picture);
    }
}

namespace {

void logNotInDataFolder(const char* name)
{
    logWarning("The video %s is no file inside the data folder; it is not played.\n", name);
}

} // namespace

int playVideo(const char* path, unsigned scale)
{
    if (!path)
        return -1;
    VideoPlayback playback;
    if (playback.open(path) != 0 || !playback.createOverlay())
        return -1;
    playback.startSound();
    playback.run(scale);
    return 0;
}

int playVideoFromScript(const char* path, unsigned scale)
{
    if (!path)
        return -1;
    if (!isDataFolderName(path)) {
        logNotInDataFolder(path);
        return -1;
    }
    if (!fileExists(path))
        return -1;
    // On disk (a file only in a pack is refused by the player) it must stay
    // a regular file inside the data folder, also through links.
    struct stat info;
    if (lstat(path, &info) == 0 &&
        (!leadsInsideFolder(path) || stat(path, &info) != 0 || !S_ISREG(info.st_mode))) {
        logNotInDataFolder(path);
        return -1;
    }
    const int music = currentMusicNumber;
    const bool mixerWasOpen = mixerIsOpen();
    if (mixerWasOpen) {
        stopMusic();
        closeMixer();
    }
    const int result = playVideo(path, scale);
    const bool reopened = mixerWasOpen && openMixer();
    if (mixerWasOpen && !reopened)
        logError("The mixer cannot be opened again after the video %s: %s\n", path, SDL_GetError());
    requestFullRedraw();
    if (reopened && music >= 0)
        playMusic(music);
    return result;
}
