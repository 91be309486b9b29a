// The demo game's music: short tunes in the pentatonic style of its sounds,
// played by the builder's own small instruments (a plucked zither, a bamboo
// flute, a bowed fiddle, a temple bell, drums and a wooden block) and encoded
// by the ffmpeg program as the files the game plays, "music/N.mp3" (MP3,
// 22050 Hz mono, the same bytes in every build).  Each tune is one loop: the
// game plays it over and over, and what rings past its end sounds again at
// its start.
//
// A tune is one row of the table in demo_music.cpp: its number, its title,
// the tempo and the key, the lead instrument and its melody in numbered
// notation, one bass degree per bar, the accompaniment and a drum pattern.
#pragma once

#include <string>
#include <vector>

constexpr int kMusicSampleRate = 22050;

enum class Instrument { Zither, Flute, Fiddle, Bell };
// How the accompaniment plays each bar's bass degree: not at all, as a held
// low note, as root, fifth, octave and fifth in quarters or in eighths.
enum class Accompaniment { None, Drone, Quarters, Eighths };

struct DemoTune {
    int number;           // "music/<number>.mp3"
    const char* title;    // GBK
    int tempo;            // beats per minute
    int key;              // MIDI note of degree 1 of the melody
    Instrument lead;
    // Four beats a bar between '|'.  A note is a degree 1-7 (0 a rest),
    // raised an octave by each ' and lowered by each , after it, a beat long,
    // halved by each _ and made half as long again by a . after it; "-"
    // holds the note before for one more beat.
    const char* melody;
    const char* bass;     // one degree a bar, played two octaves below the melody
    Accompaniment accompaniment;
    // Eighths of a bar, repeated: D drum, d soft drum, k wooden block,
    // c cymbal, . nothing; "" none.
    const char* drums;
};

// Every tune of the demo, by number.
const std::vector<DemoTune>& demoTunes();

// One loop of the tune: signed 16-bit little-endian mono samples at
// kMusicSampleRate.  Throws BuildError naming the tune for a melody that
// cannot be read or whose bars are not four beats.
std::string tuneSamples(const DemoTune& tune);

// Encodes every tune into "music/<number>.mp3" under the output folder `root`
// (made when missing) and returns those paths, relative to it.  Throws
// BuildError when ffmpeg cannot be started or fails.
std::vector<std::string> writeDemoMusic(const std::string& root);
