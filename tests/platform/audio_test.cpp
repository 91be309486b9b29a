#include "platform/audio.h"

#include "base/headless_mode.h"
#include "base/replay_flags.h"
#include "files/pak_archive.h"
#include "platform/sdl_platform.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "support/log_guard.h"
#include "support/settings_documents.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

#include <gtest/gtest.h>

#include <SDL/SDL_mixer.h>

#include <cstdint>
#include <string>

namespace {

void setDriver(const char* driver)
{
    setenv("SDL_AUDIODRIVER", driver, 1);
}

// A data folder entered as the working folder, with the platform set up.
class AudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        resetSettingsGlobals();
        OpenGL = 0;
        Audio = 1;
        replaySeeking = false;
        setDriver("dummy");
        setenv("SDL_DISKAUDIOFILE", dir.file("audio.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    void TearDown() override
    {
        freeSoundEffects();
        closePlatform();
        delete PackSet;
        PackSet = nullptr;
        replaySeeking = false;
        resetSettingsGlobals();
        setDriver("dummy");
    }
    void start() { initPlatform(); }

    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

// Waits (a minute at most, which only a sound that never ends needs) until
// channel 1 is quiet; the disk driver without delay runs faster than real time.
bool channelEnds()
{
    for (int i = 0; i < 60000; ++i) {
        if (!Mix_Playing(kSoundChannel))
            return true;
        SDL_Delay(1);
    }
    return false;
}

} // namespace

TEST_F(AudioTest, ASoundPlaysOnChannelOneToItsEnd)
{
    setDriver("disk");
    dir.write("sound/short.wav", makeWav(300));
    start();
    // The disk driver can play the whole sound before the next line: the mixer
    // waits while both checks look at the same moment.
    SDL_LockAudio();
    playSoundFile("sound/short.wav");
    EXPECT_EQ(Mix_Playing(kSoundChannel), 1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    SDL_UnlockAudio();
    EXPECT_TRUE(channelEnds());
}

TEST_F(AudioTest, ANewSoundCutsOffTheOneStillPlaying)
{
    dir.write("a.wav", makeWav(2000));
    dir.write("b.wav", makeWav(2000));
    start();
    playSoundFile("a.wav");
    Mix_Chunk* first = Mix_GetChunk(kSoundChannel);
    playSoundFile("b.wav");
    Mix_Chunk* second = Mix_GetChunk(kSoundChannel);
    EXPECT_NE(first, second);
    EXPECT_EQ(Mix_Playing(-1), 1);
    // Played again from the cache: the same chunk.
    playSoundFile("a.wav");
    EXPECT_EQ(Mix_GetChunk(kSoundChannel), first);
}

TEST_F(AudioTest, AMissingSoundIsLoggedEveryTimeAndFoundOnceItExists)
{
    start();
    ExpectLogged missing("Sound file sound/none.wav doesn't exist.");
    LoggedSince logged;
    playSoundFile("sound/none.wav");
    playSoundFile("sound/none.wav");
    std::string log = logged.consoleText();
    EXPECT_EQ(log, "Sound file sound/none.wav doesn't exist.\n"
                   "Sound file sound/none.wav doesn't exist.\n");
    EXPECT_EQ(Mix_Playing(-1), 0);

    dir.write("sound/none.wav", makeWav(500));
    playSoundFile("sound/none.wav");
    EXPECT_EQ(Mix_Playing(kSoundChannel), 1);
}

TEST_F(AudioTest, SoundEffectsComeFromDiskOrPack)
{
    dir.write("resource/sound/e05.wav", makeWav(1000));
    dir.write("resource/sound/e150.wav", makeWav(1000));
    // e07 only in a pack: built from a loose file that is then removed.
    dir.write("resource/sound/e07.wav", makeWav(1000));
    dir.write("pak/sound.lst", "resource/sound/e07.wav\n");
    ASSERT_TRUE(CPakArchive::buildPakFile("pak/sound.lst", "pak/sound.pak"));
    ASSERT_EQ(remove("resource/sound/e07.wav"), 0);
    dir.write("pak/pak.txt", "pak/sound.pak\n");
    PackSet = new CPakArchive("pak/pak.txt");

    start();
    loadSoundEffects();
    struct Case {
        int index;
        bool plays;
    };
    const Case cases[] = {{5, true}, {150, true}, {7, true}, {6, false}, {-1, false}, {200, false}};
    for (const Case& c : cases) {
        Mix_HaltChannel(-1);
        playSoundEffect(c.index);
        EXPECT_EQ(Mix_Playing(kSoundChannel), c.plays ? 1 : 0) << "effect " << c.index;
    }
}

TEST_F(AudioTest, ReplaySeekingAndTheHeadlessModeSilenceSoundsButNotMusic)
{
    dir.write("resource/sound/e01.wav", makeWav(1000));
    dir.write("click.wav", makeWav(1000));
    dir.write("music/2.mp3", makeWav(1000));
    start();
    loadSoundEffects();
    replaySeeking = true;
    LoggedSince logged;
    playSoundEffect(1);
    playSoundFile("click.wav");
    playSoundFile("missing.wav"); // not even looked for
    EXPECT_EQ(playMusic(2), 0);
    std::string log = logged.consoleText();
    EXPECT_EQ(log, "Play music music/2.mp3\n");
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    replaySeeking = false;
    headlessMode = true;
    playSoundEffect(1);
    EXPECT_EQ(Mix_Playing(-1), 0);
    headlessMode = false;
    playSoundEffect(1);
    EXPECT_EQ(Mix_Playing(kSoundChannel), 1);
}

TEST_F(AudioTest, MusicPlaysLoopedAndStops)
{
    dir.write("music/3.mp3", makeWav(200)); // the mixer recognises the content
    start();
    LoggedSince logged;
    EXPECT_EQ(playMusic(3), 0);
    EXPECT_EQ(currentMusicNumber, 3);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // A missing piece: result 1, logged, the number still taken, no music.
    EXPECT_EQ(playMusic(7), 1);
    std::string log = logged.consoleText();
    EXPECT_EQ(log, "Play music music/3.mp3\nPlay music music/7.mp3\n");
    EXPECT_EQ(currentMusicNumber, 7);
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    EXPECT_EQ(playMusicFile("music/3.mp3"), 0);
    stopMusic();
    EXPECT_EQ(currentMusicNumber, -1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(AudioTest, VolumesAreClampedStepsOfSixteen)
{
    SoundVolume = 3;
    MusicVolume = 5;
    start(); // applies the stored steps
    EXPECT_EQ(Mix_Volume(kSoundChannel, -1), 48);
    EXPECT_EQ(Mix_VolumeMusic(-1), 80);

    struct Case {
        int step, mixer, stored;
    };
    const Case cases[] = {{12, 128, 8}, {-3, 0, 0}, {8, 128, 8}, {1, 16, 1}};
    for (const Case& c : cases) {
        setSoundVolume(c.step);
        setMusicVolume(c.step);
        EXPECT_EQ(Mix_Volume(kSoundChannel, -1), c.mixer) << c.step;
        EXPECT_EQ(Mix_VolumeMusic(-1), c.mixer) << c.step;
        EXPECT_EQ(SoundVolume, c.stored) << c.step;
        EXPECT_EQ(MusicVolume, c.stored) << c.step;
    }
}

TEST_F(AudioTest, WithAudioOffNothingPlaysAndNothingIsStored)
{
    Audio = 0;
    dir.write("resource/sound/e00.wav", makeWav(500));
    dir.write("music/1.mp3", makeWav(500));
    start();
    loadSoundEffects();
    LoggedSince logged;
    playSoundEffect(0);
    playSoundFile("missing.wav");
    EXPECT_EQ(playMusic(1), 0);
    std::string log = logged.consoleText();
    EXPECT_EQ(log, "");
    EXPECT_EQ(currentMusicNumber, -1);
    setSoundVolume(2);
    setMusicVolume(2);
    EXPECT_EQ(SoundVolume, 4);
    EXPECT_EQ(MusicVolume, 4);
    currentMusicNumber = 9;
    stopMusic();
    EXPECT_EQ(currentMusicNumber, -1);
}

TEST_F(AudioTest, VolumeSettersStoreAndSaveAtOnce)
{
    loadSettings();
    start();
    setMusicVolume(12);
    setSoundVolume(-4);
    EXPECT_EQ(MusicVolume, 8);
    EXPECT_EQ(SoundVolume, 0);
    EXPECT_EQ(configValue(dir.read("config.xml"), "MusicVolume"), "8");
    EXPECT_EQ(configValue(dir.read("config.xml"), "SoundVolume"), "0");
    EXPECT_FALSE(UserConfig->isModified());
    releaseSettingStores();
}

TEST_F(AudioTest, VolumesDoNothingWhileAudioIsOff)
{
    dir.write("config.xml",
              configFile(keyLine("Audio", "0") + keyLine("MusicVolume", "3") + keyLine("SoundVolume", "3")));
    loadSettings();
    setMusicVolume(7);
    setSoundVolume(7);
    EXPECT_EQ(MusicVolume, 3);
    EXPECT_EQ(SoundVolume, 3);
    EXPECT_EQ(configValue(dir.read("config.xml"), "MusicVolume"), "3");
    releaseSettingStores();
}

// After the mixer is closed (alone, with the platform, or by a reopen that SDL
// refuses) music, sound and volume calls must not reach it: SDL_mixer keeps
// its channel count and would write through its freed channel array.  The
// settings still take the new volumes.
TEST_F(AudioTest, NoCallReachesAClosedMixer)
{
    dir.write("resource/sound/e01.wav", makeWav(1000));
    dir.write("click.wav", makeWav(1000));
    dir.write("music/3.mp3", makeWav(1000));
    enum Closing { MixerClosed, PlatformClosed, ReopenRefused };
    for (Closing closing : {MixerClosed, PlatformClosed, ReopenRefused}) {
        SCOPED_TRACE(closing);
        SoundVolume = 4;
        MusicVolume = 4;
        start();
        loadSoundEffects();
        playSoundFile("click.wav");
        ASSERT_EQ(playMusic(3), 0);
        ASSERT_TRUE(mixerIsOpen());
        if (closing == PlatformClosed) {
            closePlatform();
        } else {
            closeMixer();
            if (closing == ReopenRefused) {
                setDriver("no-such-driver");
                EXPECT_FALSE(openMixer());
            }
        }
        EXPECT_FALSE(mixerIsOpen());
        EXPECT_EQ(currentMusicNumber, -1); // closing stopped the music

        LoggedSince logged;
        setSoundVolume(2);
        setMusicVolume(6);
        playSoundEffect(1);
        playSoundFile("click.wav");
        EXPECT_EQ(playMusic(3), 1);
        stopMusic();
        loadSoundEffects();
        std::string log = logged.consoleText();
        EXPECT_EQ(log, "Play music music/3.mp3\n");
        EXPECT_EQ(SoundVolume, 2);
        EXPECT_EQ(MusicVolume, 6);

        freeSoundEffects();
        closePlatform();
        setDriver("dummy");
    }
}

// A reopened mixer plays again at the stored volumes (opening resets them).
TEST_F(AudioTest, AReopenedMixerHasTheStoredVolumes)
{
    dir.write("click.wav", makeWav(1000));
    SoundVolume = 3;
    MusicVolume = 5;
    start();
    closeMixer();
    closeMixer(); // a second close does nothing
    ASSERT_TRUE(openMixer());
    EXPECT_TRUE(mixerIsOpen());
    EXPECT_EQ(Mix_Volume(kSoundChannel, -1), 48);
    EXPECT_EQ(Mix_VolumeMusic(-1), 80);
    playSoundFile("click.wav");
    EXPECT_EQ(Mix_Playing(kSoundChannel), 1);
    // Opening an open mixer keeps it as it is.
    EXPECT_TRUE(openMixer());
    EXPECT_EQ(Mix_Playing(kSoundChannel), 1);

    // With Audio off the mixer is never opened.
    closeMixer();
    Audio = 0;
    EXPECT_FALSE(openMixer());
    EXPECT_FALSE(mixerIsOpen());
}
