// Music and sound.  One piece of background music at a time, looped, on the
// mixer's music stream; short sound effects on mixer channel 1, so a new sound
// cuts off the one still playing.  The 200 numbered sound effects are loaded
// with the resource files; other sounds are played by path and cached on first
// use.  Every operation does nothing while the `Audio` setting is 0 or the
// mixer is closed, and sounds stay silent while a battle replay seeks and in
// the headless mode.
#pragma once

#include <cstdint>

// The mixer channel every sound plays on.
constexpr int kSoundChannel = 1;
// Number of numbered sound effects, "resource/sound/e00.wav" .. "e199.wav".
constexpr int kSoundEffectCount = 200;

// Number of the music last started with playMusic; -1 after stopMusic.
extern int currentMusicNumber;

// The mixer: 22050 Hz, signed 16-bit, stereo, 4096-sample chunks.  It is open
// from initPlatform to closePlatform, and may be closed and opened again in
// between (a video needs SDL's audio device for itself).  While it is closed
// no music, sound or volume call reaches it: SDL_mixer keeps its channel
// count after closing and would write through its freed channel array.
//
// Opens the mixer when `Audio` is on and applies the volume settings (opening
// resets them).  True when the mixer is open afterwards; false when `Audio`
// is off or SDL refuses (SDL_GetError tells why).
bool openMixer();
// Stops the music and closes the mixer with SDL's audio device; nothing when
// it is not open.
void closeMixer();
// True between a successful openMixer and the next closeMixer.
bool mixerIsOpen();

// Halts and frees the current music; currentMusicNumber := -1 (also with Audio off).
void stopMusic();
// Stops the current music, loads the file and plays it looped.  0, or 1 when
// it cannot be loaded or started.
int playMusicFile(const char* path);
// Plays "music/<n>.mp3" (logged first); currentMusicNumber := n even when
// playing failed.  Returns playMusicFile's result.
int playMusic(int number);

// Loads the numbered sound effects, each from disk or else from the pack set.
void loadSoundEffects();
// Frees the numbered sound effects and every cached named sound.
void freeSoundEffects();
// Plays a numbered sound effect once; out-of-range or missing ones play nothing.
void playSoundEffect(int index);
// Plays a sound file once, loading and caching it on first use; a missing file
// is logged each time it is asked for.
void playSoundFile(const char* path);

// The mixer side of the volume settings: step 0..8 (clamped) applied as 16 x
// step to the music stream or to the sound channel.  Nothing while Audio is
// off.  The setters below call these and store the step.
void applyMusicVolume(int step);
void applySoundVolume(int step);
// Clamps a volume step to 0..8.
int clampVolumeStep(int step);

// The volume settings: 0..8 (clamped), applied to the mixer, then stored
// (key written, "config.xml" saved) when it differs from the current one;
// nothing at all while Audio is off.
void setMusicVolume(int volume);
void setSoundVolume(int volume);
