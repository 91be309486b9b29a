/*
 * Exercises the platform layer against the real SDL 1.2, mixer and font libraries. Tests that
 * start the whole platform share a fixture that resets the settings and closes everything
 * afterwards; the others start only the SDL subsystem they need, or none, and quit it themselves.
 * Clock and input can be swapped for manual objects through global pointers, which are set back to
 * null before those local objects go out of scope. The remaining tests cover mouse scaling, file
 * streams and how the X server takes repeated connections.
 */
#include "platform/sdl_platform.h"

#include "platform/audio.h"
#include "support/log_guard.h"
#include "files/settings.h"
#include "support/child_call.h"
#include "support/temp_dir.h"
#include "support/x_platform.h"
#include "platform/platform_seams.h"

#include <gtest/gtest.h>

#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Settings, clock and input are globals that outlive a test, so they are reset on both sides of
// it.
class PlatformSetUp : public testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads this variable when its audio starts, so it must be set before initPlatform.
        // The dummy driver lets the mixer open on a machine without a sound card.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        resetSettingsGlobals();
        OpenGL = 0;
    }
    void TearDown() override
    {
        // Also runs after a test that closed the platform itself, so closePlatform must bear a
        // second call. It runs after a failed ASSERT too, which leaves the test early.
        closePlatform();
        resetSettingsGlobals();
        setPlatformInput(nullptr);
        setPlatformClock(nullptr);
    }
};

} // namespace

TEST_F(PlatformSetUp, AudioOnOpensTheMixerWithTheGameFormat)
{
    Audio = 1;
    initPlatform();
    // Asked one at a time, because SDL_WasInit with a combined mask is non-zero as soon as one of
    // the subsystems is up.
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_TIMER) && SDL_WasInit(SDL_INIT_VIDEO) && SDL_WasInit(SDL_INIT_AUDIO));
    EXPECT_TRUE(TTF_WasInit());
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // The return value is how many times the device was opened: exactly 1 here, so the single
    // close below brings it to 0.
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    EXPECT_EQ(frequency, 22050);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);

    closePlatform();
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(TTF_WasInit());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST_F(PlatformSetUp, AudioOffLeavesAudioAndMixerClosed)
{
    Audio = 0;
    initPlatform();
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    closePlatform();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST_F(PlatformSetUp, AnUnusableAudioDeviceMakesTheRunSilentAndPlaysOn)
{
    // No sound device: one line says so and why, the run goes on without the
    // mixer, and every music and sound call does nothing.
    const char* old = getenv("SDL_AUDIODRIVER");
    // Copied before setenv, which may invalidate the text getenv returned. Later the old pointer
    // only tells whether the variable was set.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Audio = 1;
    MusicVolume = 4;
    {
        ExpectLogged silent("The mixer cannot be opened (No available audio device); this run is silent.");
        EXPECT_NO_THROW(initPlatform());
    }
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    // The failed start itself turns the setting off; it was 1 before the call.
    EXPECT_EQ(Audio, 0);
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO) && SDL_WasInit(SDL_INIT_TIMER));
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
    EXPECT_TRUE(TTF_WasInit());
    EXPECT_FALSE(mixerIsOpen());
    EXPECT_EQ(playMusic(3), 0);
    EXPECT_EQ(playMusicFile("music/3.mp3"), 0);
    playSoundFile("mirel/sound/missing.wav"); // no "doesn't exist" line: nothing is loaded
    playSoundEffect(0);
    // A silent run ignores the new volume altogether: the stored setting stays 4.
    setMusicVolume(7);
    EXPECT_EQ(MusicVolume, 4);

    closePlatform();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_FALSE(TTF_WasInit());
}

TEST(PlatformClock, ReplacementClockDrivesTicksAndDelays)
{
    ManualClock clock(1000);
    setPlatformClock(&clock);
    EXPECT_EQ(getTicks(), 1000u);
    // The delay moves the manual clock instead of waiting: 1000 + 8 = 1008, and the advance of 92
    // below gives 1100.
    delayMs(8);
    EXPECT_EQ(getTicks(), 1008u);
    clock.advance(92);
    EXPECT_EQ(getTicks(), 1100u);
    setPlatformClock(nullptr);
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0);
    EXPECT_LT(getTicks(), 1000000u); // SDL's clock again
    SDL_Quit();
}

TEST(PlatformInput, ReplacementInputGivesKeysModifiersAndButtons)
{
    ManualInput input;
    input.press(SDLK_LEFT);
    input.mods = KMOD_LALT;
    input.mouseX = 100;
    input.mouseY = 200;
    input.buttons = SDL_BUTTON(SDL_BUTTON_LEFT);
    setPlatformInput(&input);

    EXPECT_EQ(isKeyDown(SDLK_LEFT), 1);
    EXPECT_EQ(isKeyDown(SDLK_RIGHT), 0);
    // The values just outside the key range, -1 and SDLK_LAST, must read as not held.
    EXPECT_EQ(isKeyDown(-1), 0);
    EXPECT_EQ(isKeyDown(SDLK_LAST), 0);
    EXPECT_EQ(getModState(), KMOD_LALT);
    // No window is open in this test, so 100 and 200 come through unscaled.
    int x = -1;
    int y = -1;
    EXPECT_EQ(getMouseState(&x, &y), SDL_BUTTON(SDL_BUTTON_LEFT));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    // Both outputs null: the mask still comes back.
    EXPECT_EQ(getMouseState(nullptr, nullptr), SDL_BUTTON(SDL_BUTTON_LEFT));
    input.release(SDLK_LEFT);
    EXPECT_EQ(isKeyDown(SDLK_LEFT), 0);
    setPlatformInput(nullptr);
}

TEST(PlatformInput, SdlKeyStateWithoutKeysHeld)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    EXPECT_EQ(isKeyDown(SDLK_a), 0);
    EXPECT_EQ(isKeyDown(100000), 0);
    SDL_Quit();
}

TEST(MouseScaling, CoordinatesScaleDownToTheLogicalScreen)
{
    struct Case {
        int value, logical, window, expected;
    };
    // The first row is the last pixel of a double-size window: 1279 * 640 / 1280 = 639.5, cut to
    // 639. Rounding up would give 640, one past the logical screen.
    const Case cases[] = {
        {1279, 640, 1280, 639}, {959, 480, 960, 479}, {0, 640, 1280, 0},
        {639, 640, 640, 639},   {333, 640, 1000, 213}, // rounded down
        {300, 640, 0, 300},     {300, 640, -5, 300},   // no window size: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaleCoordinate(c.value, c.logical, c.window), c.expected)
            << c.value << " " << c.logical << "/" << c.window;
}

TEST(MouseScaling, MouseStateFollowsTheWindowSize)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ManualInput input;
    setPlatformInput(&input);
    input.mouseX = 1279;
    input.mouseY = 959;
    ASSERT_NE(SDL_SetVideoMode(1280, 960, 32, SDL_SWSURFACE), nullptr);
    int x = 0;
    int y = 0;
    getMouseState(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);

    // With window and logical screen the same size the scale is 1. The input object stays
    // installed, so only the window change alters the result.
    ASSERT_NE(SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE), nullptr);
    input.mouseX = 17;
    input.mouseY = 23;
    getMouseState(&x, &y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 23);
    setPlatformInput(nullptr);
    SDL_Quit();
}

TEST_F(PlatformSetUp, OpenGlAttributesAreRequestedBeforeTheWindow)
{
    // A fatal failure or a skip inside a helper returns from the helper only, so both are checked
    // here to end the test as well.
    ASSERT_NO_FATAL_FAILURE(startOpenGlPlatformOnX());
    if (IsSkipped())
        return;
    SDL_Surface* window = SDL_SetVideoMode(64, 48, 0, SDL_OPENGL);
    // Set before the assertion, so that later tests get the dummy driver even when no window was
    // made.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    struct Case {
        SDL_GLattr attribute;
        // A minimum, since the driver may grant more than was asked, such as 24 depth bits for 16.
        int least;
    };
    const Case cases[] = {
        {SDL_GL_DOUBLEBUFFER, 1}, {SDL_GL_RED_SIZE, 8},   {SDL_GL_GREEN_SIZE, 8},
        {SDL_GL_BLUE_SIZE, 8},    {SDL_GL_ALPHA_SIZE, 8}, {SDL_GL_DEPTH_SIZE, 16},
    };
    for (const Case& c : cases) {
        int value = -1;
        ASSERT_EQ(SDL_GL_GetAttribute(c.attribute, &value), 0);
        EXPECT_GE(value, c.least) << "attribute " << c.attribute;
    }
}

// The loaders' streams (fonts, sounds, music) open regular files only: a FIFO
// with no writer would block the open for ever, so it runs in a child.
TEST(FileStream, OpensRegularFilesOnlyAndNeverWaits)
{
    TempDir folder;
    folder.write("sound.wav", "RIFF");
    folder.makeDir("folder");
    ASSERT_TRUE(makeFifo(folder.file("fifo.mp3")));
    // The folder needs its own case because on Linux a plain fopen for reading succeeds on a
    // directory.
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"sound.wav", true}, {"folder", false}, {"fifo.mp3", false}, {"missing.wav", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        EXPECT_EQ(callInChild([&] {
                      SDL_RWops* stream = openFileStream(path.c_str());
                      const bool opened = stream != nullptr;
                      if (stream)
                          SDL_RWclose(stream);
                      // The verdict leaves the child as a number: 0 when the outcome is the
                      // expected one.
                      return opened == c.opens ? 0 : 1;
                  }),
                  0);
    }
}

// The test command's X server takes a client at once after its last client
// left.  An X server that resets then refuses the clients that come while it
// does, and SDL's start connects, leaves and connects again: with the tests'
// programs coming and going, tests on the X server failed now and then, the
// more the busier the machine.
TEST(TestXServer, TakesAClientRightAfterItsLastClientLeft)
{
    if (requireDisplay().empty())
        return;
    const char* driver = getenv("SDL_VIDEODRIVER");
    // An optional keeps an unset variable apart from an empty one, so the end can restore either.
    const std::optional<std::string> before = driver ? std::optional<std::string>(driver) : std::nullopt;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Refusals are collected rather than asserted in the loop, so the driver variable is always
    // restored and the final comparison shows every failed start.
    std::string refused;
    for (int start = 0; start < 80; ++start) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            refused += "start " + std::to_string(start) + ": " + SDL_GetError() + "\n";
            // A refused start has no subsystem to quit.
            continue;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (before)
        setenv("SDL_VIDEODRIVER", before->c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(refused, "");
}
