/*
 * Plays one music track and one sound channel through SDL_mixer, gated by the Audio setting and by
 * whether the mixer was opened. openMixer has to come before loading the effects or starting
 * music, since those calls load and play nothing without it. Numbered effects are loaded ahead
 * into a fixed table, named sounds on first use into a cache; both stay in memory until
 * freeSoundEffects. Volumes are steps from 0 to 8, applied to the mixer and stored as settings
 * when they change.
 */
#include "platform/audio.h"

#include "base/headless_mode.h"
#include "files/pak_archive.h"
#include "base/log.h"
#include "files/settings.h"
#include "platform/sdl_platform.h"

#include <SDL/SDL_mixer.h>

#include <cstdio>
#include <map>
#include <string>

int currentMusicNumber = -1;

namespace {

bool mixerOpen = false;
Mix_Music* currentMusic = nullptr;
Mix_Chunk* soundEffects[kSoundEffectCount] = {};
std::map<std::string, Mix_Chunk*> namedSounds;

// A WAV from the disk file, or else from the pack set when it holds the path
// with a non-zero size.
Mix_Chunk* loadWav(const char* path)
{
    // The argument 1 makes the mixer close the stream even when decoding fails. A disk file that
    // cannot be decoded falls through to the pack set.
    if (SDL_RWops* stream = openFileStream(path)) {
        if (Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1))
            return chunk;
    }
    if (!PackSet || !PackSet->contains(path))
        return nullptr;
    const char* data = nullptr;
    uint32_t size = 0;
    if (PackSet->readFile(path, data, size) != 0 || size == 0)
        return nullptr;
    // The bytes are copied by the decoder; the pack's buffer may go.
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw)
        return nullptr;
    return Mix_LoadWAV_RW(rw, 1);
}

// Audio on and the mixer open: music and volume calls may reach the mixer.
bool mixerUsable()
{
    return Audio && mixerOpen;
}

bool soundsSilenced()
{
    return !mixerUsable() || showingSkipped();
}

// Numbered and named sounds share one channel, so a new sound cuts off the one still playing.
void playChunk(Mix_Chunk* chunk)
{
    Mix_PlayChannel(kSoundChannel, chunk, 0);
}

} // namespace

bool openMixer()
{
    if (!Audio)
        return false;
    if (mixerOpen)
        return true;
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) < 0)
        return false;
    // Set before the volumes are applied, because both apply functions return early while it is
    // false.
    mixerOpen = true;
    applyMusicVolume(MusicVolume);
    applySoundVolume(SoundVolume);
    return true;
}

void closeMixer()
{
    if (!mixerOpen)
        return;
    // Runs while mixerOpen is still true; afterwards stopMusic would return before freeing the
    // music.
    stopMusic();
    Mix_CloseAudio();
    mixerOpen = false;
}

bool mixerIsOpen()
{
    return mixerOpen;
}

void stopMusic()
{
    currentMusicNumber = -1;
    if (!mixerUsable())
        return;
    if (currentMusic) {
        Mix_HaltMusic();
        Mix_FreeMusic(currentMusic);
        currentMusic = nullptr;
    }
}

// Returns 0 on success and also when audio is switched off, 1 when the mixer is closed or the file
// cannot be played; the track repeats until stopped.
int playMusicFile(const char* path)
{
    if (!Audio)
        return 0;
    if (!mixerOpen)
        return 1;
    stopMusic();
    // The mixer reads the music while it plays and closes the file with it.
    SDL_RWops* stream = openFileStream(path);
    if (!stream)
        return 1;
    currentMusic = Mix_LoadMUSType_RW(stream, MUS_NONE, 1);
    if (!currentMusic)
        return 1;
    if (Mix_PlayMusic(currentMusic, -1) != 0) {
        Mix_FreeMusic(currentMusic);
        currentMusic = nullptr;
        return 1;
    }
    return 0;
}

int playMusic(int number)
{
    if (!Audio)
        return 0;
    char path[64];
    snprintf(path, sizeof path, "music/%d.mp3", number);
    writeLog("Play music %s\n", path);
    int result = playMusicFile(path);
    // Assigned after the call, since playMusicFile can go through stopMusic, which resets the
    // number to -1. It is kept even if playing failed.
    currentMusicNumber = number;
    return result;
}

void loadSoundEffects()
{
    if (!mixerUsable())
        return;
    for (int i = 0; i < kSoundEffectCount; ++i) {
        if (soundEffects[i])
            continue;
        char path[64];
        snprintf(path, sizeof path, "resource/sound/e%02d.wav", i);
        soundEffects[i] = loadWav(path);
    }
}

void freeSoundEffects()
{
    for (Mix_Chunk*& chunk : soundEffects) {
        if (chunk)
            Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    for (auto& [path, chunk] : namedSounds)
        Mix_FreeChunk(chunk);
    namedSounds.clear();
}

void playSoundEffect(int index)
{
    if (soundsSilenced() || index < 0 || index >= kSoundEffectCount || !soundEffects[index])
        return;
    playChunk(soundEffects[index]);
}

void playSoundFile(const char* path)
{
    if (soundsSilenced() || !path)
        return;
    auto cached = namedSounds.find(path);
    if (cached != namedSounds.end()) {
        playChunk(cached->second);
        return;
    }
    Mix_Chunk* chunk = loadWav(path);
    // Failures are not cached: a missing file is looked up, and warned about, again at the next
    // call.
    if (!chunk) {
        logWarning("Sound file %s doesn't exist.\n", path);
        return;
    }
    namedSounds[path] = chunk;
    playChunk(chunk);
}

int clampVolumeStep(int step)
{
    return step < 0 ? 0 : step > 8 ? 8 : step;
}

void applyMusicVolume(int step)
{
    if (!mixerUsable())
        return;
    // Steps times 16 span the mixer's range of 0 to 128: step 5 gives 80, and 11 is clamped to 8
    // and gives 128.
    Mix_VolumeMusic(clampVolumeStep(step) * 16);
}

void applySoundVolume(int step)
{
    if (!mixerUsable())
        return;
    Mix_Volume(kSoundChannel, clampVolumeStep(step) * 16);
}

void setMusicVolume(int volume)
{
    if (!Audio)
        return;
    volume = clampVolumeStep(volume);
    applyMusicVolume(volume);
    if (volume == MusicVolume)
        return;
    MusicVolume = volume;
    storeSetting("MusicVolume", MusicVolume);
}

void setSoundVolume(int volume)
{
    if (!Audio)
        return;
    volume = clampVolumeStep(volume);
    applySoundVolume(volume);
    // The mixer has been set by now even for an unchanged step; the early return only spares
    // storing the same setting again.
    if (volume == SoundVolume)
        return;
    SoundVolume = volume;
    storeSetting("SoundVolume", SoundVolume);
}
