// The video player: plays a video file over the whole screen with its sound,
// blocking the game thread until the video ends or the player stops it.
//
// Reading, decoding the picture and showing it happen on the game thread; the
// sound is decoded on SDL's audio thread, which takes the sound packets from a
// queue that the game thread fills.  This is the one place of the game where
// a second thread runs game code; the two threads share only the queue (under
// its mutex, with a condition the audio side waits on) and the stop flag.
// The audio device is closed, which ends the audio thread, before anything
// they share is freed.
//
// Time is read through getTicks/delayMs, so a replaced clock drives playback.
// The caller keeps the mixer closed while a video plays: the video needs
// SDL's audio device for itself.
#pragma once

#include <SDL/SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;
struct VideoLibrary;

// Plays the video file at `path` (on disk; packs are not read) over the screen
// surface.  The file is read as a plain local file: the name never reads as an
// address, and a playlist or any other list of files is not played.  A packet is shown once the milliseconds since the start divided by
// `scale` reach its time stamp in its stream's units (Matroska and FLV count
// milliseconds: scale 1; a stream counting frames at 25 per second: scale 40);
// scale 0 counts as 1.  Releasing Escape or a quit request stops the video
// (the quit request stays queued for the game), and so does SIGTERM or SIGINT
// (`quitSignalReceived` stays set for the game).  Returns 0 when the video was
// played; -1, with nothing opened, when the file cannot be opened or read,
// holds neither sound nor picture, or a decoder is missing ("Unsupported
// codec!") or cannot be opened, or the video libraries cannot be loaded
// (world/media/video_library.h).
int playVideo(const char* path, unsigned scale);

// The script function 播放视频: plays the video at `path` (time scale 1 for
// the scripts) while the music and the mixer are stopped, then opens the mixer again
// (volumes applied anew; a refusal is logged and the game goes on silent),
// asks for a full redraw and starts the music that was playing again.  With
// `Audio` off the mixer is left alone.  A path that does not exist does
// nothing (-1); otherwise playVideo's result.  Only a regular file inside the
// data folder plays: a name with a scheme ("http:", "file:"), an absolute
// name, a name with a ".." step and a name that leads out of the folder
// through a link are refused with a log line (-1).
int playVideoFromScript(const char* path, unsigned scale = 1);

// ---- The pieces playVideo is made of (also used by its benchmark) ----------

// The pictures are scaled to an overlay of the logical screen's size
// (kLogicalScreenWidth x kLogicalScreenHeight, platform/sdl_platform.h).
// Bytes of decoded sound the audio side holds between two device requests.
constexpr int kVideoAudioBufferBytes = 288000;
// Most picture packets read ahead of the one due.
constexpr size_t kMaxPendingVideoPackets = 500;

// Sound packets in reading order; the game thread appends, the audio thread
// takes.  Every access holds `mutex`; the audio side waits on `cond` while
// the queue is empty.
struct AudioPacketQueue {
    std::deque<AVPacket*> packets; // owned
    SDL_mutex* mutex = nullptr;
    SDL_cond* cond = nullptr;
};

// One playback: the file, its decoders, the sound queue and device, the
// pending picture packets and the overlay.  Its destructor is the one way
// out: it stops and closes the sound device first, then frees every packet,
// decoder, frame, scaler, the overlay, the file, the mutex and the condition.
class VideoPlayback {
public:
    VideoPlayback() = default;
    ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    // Loads the video libraries (`av`), opens the file and its first sound
    // and picture streams with their decoders (one thread each, no decoder
    // threads).  0, or -1 after logging why (nothing else is opened then).
    int open(const char* path);
    // Creates the overlay on the screen surface and the picture frame (only
    // for a file with a picture stream).  False after logging why.
    bool createOverlay();
    // Opens SDL's audio device for the sound stream when `Audio` is on and
    // starts it; a refused device is logged and the sound is dropped.
    void startSound();
    // The loop: reads, queues and shows until the end, Escape released or a
    // quit request.  Time through getTicks/delayMs.
    void run(unsigned scale);

    // Hands a sound packet to the queue (owned from here on), or frees it
    // when no sound device is open.
    void queueAudioPacket(AVPacket* packet);
    // True when the sound queue holds no packet.
    bool audioQueueEmpty();
    // Sets the stop flag and wakes an audio side waiting for a packet.
    void stopSound();

    const char* path = "";
    unsigned videoTimeScale = 1;
    // The libraries' calls, from open on.
    const VideoLibrary* av = nullptr;
    AVFormatContext* input = nullptr;
    int audioStream = -1;
    int videoStream = -1;
    AVCodecContext* audioCodec = nullptr;
    AVCodecContext* videoCodec = nullptr;

    // Sound.  After startSound only the audio thread touches the decoding
    // state below the queue, until the device is closed.
    bool soundDeviceOpen = false;
    int deviceRate = 0;
    int deviceChannels = 0;
    AudioPacketQueue queue;
    std::atomic<bool> stopping{false};
    std::atomic<bool> soundConversionRefused{false};
    AVPacket* currentAudioPacket = nullptr;
    AVFrame* audioFrame = nullptr;
    SwrContext* resampler = nullptr;
    int resamplerFormat = -1;
    int resamplerRate = 0;
    uint64_t resamplerLayoutMask = 0;
    int resamplerChannels = 0;
    std::vector<uint8_t> converted; // device samples not yet handed out
    size_t convertedRead = 0;
    std::vector<uint8_t> decodeBuffer; // kVideoAudioBufferBytes
    int decodedBytes = 0;
    int decodedRead = 0;

    // Picture.
    std::deque<AVPacket*> pendingVideo; // owned, in reading order
    SDL_Overlay* overlay = nullptr;
    AVFrame* picture = nullptr;
    SwsContext* scaler = nullptr;
    bool scalerRefusalLogged = false;

private:
    // Frees what the libraries made: packets, decoders, frames, converters
    // and the file.
    void freeLibraryParts();
};

// Fills `buffer` (at most `size` bytes) with the next decoded sound as
// interleaved signed 16-bit samples at the device's rate and channel count.
// Returns the bytes written, or -1 once playback stops.  Audio thread.
int decodeAudioFrame(VideoPlayback& playback, uint8_t* buffer, int size);
// SDL's audio callback (userdata: the VideoPlayback): fills the device
// buffer from the decode buffer, silence once playback stops.
void videoAudioCallback(void* playback, Uint8* out, int length);
// Decodes a picture packet (null: the decoder's last pictures) and shows each
// picture it gives on the overlay, presenting the screen when `OpenGL` is on.
// The packet stays the caller's.
void showVideoFrame(VideoPlayback& playback, AVPacket* packet);
