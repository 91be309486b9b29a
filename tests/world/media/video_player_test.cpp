// The video player on clips made for the run with the ffmpeg program: what is
// on the screen at chosen moments of a fake clock, how playback ends, the
// sound device and the threads it leaves behind (none), and the sound handed
// to the device.
#include "world/media/video_player.h"
#include "world/media/video_library.h"

#include "files/xml_config.h"
#include "graphics/graph_interface.h"
#include "graphics/graph_sdl_gl.h"
#include "files/settings.h"
#include "platform/audio.h"
#include "platform/platform_seams.h"
#include "platform/quit_signal.h"
#include <SDL/SDL_mixer.h>
#include "graphics/surface_factory.h"
#include "support/log_guard.h"
#include "support/test_gaps.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL/SDL.h>

#include <dirent.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kOpenGlChild[] = "MIREL_VIDEO_OPENGL_CHILD";

// Thirds of a second each: red, green, blue.
const char kThirds[] = "color=c=red:s=640x480:r=25:d=1[a];color=c=0x00FF00:s=640x480:r=25:d=1[b];"
                       "color=c=blue:s=640x480:r=25:d=1[c];[a][b][c]concat=n=3:v=1:a=0";

// The clips, made once per test program in a temporary folder.
class Clips {
public:
    Clips()
    {
        const std::vector<std::string> quiet = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-fflags", "+bitexact"};
        auto make = [&](std::vector<std::string> args) {
            std::vector<std::string> argv = quiet;
            argv.insert(argv.end(), args.begin(), args.end());
            const ProgramResult made = runProgram(argv, dir.path());
            if (made.exitStatus != 0)
                error += "ffmpeg " + args.back() + ": " + made.output + "\n";
        };
        // Matroska: millisecond stamps; MPEG-4 pictures, MP2 sound.
        make({"-f", "lavfi", "-i", kThirds, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=3",
              "-ac", "2", "-c:v", "mpeg4", "-bf", "0", "-c:a", "mp2", "-threads", "1", "thirds.mkv"});
        // AVI: stamps count frames.
        make({"-f", "lavfi", "-i", kThirds, "-c:v", "mpeg4", "-bf", "0", "-threads", "1", "thirds.avi"});
        // H.264 with B-frames in Matroska: the first packets carry no decoding stamp.
        make({"-f", "lavfi", "-i", kThirds, "-c:v", "libx264", "-x264-params", "bframes=2:b-adapt=0", "-threads",
              "1", "bframes.mkv"});
        make({"-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=1", "-c:v", "mpeg4", "-threads", "1",
              "small.mkv"});
        make({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1", "-ac", "2", "-c:a",
              "pcm_s16le", "tone.wav"});
        make({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0:s=22050:d=1", "-c:a", "mp2", "left.mp2"});
        // MPEG transport stream: what a streaming playlist names.
        make({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1", "-c:a", "mp2", "tone.ts"});
        if (!error.empty())
            return;

        std::mt19937 random(25);
        std::string noise(65536, '\0');
        for (char& c : noise)
            c = char(random() & 0xFF);
        dir.write("random.bin", noise);

        std::string avi = dir.read("thirds.avi");
        if (!replaceAll(avi, "FMP4", "ZZZZ"))
            error += "thirds.avi holds no FMP4 FourCC\n";
        dir.write("fourcc.avi", avi);

        std::string wav = dir.read("tone.wav");
        const size_t format = wav.find("fmt ");
        if (format == std::string::npos || format + 10 > wav.size())
            error += "tone.wav has no format chunk\n";
        else
            wav[format + 8] = wav[format + 9] = char(0x77);
        dir.write("formattag.wav", wav);

        const std::string mkv = dir.read("thirds.mkv");
        dir.write("truncated.mkv", mkv.substr(0, mkv.size() * 2 / 5));
    }

    std::string path(const std::string& name) const { return dir.file(name); }

    TempDir dir;
    std::string error;

private:
    static bool replaceAll(std::string& bytes, const std::string& from, const std::string& to)
    {
        bool found = false;
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
            bytes.replace(at, from.size(), to);
            found = true;
        }
        return found;
    }
};

Clips* clips = nullptr;

// The threads of the process.
int threadCount()
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's runtime starts a thread of its own with the first
    // thread the program makes: one is made and ended before the first count,
    // so that counts before and after a video compare.
    static const bool runtimeStarted = [] {
        pthread_t thread;
        pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
        pthread_join(thread, nullptr);
        return true;
    }();
    (void)runtimeStarted;
#endif
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

enum class Colour { Red, Green, Blue };

const char* colourName(Colour colour)
{
    return colour == Colour::Red ? "red" : colour == Colour::Green ? "green" : "blue";
}

// Close to the pure colour: the picture went through 4:2:0 and back.
bool looksLike(const ZYR_COLOR& seen, Colour colour)
{
    const int strong = colour == Colour::Red ? seen.red : colour == Colour::Green ? seen.green : seen.blue;
    const int others = seen.red + seen.green + seen.blue - strong;
    return strong > 180 && others < 120;
}

// A screen pixel to read once the fake time since the start reaches `at`.
struct Sample {
    uint32_t at;
    int x;
    int y;
    Colour expected;
};

// The harness's clock that also reads the screen at the chosen moments.
class SamplingClock : public HarnessClock {
public:
    void delay(uint32_t ms) override
    {
        HarnessClock::delay(ms);
        for (size_t i = 0; i < samples.size(); ++i) {
            if (!seen[i] && ManualClock::ticks() - origin >= samples[i].at) {
                seen[i] = true;
                colours[i] = ScreenSurface->getPixel(samples[i].x, samples[i].y);
            }
        }
    }
    void start(uint32_t at, std::vector<Sample> wanted, uint32_t watchdogMs)
    {
        set(at);
        origin = at;
        armWatchdog(watchdogMs);
        samples = std::move(wanted);
        seen.assign(samples.size(), false);
        colours.assign(samples.size(), ZYR_COLOR());
    }

    uint32_t origin = 0;
    std::vector<Sample> samples;
    std::vector<bool> seen;
    std::vector<ZYR_COLOR> colours;
};

const std::vector<Sample> kThirdsSamples = {
    {500, 320, 240, Colour::Red}, {1500, 320, 240, Colour::Green}, {2500, 320, 240, Colour::Blue}};

// What the sound device saw: never opened, or played most of the clip's sound.
enum class Sound { NeverOpened, PlayedThrough, Any };

enum class Before { Nothing, EscapeReleased, EscapeHeld, QuitRequested, QuitSignal, NoDevice, AudioOff, ShortWatchdog };

struct Row {
    const char* name;
    const char* clip; // "" : a file that does not exist
    unsigned scale;
    Before before;
    int result;
    std::vector<Sample> samples;
    Sound sound;
    double soundSeconds; // for PlayedThrough: at least this much
    const char* log;     // a part the log must hold; null: nothing logged
};

class VideoPlayerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!clips)
            clips = new Clips();
    }
    static void TearDownTestSuite()
    {
        delete clips;
        clips = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(clips->error.empty()) << clips->error;
        resetSettingsGlobals();
        OpenGL = 0;
        Audio = 1;
    }
    void TearDown() override
    {
        delete ScreenSurface;
        ScreenSurface = nullptr;
        resetSettingsGlobals();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

} // namespace

TEST_F(VideoPlayerTest, PlaysEndsAndLeavesNoThreadBehind)
{
    const uint32_t hour = 3600000;
    const std::vector<Row> rows = {
        {"a missing file", "", 1, Before::Nothing, -1, {}, Sound::NeverOpened, 0, "Cannot open the video"},
        {"random bytes", "random.bin", 1, Before::Nothing, -1, {}, Sound::NeverOpened, 0,
         "random.bin: Invalid data found when processing input"},
        {"an AVI whose FourCC is unknown", "fourcc.avi", 40, Before::Nothing, -1, {}, Sound::NeverOpened, 0,
         "Unsupported codec!\n"},
        {"a WAV whose format tag is unknown", "formattag.wav", 1, Before::Nothing, -1, {}, Sound::NeverOpened, 0,
         "Unsupported codec!\n"},
        {"Matroska at scale 1", "thirds.mkv", 1, Before::Nothing, 0, kThirdsSamples, Sound::PlayedThrough, 2.5,
         nullptr},
        {"AVI counting frames at scale 40", "thirds.avi", 40, Before::Nothing, 0, kThirdsSamples,
         Sound::NeverOpened, 0, nullptr},
        {"scale 0 counts as 1", "thirds.mkv", 0, Before::Nothing, 0, kThirdsSamples, Sound::PlayedThrough, 2.5,
         nullptr},
        {"B-frames without decoding stamps", "bframes.mkv", 1, Before::Nothing, 0, kThirdsSamples,
         Sound::NeverOpened, 0, nullptr},
        {"320 x 240 fills the screen", "small.mkv", 1, Before::Nothing, 0,
         {{500, 0, 0, Colour::Red}, {500, 639, 479, Colour::Red}, {500, 320, 240, Colour::Red}},
         Sound::NeverOpened, 0, nullptr},
        {"sound only ends by itself", "tone.wav", 1, Before::Nothing, 0, {}, Sound::PlayedThrough, 0.8, nullptr},
        {"a truncated file plays what it holds", "truncated.mkv", 1, Before::Nothing, 0,
         {{500, 320, 240, Colour::Red}}, Sound::Any, 0, nullptr},
        {"Escape released stops at once", "thirds.mkv", 1, Before::EscapeReleased, 0, {}, Sound::Any, 0, nullptr},
        {"Escape held does not stop", "small.mkv", 1, Before::EscapeHeld, 0, {{500, 320, 240, Colour::Red}},
         Sound::NeverOpened, 0, nullptr},
        {"a quit request stops at once", "thirds.mkv", 1, Before::QuitRequested, 0, {}, Sound::Any, 0, nullptr},
        {"SIGTERM's flag stops at once", "thirds.mkv", 1, Before::QuitSignal, 0, {}, Sound::Any, 0, nullptr},
        {"a refused sound device drops the sound", "thirds.mkv", 1, Before::NoDevice, 0, kThirdsSamples,
         Sound::NeverOpened, 0, "SDL_OpenAudio: "},
        {"Audio off drops the sound", "thirds.mkv", 1, Before::AudioOff, 0, kThirdsSamples, Sound::NeverOpened, 0,
         nullptr},
    };

    UiHarness ui;
    SamplingClock clock;
    setPlatformClock(&clock);
    ScreenSurface = createScreenSurface(640, 480, 0);
    // The refusals of the rows that name a log line; the others log nothing.
    ExpectLogged unopened("Cannot open the video ");
    ExpectLogged noCodec("Unsupported codec!");
    ExpectLogged noDecoder(": stream 0 has no decoder.");
    ExpectLogged noDevice("SDL_OpenAudio: ");
    int rowNumber = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Audio = row.before == Before::AudioOff ? 0 : 1;
        const std::string soundFile = clips->path("sound" + std::to_string(++rowNumber) + ".raw");
        setenv("SDL_AUDIODRIVER", row.before == Before::NoDevice ? "no-such-driver" : "disk", 1);
        setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
        if (row.before == Before::EscapeReleased)
            ui.releaseKey(SDLK_ESCAPE);
        if (row.before == Before::EscapeHeld)
            ui.pressKey(SDLK_ESCAPE);
        if (row.before == Before::QuitRequested)
            ui.closeWindow();
        if (row.before == Before::QuitSignal)
            quitSignalReceived = 1;
        clock.start(1000, row.samples, hour);

        const int threadsBefore = threadCount();
        LoggedSince logged;
        const int result = playVideo(*row.clip ? clips->path(row.clip).c_str() : clips->path("none.mkv").c_str(),
                                     row.scale);
        const std::string log = logged.consoleText();
        // The flag stays for the game, which ends at its next loop pass.
        EXPECT_EQ(int(quitSignalReceived), row.before == Before::QuitSignal ? 1 : 0);
        quitSignalReceived = 0;
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(threadCount(), threadsBefore);
        EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
        if (row.log) {
            EXPECT_NE(log.find(row.log), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }

        for (size_t i = 0; i < row.samples.size(); ++i) {
            const Sample& sample = row.samples[i];
            ASSERT_TRUE(clock.seen[i]) << "playback ended before " << sample.at << " ms";
            const ZYR_COLOR& seen = clock.colours[i];
            EXPECT_TRUE(looksLike(seen, sample.expected))
                << "at " << sample.at << " ms (" << sample.x << ", " << sample.y << "): " << int(seen.red) << ", "
                << int(seen.green) << ", " << int(seen.blue) << " is not " << colourName(sample.expected);
        }
        const uint32_t elapsed = clock.ManualClock::ticks() - clock.origin;
        if (row.before == Before::EscapeReleased || row.before == Before::QuitRequested ||
            row.before == Before::QuitSignal) {
            EXPECT_LE(elapsed, 1u);
        }
        if (row.before == Before::QuitRequested) {
            SDL_Event quit;
            EXPECT_EQ(SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUITMASK), 1) << "the quit request stays queued";
        }
        if (row.before == Before::EscapeHeld)
            ui.releaseKey(SDLK_ESCAPE);
        SDL_Event left;
        while (SDL_PollEvent(&left)) {
        }

        const bool opened = fs::exists(soundFile);
        const double seconds = opened ? double(fs::file_size(soundFile)) / (22050.0 * 4) : 0;
        if (row.sound == Sound::NeverOpened) {
            EXPECT_FALSE(opened);
        }
        if (row.sound == Sound::PlayedThrough) {
            EXPECT_GE(seconds, row.soundSeconds);
        }
    }
}

// A watchdog that throws out of playback leaves the same state as an end.
TEST_F(VideoPlayerTest, AWatchdogThrowingOutClosesEverything)
{
    UiHarness ui;
    SamplingClock clock;
    setPlatformClock(&clock);
    ScreenSurface = createScreenSurface(640, 480, 0);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    clock.start(1000, {{500, 320, 240, Colour::Red}}, 1000);
    const int threadsBefore = threadCount();
    EXPECT_THROW(playVideo(clips->path("thirds.mkv").c_str(), 1), WatchdogExpired);
    EXPECT_TRUE(clock.seen[0]);
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
}

// The sound reaches the device as interleaved signed 16-bit samples, in
// pieces never larger than asked for: a 16-bit WAV comes out byte for byte,
// and a stereo MP2 sounding on the left only stays on the left.
TEST_F(VideoPlayerTest, SoundIsHandedOutInterleavedInPiecesNoLargerThanAsked)
{
    auto decodeAll = [](const std::string& path) {
        VideoPlayback playback;
        EXPECT_EQ(playback.open(path.c_str()), 0);
        // What startSound prepares, without a device: this thread is the audio side.
        playback.queue.mutex = SDL_CreateMutex();
        playback.queue.cond = SDL_CreateCond();
        playback.audioFrame = playback.av->av_frame_alloc();
        playback.deviceRate = 22050;
        playback.deviceChannels = 2;
        playback.soundDeviceOpen = true;
        for (;;) {
            AVPacket* packet = playback.av->av_packet_alloc();
            if (playback.av->av_read_frame(playback.input, packet) < 0) {
                playback.av->av_packet_free(&packet);
                break;
            }
            playback.queueAudioPacket(packet);
        }
        playback.soundDeviceOpen = false;
        std::string sound;
        uint8_t piece[1000];
        for (;;) {
            if (playback.audioQueueEmpty() && !playback.currentAudioPacket)
                playback.stopSound();
            const int got = decodeAudioFrame(playback, piece, int(sizeof piece));
            if (got < 0)
                break;
            EXPECT_GT(got, 0);
            EXPECT_LE(got, int(sizeof piece));
            sound.append(reinterpret_cast<const char*>(piece), size_t(got));
        }
        return sound;
    };

    const std::string wav = clips->dir.read("tone.wav");
    const size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(decodeAll(clips->path("tone.wav")), wav.substr(data + 8));

    const std::string left = decodeAll(clips->path("left.mp2"));
    ASSERT_GE(left.size(), size_t(22050 * 4 * 9 / 10));
    int loudestLeft = 0;
    int loudestRight = 0;
    for (size_t at = 0; at + 4 <= left.size(); at += 4) {
        int16_t samples[2];
        memcpy(samples, left.data() + at, 4);
        loudestLeft = std::max(loudestLeft, std::abs(int(samples[0])));
        loudestRight = std::max(loudestRight, std::abs(int(samples[1])));
    }
    EXPECT_GT(loudestLeft, 10000);
    EXPECT_LT(loudestRight, 64);
}

// The hand runner starts the platform as the game does, closes the mixer for
// the video and opens it again.
TEST_F(VideoPlayerTest, TheRunnerPlaysAVideoBetweenTheMixerClosedAndOpened)
{
    TempDir folder;
    {
        CXMLConfig settings(folder.file("config.xml"), false);
        settings.setInt("OpenGL", 0, "");
        settings.setInt("FirstTimeRun", 0, "");
        settings.setInt("AutoUpdate", 0, "");
        settings.setInt("Audio", 1, "");
        ASSERT_TRUE(settings.trySave());
    }
    folder.write("movie/tone.wav", clips->dir.read("tone.wav"));
    const ProgramResult run =
        runProgram({MIREL_BINARY_DIR "/tests/runners/video_run/video_run", folder.path(), "movie/tone.wav"}, ".",
                   {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIODELAY=0", "SDL_DISKAUDIOFILE=/dev/null"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("playVideo: 0"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("cannot be opened again"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SDL_OpenAudio"), std::string::npos) << run.output;

    const ProgramResult missing =
        runProgram({MIREL_BINARY_DIR "/tests/runners/video_run/video_run", folder.path(), "movie/none.mkv"}, ".");
    EXPECT_EQ(missing.exitStatus, 1) << missing.output;
    EXPECT_NE(missing.output.find("playVideo: -1"), std::string::npos) << missing.output;
}

// The script function: the music stops for the video, the mixer is closed
// around it and opened again with the volumes, and the music starts again.
TEST_F(VideoPlayerTest, TheScriptFunctionGivesTheMixerAndTheMusicBackAfterTheVideo)
{
    TempDir folder;
    ScopedChdir here(folder.path());
    folder.write("music/3.mp3", clips->dir.read("tone.wav")); // the mixer reads it by its content
    folder.write("movie/tone.wav", clips->dir.read("tone.wav"));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    UiHarness ui;
    ScreenSurface = createScreenSurface(640, 480, 0);
    MusicVolume = 3;
    ASSERT_TRUE(openMixer()) << SDL_GetError();
    playMusic(3);
    ASSERT_EQ(Mix_PlayingMusic(), 1);
    Mix_VolumeMusic(128);

    LoggedSince logged;
    EXPECT_EQ(playVideoFromScript("movie/tone.wav"), 0);
    EXPECT_TRUE(mixerIsOpen());
    EXPECT_EQ(currentMusicNumber, 3);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 16 * 3);
    // A path that does not exist does nothing.
    EXPECT_EQ(playVideoFromScript("movie/none.mkv"), -1);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(currentMusicNumber, 3);
    // With Audio off the mixer is not touched, and the video still plays.
    closeMixer();
    Audio = 0;
    EXPECT_EQ(playVideoFromScript("movie/tone.wav"), 0);
    EXPECT_FALSE(mixerIsOpen());
    const std::string log = logged.consoleText();
    EXPECT_EQ(log.find("cannot be opened again"), std::string::npos) << log;
    EXPECT_EQ(log.find("SDL_OpenAudio"), std::string::npos) << log;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A script's video name plays a regular file inside the data folder, and
// nothing else: no address (a pack entry or a folder may carry one), no
// absolute name, no way out by ".." or a link, and no playlist that names
// other files for the player to open.
TEST_F(VideoPlayerTest, AScriptPlaysOnlyPlainFilesInsideTheDataFolder)
{
    TempDir folder;
    ScopedChdir here(folder.path());
    const std::string tone = clips->dir.read("tone.wav");
    folder.write("movie/tone.wav", tone);
    // Names that read as addresses, made to exist on disk.
    folder.write("file:movie/tone.wav", tone);
    folder.write("http:/127.0.0.1:9/x.mkv", tone);
    ASSERT_EQ(symlink(clips->path("tone.wav").c_str(), "movie/outside.wav"), 0);
    folder.write("movie/stream.mkv", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\n" + clips->path("tone.ts") +
                                         "\n#EXT-X-ENDLIST\n");
    folder.write("movie/joined.mkv", "ffconcat version 1.0\nfile tone.wav\n");
    const std::string outside = fs::relative(clips->path("tone.wav"), folder.path()).string();
    ASSERT_EQ(outside.rfind("../", 0), 0u) << outside;

    const struct {
        std::string name;
        int result;
        const char* log; // a part the log must hold; null: nothing logged
    } rows[] = {
        {"movie/tone.wav", 0, nullptr},
        {"movie/none.mkv", -1, nullptr},
        {"file:movie/tone.wav", -1, "is no file inside the data folder"},
        {"http://127.0.0.1:9/x.mkv", -1, "is no file inside the data folder"},
        {outside, -1, "is no file inside the data folder"},
        {"movie/../" + outside, -1, "is no file inside the data folder"},
        {clips->path("tone.wav"), -1, "is no file inside the data folder"},
        {"movie/outside.wav", -1, "is no file inside the data folder"},
        {"movie", -1, nullptr}, // a folder is no file
        {"movie/stream.mkv", -1, "is a list of other files"},
        {"movie/joined.mkv", -1, "is a list of other files"},
    };
    UiHarness ui;
    ScreenSurface = createScreenSurface(640, 480, 0);
    Audio = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ui.clock().armWatchdog(3600000);
        ExpectLogged refused(row.log ? "The video " + row.name + " " + row.log : "");
        LoggedSince logged;
        EXPECT_EQ(playVideoFromScript(row.name.c_str()), row.result);
        const std::string log = logged.consoleText();
        if (row.log) {
            EXPECT_NE(log.find(row.log), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

// The OpenGL back end: the overlay draws into the frame, and every picture
// is presented in the window.  Runs in a child with SDL's x11 driver (the
// test environment names what the X and GL libraries keep).
TEST(VideoPlayerOpenGL, PicturesArePresentedUnderTheXServer)
{
    if (requireDisplay().empty())
        return;
    // An X server that resets when its last client leaves (the test command's
    // does not) refuses the connections that come meanwhile: that alone is tried
    // again (runProgram itself runs a child again whose leak check crashed).
    ProgramResult run;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        run = runProgram({"/proc/self/exe", "--gtest_filter=VideoPlayerOpenGLChild.*"}, ".",
                         {std::string(kOpenGlChild) + "=1", "SDL_VIDEODRIVER=x11"}, 100);
        if (run.output.find("Couldn't open X11 display") == std::string::npos)
            break;
    }
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

namespace {

// Registered only in the child, so that the test command never lists it as skipped.
class LastPictureInTheWindow : public testing::Test {
public:
    void TestBody() override;
};

const bool openGlChildRegistered =
    std::getenv(kOpenGlChild) != nullptr &&
    testing::RegisterTest("VideoPlayerOpenGLChild", "TheLastPictureIsInTheWindow", nullptr, nullptr, __FILE__,
                          __LINE__, []() -> LastPictureInTheWindow* { return new LastPictureInTheWindow; }) !=
        nullptr;

} // namespace

void LastPictureInTheWindow::TestBody()
{
    Clips made;
    ASSERT_TRUE(made.error.empty()) << made.error;
    resetSettingsGlobals();
    OpenGL = 1;
    Audio = 0;
    UiHarness ui; // SDL's video with the x11 driver, and the fake clock
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    ScreenSurface = createScreenSurface(640, 480, 0);
    auto* gl = dynamic_cast<CGraphSDLGL*>(ScreenSurface);
    ASSERT_NE(gl, nullptr);

    EXPECT_EQ(playVideo(made.path("small.mkv").c_str(), 1), 0);
    EXPECT_TRUE(looksLike(ScreenSurface->getPixel(320, 240), Colour::Red));
    // Mesa's software renderer keeps the swapped picture in the back buffer.
    unsigned char rgb[3] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(320, gl->windowSurface->h - 1 - 240, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    ZYR_COLOR shown(rgb[0], rgb[1], rgb[2], 255);
    EXPECT_TRUE(looksLike(shown, Colour::Red)) << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2]);

    delete ScreenSurface;
    ScreenSurface = nullptr;
    resetSettingsGlobals();
}
