/*
 * Turns tunes written as short texts of notes, bass degrees and drum letters into MP3 files and a
 * list of titles. writeDemoMusic walks the table, has tuneSamples render every tune to raw
 * samples, and passes them all to a single ffmpeg run. tuneSamples reads the melody first, because
 * the bass is checked against its number of bars, then adds lead, accompaniment and drums to one
 * Loop and scales the sum. Positions stay in whole units until a sound is placed, so a bar can be
 * checked exactly. A fault found in a tune's text throws BuildError.
 */
#include "demo_music.h"

#include "ffmpeg_runner.h"
#include "source_reader.h"

#include "files/resource_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The tunes.  Numbers 0 to 16 are the demo's pieces (16 is the world map's,
// which the game plays by that number); 140 is the title's.  The scenes name
// theirs in tables/scenes.txt (进入音乐, 退出音乐), the battles in
// tables/battles.txt (音乐).
const std::vector<DemoTune> kTunes = {
    {0, "渡口晨雾", 66, 65, Instrument::Flute,
     "| 6, 1 2 3 | 2. 1_ 6, - | 1 2 3 5 | 3 - - 0 | 5 3 2 1 | 2. 3_ 1 6, | 1 2_ 1_ 6, 5, | 6, - - - |",
     "6 6 1 1 5 5 6 6", Accompaniment::Quarters, ""},
    {1, "青禾村", 96, 67, Instrument::Zither,
     "| 1 2 3 5 | 6 5 3 - | 5 6 1' 6 | 5 3 2 - | 3 5 2 3 | 1 2 6, - | 5, 6, 1 2 | 1 - - 0 |",
     "1 6 1 5 6 2 5 1", Accompaniment::Quarters, ""},
    {2, "澜州城", 112, 69, Instrument::Zither,
     "| 3_ 5_ 6 5_ 3_ 2 | 1_ 2_ 3 2 - | 5_ 6_ 1' 6_ 5_ 3 | 2_ 3_ 5 3 - | 6 5_ 6_ 1' 2' | 1'_ 6_ 5 3 - "
     "| 2_ 3_ 5_ 6_ 5 3 | 2 1 - 0 |",
     "1 5 1 5 6 1 5 1", Accompaniment::Eighths, "k...k.k."},
    {3, "云栖山道", 72, 64, Instrument::Flute,
     "| 6 - 1' 2' | 3' - 2' 1' | 6 - 5 3 | 5 - - - | 2 3 5 6 | 1' - 6 5 | 3 5 2 3 | 6, - - - |",
     "6 1 6 3 2 1 5 6", Accompaniment::Drone, ""},
    {4, "云栖寺", 60, 62, Instrument::Bell,
     "| 1' - 6 - | 5 - 3 - | 2 3 5 - | 6 - - - | 5 - 6 1' | 2' - 1' 6 | 5 3 2 - | 1 - - - |",
     "1 6 2 6 5 2 5 1", Accompaniment::Drone, "k...k..."},
    {5, "拦路山贼", 138, 62, Instrument::Zither,
     "| 6, 6,_ 1_ 2 1 | 6, 6,_ 1_ 3 2 | 6, 6,_ 1_ 2 3 | 5 3 2 - | 3 3_ 5_ 6 5 | 3 3_ 2_ 1 6, "
     "| 1_ 2_ 3_ 5_ 3 2 | 6, - 6, 0 |",
     "6 6 6 3 3 3 5 6", Accompaniment::Eighths, "Dcd.D.dd"},
    {6, "黑风寨", 150, 60, Instrument::Fiddle,
     "| 6, - 3 - | 2 1_ 2_ 6, - | 6, - 3 5 | 6 5_ 3_ 2 - | 3 - 5 6 | 1' 6_ 5_ 3 - | 2 3 1 2 | 6, - - 0 |",
     "6 2 6 6 3 6 2 6", Accompaniment::Eighths, "D.D.D.dD"},
    {7, "江上行舟", 84, 67, Instrument::Flute,
     "| 5, 1 2 3 | 5 3 2 1 | 2 3 5 6 | 5 - 3 - | 6 5 3 2 | 3 2 1 6, | 1 2 3 2 | 1 - - - |",
     "1 1 2 5 6 6 2 1", Accompaniment::Quarters, ""},
    {8, "夜泊", 60, 69, Instrument::Flute,
     "| 3 - 2 1 | 6, - - - | 1 2 3 5 | 3 - - - | 6 5 3 2 | 1 - 2 3 | 2 1 6, 5, | 6, - - - |",
     "6 6 1 1 6 1 5 6", Accompaniment::Drone, ""},
    {9, "离别", 66, 64, Instrument::Fiddle,
     "| 6 - 5 3 | 5 - 3 2 | 1 2 3 5 | 3 - 2 - | 1 - 6, 1 | 2 - 3 5 | 3 2 1 6, | 6, - - - |",
     "6 3 1 5 1 2 6 6", Accompaniment::Quarters, ""},
    {10, "侠客行", 120, 62, Instrument::Zither,
     "| 1 1_ 2_ 3 5 | 6 5 3 - | 5 5_ 6_ 1' 6 | 5 3 2 - | 3 5 6 1' | 2' 1' 6 5 | 6 5 3 2 | 1 - 1 0 |",
     "1 6 5 5 6 2 5 1", Accompaniment::Eighths, "D...D.d."},
    {11, "茶馆闲话", 100, 65, Instrument::Zither,
     "| 5_ 6_ 5_ 3_ 2 3 | 5 3 2 - | 1_ 2_ 3_ 5_ 3 2 | 1 6, 5, - | 6,_ 1_ 2_ 3_ 5 6 | 5 3 2 1 "
     "| 2_ 3_ 2_ 1_ 6, 5, | 6, 1 - 0 |",
     "1 5 1 6 6 1 5 1", Accompaniment::Quarters, "k.....k."},
    {12, "月下练剑", 90, 64, Instrument::Flute,
     "| 6, 1 2 3 | 2 1 6, - | 3 5 6 5 | 3 2 3 - | 5 6 1' 2' | 1' 6 5 3 | 2 3 5 3 | 6 - - - |",
     "6 2 3 5 5 6 2 6", Accompaniment::Quarters, ""},
    {13, "风雨", 126, 59, Instrument::Fiddle,
     "| 6, 6, 3 3 | 2 3 1 6, | 6, 6, 3 5 | 6 5 3 - | 1 1 6, 6, | 5, 6, 1 2 | 3 2 1 2 | 6, - - 0 |",
     "6 6 6 3 1 5 2 6", Accompaniment::Eighths, "D.dd.dD."},
    {14, "凯旋", 116, 67, Instrument::Zither,
     "| 1 3 5 1' | 6 5 3 5 | 6 1' 6 5 | 3 - 5 - | 1' 6 5 3 | 2 3 5 6 | 5 3 2 3 | 1 - - 0 |",
     "1 6 6 3 6 2 5 1", Accompaniment::Eighths, "D.k.D.kk"},
    {15, "归途", 80, 62, Instrument::Flute,
     "| 3 5 6 5 | 3 2 1 - | 2 3 5 3 | 2 - - - | 1 2 3 5 | 6 5 3 2 | 1 2 3 2 | 1 - - - |",
     "1 1 5 5 1 6 5 1", Accompaniment::Quarters, ""},
    {16, "江湖路远", 92, 67, Instrument::Flute,
     "| 5, 1 2 - | 3 5 3 2 | 1 2 6, 5, | 6, - - - | 1 2 3 5 | 6 - 5 3 | 2 3 2 1 | 1 - - 0 |",
     "1 1 6 6 1 6 2 1", Accompaniment::Eighths, ""},
    {140, "青禾渡", 76, 62, Instrument::Flute,
     "| 3 5 6 1' | 6. 5_ 3 - | 2 3 5 6 | 5 - - 0 | 6 1' 2' 1'_ 6_ | 5. 6_ 3 - | 2 3_ 5_ 3 2 | 1 - - - |",
     "1 6 2 5 6 1 5 1", Accompaniment::Quarters, ""},
};

constexpr double kPi = 3.14159265358979323846;
constexpr int kBeatUnits = 8; // an eighth is 4, a sixteenth 2
constexpr int kBarUnits = 4 * kBeatUnits;
constexpr int kBitRate = 32; // kbit/s

// One note of a part: when it starts and how long it lasts, in units.
struct Note {
    int start = 0;
    int length = 0;
    int midi = -1; // -1: a rest
};

// Equal temperament around note 69 at 440 Hz: twelve semitones double the frequency, so 81 gives
// 880 Hz and 57 gives 220 Hz.
double frequencyOf(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Semitones above degree 1 of degrees 1 to 7.
constexpr int kDegreeSemitones[8] = {0, 0, 2, 4, 5, 7, 9, 11};

// Names the tune in the error. Being noreturn, it lets the parsers carry on after a check without
// a return of their own.
[[noreturn]] void fail(const DemoTune& tune, const std::string& what)
{
    throw BuildError("music " + std::to_string(tune.number) + " (" + gbkToUtf8Text(tune.title) + "): " + what);
}

// The melody's notes; its bars must hold four beats each.
std::vector<Note> readMelody(const DemoTune& tune, int& bars)
{
    // `at` is the running position in units and `barStart` the position of the last bar line; a
    // note's start is simply the sum of the lengths before it.
    std::vector<Note> notes;
    int at = 0, barStart = 0;
    bars = 0;
    std::string text = tune.melody;
    size_t i = 0;
    // Closes a bar at a "|" or at the end of the text. When nothing was added since the last bar
    // line it does nothing, so the opening "|" and the one at the very end do not count as empty
    // bars.
    auto endBar = [&]() {
        if (at == barStart)
            return;
        // For example "2. 1_ 6, -" adds 12 + 4 + 8 + 8 = 32 units and passes. The message counts
        // bars from 1.
        if (at - barStart != kBarUnits)
            fail(tune, "bar " + std::to_string(bars + 1) + " is not four beats");
        ++bars;
        barStart = at;
    };
    while (i < text.size()) {
        // With no further space the token runs to the end of the text; `i` then lies past the end
        // and stops the loop. Two spaces in a row give an empty token, which is skipped.
        const size_t end = std::min(text.find(' ', i), text.size());
        const std::string token = text.substr(i, end - i);
        i = end + 1;
        if (token.empty())
            continue;
        if (token == "|") {
            endBar();
            continue;
        }
        // A dash holds the last entry for one more beat, even across a bar line. Rests are entries
        // too, so a dash after "0" lengthens the rest and not the note before it.
        if (token == "-") {
            if (notes.empty())
                fail(tune, "\"-\" before any note");
            notes.back().length += kBeatUnits;
            at += kBeatUnits;
            continue;
        }
        if (token[0] < '0' || token[0] > '7')
            fail(tune, "\"" + token + "\" is no note");
        Note note;
        note.start = at;
        int octave = 0, length = kBeatUnits;
        bool dotted = false;
        // The marks after the digit may come in any order and may repeat: each "'" or "," shifts
        // by an octave, each "_" halves the length. The dot is only remembered here and applied
        // after the halving.
        for (size_t k = 1; k < token.size(); ++k) {
            switch (token[k]) {
            case '\'': ++octave; break;
            case ',': --octave; break;
            case '_': length /= 2; break;
            case '.': dotted = true; break;
            default: fail(tune, "\"" + token + "\" is no note");
            }
        }
        // Whole-number arithmetic: "2." lasts 8 * 3 / 2 = 12 units and "2_." lasts 6. Three
        // underscores reach 1 unit; a fourth gives 0, which the next check refuses.
        note.length = dotted ? length * 3 / 2 : length;
        if (note.length < 1)
            fail(tune, "\"" + token + "\" is too short");
        // With key 66, "6," becomes 66 + 9 - 12 = 63. A "0" keeps midi at -1, but is stored and
        // takes up its time like a note.
        if (token[0] != '0')
            note.midi = tune.key + kDegreeSemitones[token[0] - '0'] + 12 * octave;
        notes.push_back(note);
        at += note.length;
    }
    // Counts a last bar that has no closing "|", and checks its length as well.
    endBar();
    // At least one bar is needed: the Loop is sized from the bars, and its add() divides by that
    // size.
    if (bars == 0)
        fail(tune, "no bars");
    return notes;
}

// A sine read from a table: the same numbers on every machine the builder runs.
class Sine {
public:
    // Fills one entry more than a full turn, so that reading between the last step and the next
    // one stays inside the table.
    Sine()
    {
        for (size_t i = 0; i <= kSize; ++i)
            table_[i] = std::sin(2 * kPi * double(i) / kSize);
    }
    // sin(2 pi cycles) for cycles >= 0.
    double operator()(double cycles) const
    {
        // Only the fraction of the turn matters, so a phase may grow without being wrapped. For
        // 2.25 cycles the position is 0.25 * 4096 = 1024, a quarter turn, where the sine is 1. A
        // negative argument would give a negative position, which cannot serve as an index.
        const double position = (cycles - double(int64_t(cycles))) * kSize;
        const size_t at = size_t(position);
        return table_[at] + (table_[at + 1] - table_[at]) * (position - double(at));
    }

private:
    static constexpr size_t kSize = 4096;
    std::array<double, kSize + 1> table_;
};

const Sine kSine;

// Noise from a hash of the sample: -1 .. 1, the same in every build.
double noise(uint32_t n)
{
    // Unsigned arithmetic wraps in a defined way, so the hash does not depend on the platform.
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    // The low 16 bits are spread over the range: 0 gives -1 and 65535 gives 1.
    return double(n & 0xFFFF) / 32767.5 - 1.0;
}

// The loop being played: a sound is added from a sample on, and what rings
// past the end comes round to the start.
class Loop {
public:
    explicit Loop(size_t length) : samples_(length, 0.0) {}

    // Adds sound(i) for i = 0 .. count - 1 at the samples from `at` on.
    template <typename Sound>
    void add(size_t at, size_t count, Sound&& sound)
    {
        double* const data = samples_.data();
        const size_t n = samples_.size();
        // The start is folded into the loop, and the position goes back to 0 at the end, so a
        // sound longer than the loop simply goes round again. sound(i) is called once for each i
        // in rising order; the instruments depend on this, as they carry phase and envelope from
        // one call to the next.
        size_t to = at % n;
        for (size_t i = 0; i < count; ++i) {
            data[to] += sound(i);
            if (++to == n)
                to = 0;
        }
    }
    size_t size() const { return samples_.size(); }
    const std::vector<double>& samples() const { return samples_; }

private:
    std::vector<double> samples_;
};

// A plucked zither string: harmonics that die away, the higher ones sooner;
// past the note's end a hand damps the string.  The harmonics turn as
// rotating pairs (cos, sin), as cheap as the zither is frequent.
void zither(Loop& loop, size_t at, double seconds, double f, double level)
{
    constexpr int kHarmonics = 5;
    static const double amplitude[kHarmonics] = {1.0, 0.55, 0.3, 0.18, 0.1};
    static const double decay[kHarmonics] = {2.2, 3.4, 5.0, 7.0, 9.0}; // per second
    // Short notes count as 0.2 s, and 0.6 s of ringing follows. The damping takes the last 0.25 s,
    // so it sets in 0.35 s after the counted end. As `count` covers at least 0.8 s, the
    // subtraction for `dampFrom` cannot go below zero.
    const double ring = std::max(seconds, 0.2) + 0.6;
    const size_t count = size_t(ring * kMusicSampleRate);
    const size_t dampFrom = count - size_t(0.25 * kMusicSampleRate);
    const size_t attack = size_t(0.004 * kMusicSampleRate);
    double c[kHarmonics], s[kHarmonics], turnC[kHarmonics], turnS[kHarmonics], envelope[kHarmonics],
        fall[kHarmonics];
    int harmonics = 0;
    // Harmonics from 9000 Hz up are left out: at f = 2000 the first four remain, as the fifth
    // would be 10000 Hz. The array entries past `harmonics` are never set, so the sound below must
    // stop at that count.
    for (int k = 0; k < kHarmonics && f * (k + 1) < 9000; ++k, ++harmonics) {
        const double step = 2 * kPi * f * (k + 1) / kMusicSampleRate;
        // Each pair starts at angle 0, where the sine is 0, and turns by `step` per sample. This
        // replaces a sine call per harmonic and sample with a few multiplications.
        c[k] = 1, s[k] = 0, turnC[k] = std::cos(step), turnS[k] = std::sin(step);
        envelope[k] = amplitude[k] * level;
        // The factor for one sample; multiplied up over a second it gives exp(-decay).
        fall[k] = std::exp(-decay[k] / kMusicSampleRate);
    }
    loop.add(at, count, [&](size_t i) {
        double value = 0;
        for (int k = 0; k < harmonics; ++k) {
            value += envelope[k] * s[k];
            // The new cosine is held back because the next line still needs the old one.
            const double nc = c[k] * turnC[k] - s[k] * turnS[k];
            s[k] = s[k] * turnC[k] + c[k] * turnS[k];
            c[k] = nc;
            envelope[k] *= fall[k];
        }
        // A 4 ms rise at the start and a straight fall to nearly zero at the end keep the string
        // from clicking.
        if (i < attack)
            value *= double(i) / double(attack);
        if (i > dampFrom)
            value *= double(count - i) / double(count - dampFrom);
        return value;
    });
}

// A bamboo flute: a breathy tone that swells in, with a vibrato on long notes.
void flute(Loop& loop, size_t at, double seconds, double f, double level, uint32_t seed)
{
    const double release = 0.09;
    const size_t count = size_t((seconds + release) * kMusicSampleRate);
    double phase = 0, breath = 0;
    loop.add(at, count, [&](size_t i) {
        // Rises over 0.06 s, then settles towards 0.85 of the full level. Past the note's length
        // the release brings it down to zero, which is why `count` includes the release.
        const double t = double(i) / kMusicSampleRate;
        double envelope = std::min(t / 0.06, 1.0) * (0.85 + 0.15 * std::exp(-t * 3));
        if (t > seconds)
            envelope *= 1 - (t - seconds) / release;
        // The vibrato begins after 0.2 s and is full at 0.5 s, so shorter notes stay straight. The
        // pitch is summed into `phase`, since computing f * t with a changing f would make the
        // wave jump.
        const double depth = 0.006 * std::clamp((t - 0.2) / 0.3, 0.0, 1.0);
        phase += f * (1 + depth * kSine(5.2 * t)) / kMusicSampleRate;
        // A running average that moves 8 % towards each new noise value, which leaves a soft rush
        // of air in place of a sharp hiss.
        breath += 0.08 * (noise(seed + uint32_t(i)) - breath);
        const double tone = kSine(phase) + 0.22 * kSine(2 * phase) + 0.08 * kSine(3 * phase);
        return level * envelope * (tone + 0.25 * breath);
    });
}

// A bowed two-string fiddle: a reedy tone with a wide vibrato.
void fiddle(Loop& loop, size_t at, double seconds, double f, double level)
{
    const double release = 0.12;
    const size_t count = size_t((seconds + release) * kMusicSampleRate);
    double phase = 0;
    loop.add(at, count, [&](size_t i) {
        const double t = double(i) / kMusicSampleRate;
        double envelope = std::min(t / 0.08, 1.0);
        if (t > seconds)
            envelope *= 1 - (t - seconds) / release;
        // The same scheme as the flute's, but earlier and deeper: it begins at 0.12 s and is full
        // at 0.37 s, swinging the pitch by up to 0.9 %.
        const double depth = 0.009 * std::clamp((t - 0.12) / 0.25, 0.0, 1.0);
        phase += f * (1 + depth * kSine(6.0 * t)) / kMusicSampleRate;
        double tone = 0;
        // Six harmonics, weaker as they rise (1/1.6, 1/2.6 and so on), give the reedy sound.
        for (int k = 1; k <= 6; ++k)
            tone += kSine(k * phase) / (k + 0.6);
        return level * envelope * tone * 0.7;
    });
}

// A small temple bell: partials that are not harmonics, ringing long.
void bell(Loop& loop, size_t at, double f, double level)
{
    static const double ratio[] = {1.0, 2.0, 2.76, 5.4};
    static const double amplitude[] = {1.0, 0.35, 0.45, 0.2};
    static const double decay[] = {0.9, 1.5, 2.2, 4.0};
    for (int k = 0; k < 4; ++k) {
        double envelope = amplitude[k] * level;
        const double fall = std::exp(-decay[k] / kMusicSampleRate);
        // A partial stops once it has fallen to about a thousandth (exp(-6.9)), or after 4 s if
        // that comes first: the decay of 4.0 ends at 1.7 s, the decay of 0.9 is cut at 4 s.
        loop.add(at, size_t(std::min(4.0, 6.9 / decay[k]) * kMusicSampleRate), [&](size_t i) {
            const double t = double(i) / kMusicSampleRate;
            const double value = envelope * std::min(t / 0.002, 1.0) * kSine(f * ratio[k] * t);
            envelope *= fall;
            return value;
        });
    }
}

// The drums: a low drum (a falling pitch and a slap), a wooden block and a
// small cymbal.
void drum(Loop& loop, size_t at, char kind, uint32_t seed)
{
    double phase = 0, previous = 0;
    loop.add(at, size_t(0.5 * kMusicSampleRate), [&](size_t i) {
        const double t = double(i) / kMusicSampleRate;
        switch (kind) {
        case 'D':
        case 'd':
            // The pitch drops from 115 Hz towards 55 Hz, so the phase is summed up sample by
            // sample as in the flute.
            phase += (55 + 60 * std::exp(-t * 25)) / kMusicSampleRate;
            return (kind == 'D' ? 0.9 : 0.45) *
                   (kSine(phase) * std::exp(-t * 8) + 0.3 * noise(seed + uint32_t(i)) * std::exp(-t * 60));
        case 'k':
            return (kSine(820 * t) + 0.5 * kSine(1230 * t)) * std::exp(-t * 40) * 0.35;
        // Only 'c' arrives here, since tuneSamples refuses other letters and skips the dots.
        // Taking the difference of neighbouring noise values removes the slow part.
        default: { // 'c': the high part of the noise
            const double hiss = noise(seed + uint32_t(i));
            const double value = (hiss - previous) * std::exp(-t * 10) * 0.18;
            previous = hiss;
            return value;
        }
        }
    });
}

// Turns the note number into a frequency and picks the instrument. Only the flute uses the seed,
// for its breath, and the bell ignores the length.
void play(Loop& loop, Instrument instrument, size_t at, double seconds, int midi, double level, uint32_t seed)
{
    const double f = frequencyOf(midi);
    switch (instrument) {
    case Instrument::Zither: zither(loop, at, seconds, f, level); break;
    case Instrument::Flute: flute(loop, at, seconds, f, level, seed); break;
    case Instrument::Fiddle: fiddle(loop, at, seconds, f, level); break;
    case Instrument::Bell: bell(loop, at, f, level); break;
    }
}

// The bass degrees, one a bar.
std::vector<int> readBass(const DemoTune& tune, int bars)
{
    std::vector<int> degrees;
    for (const char* c = tune.bass; *c; ++c) {
        if (*c == ' ')
            continue;
        if (*c < '1' || *c > '7')
            fail(tune, std::string("the bass degree \"") + *c + "\" is not 1 to 7");
        degrees.push_back(*c - '0');
    }
    // The accompaniment looks up one degree for every bar, so a shorter list would be read past
    // its end.
    if (int(degrees.size()) != bars)
        fail(tune, "the bass has " + std::to_string(degrees.size()) + " degrees for " + std::to_string(bars) +
                       " bars");
    return degrees;
}

} // namespace

const std::vector<DemoTune>& demoTunes()
{
    return kTunes;
}

// Renders one pass of the tune as signed 16-bit little-endian samples in one channel. All three
// texts are checked before any sound is made.
std::string tuneSamples(const DemoTune& tune)
{
    int bars = 0;
    const std::vector<Note> melody = readMelody(tune, bars);
    const std::vector<int> bass = readBass(tune, bars);
    for (const char* c = tune.drums; *c; ++c)
        if (std::string("Ddkc.").find(*c) == std::string::npos)
            fail(tune, std::string("the drum \"") + *c + "\" is not D, d, k, c or .");

    // The tempo counts beats per minute: at 120 a beat lasts 0.5 s and a unit 0.0625 s.
    const double unitSeconds = 60.0 / tune.tempo / kBeatUnits;
    // Rounds from the start of the tune and not from note to note, so rounding errors do not add
    // up and all parts meet at the same samples. The loop's length comes from the same function.
    auto sampleAt = [&](int units) { return size_t(std::lround(units * unitSeconds * kMusicSampleRate)); };
    Loop loop(sampleAt(bars * kBarUnits));
    // noise() is read at seed + i, so nearby seeds would replay almost the same stretch. Large
    // steps keep the notes apart. The drums carry on from the melody's last seed, so changing the
    // flute's notes or their number also changes the noise in the drums.
    uint32_t seed = uint32_t(tune.number) * 7919u;

    for (const Note& note : melody)
        if (note.midi >= 0)
            play(loop, tune.lead, sampleAt(note.start), note.length * unitSeconds, note.midi, 0.5, seed += 104729u);

    // The accompaniment: the zither, or the fiddle's held notes.
    for (int bar = 0; bar < bars; ++bar) {
        // Two octaves below the key: with key 67 and degree 5 the root is 67 - 24 + 7 = 50.
        const int root = tune.key - 24 + kDegreeSemitones[bass[size_t(bar)]];
        const int start = bar * kBarUnits;
        // Root, fifth, octave, fifth, in semitones; a root of 50 gives 50, 57, 62, 57. Quarters
        // play it once a bar, eighths twice.
        static const int kPattern[4] = {0, 7, 12, 7};
        switch (tune.accompaniment) {
        case Accompaniment::None:
            break;
        case Accompaniment::Drone:
            // The octave of the root and the fifth above it, held for the whole bar at a low level
            // because they sound without a break.
            for (int interval : {12, 19})
                fiddle(loop, sampleAt(start), kBarUnits * unitSeconds, frequencyOf(root + interval), 0.08);
            break;
        case Accompaniment::Quarters:
            for (int beat = 0; beat < 4; ++beat)
                zither(loop, sampleAt(start + beat * kBeatUnits), kBeatUnits * unitSeconds,
                       frequencyOf(root + kPattern[beat]), 0.26);
            break;
        case Accompaniment::Eighths:
            for (int eighth = 0; eighth < 8; ++eighth)
                zither(loop, sampleAt(start + eighth * kBeatUnits / 2), kBeatUnits / 2 * unitSeconds,
                       frequencyOf(root + kPattern[eighth % 4]), 0.22);
            break;
        }
    }

    // The pattern has one letter per eighth and repeats at its own length, so eight letters fill a
    // bar: "k...k.k." strikes on the eighths 0, 4 and 6. An empty pattern means no drums, and must
    // not reach the remainder below.
    const size_t pattern = std::char_traits<char>::length(tune.drums);
    if (pattern > 0)
        for (int eighth = 0; eighth < bars * 8; ++eighth) {
            const char kind = tune.drums[size_t(eighth) % pattern];
            if (kind != '.')
                drum(loop, sampleAt(eighth * kBeatUnits / 2), kind, seed += 104729u);
        }

    // As loud as the game's other sounds, never clipped.
    double peak = 1e-9;
    for (double value : loop.samples())
        peak = std::max(peak, std::abs(value));
    // The loudest sample lands at about 27852 of 32767. `peak` starts just above zero, so a silent
    // tune does not divide by zero.
    const double gain = 0.85 * 32767 / peak;
    std::string bytes(loop.size() * 2, '\0');
    for (size_t i = 0; i < loop.size(); ++i) {
        // Going through uint16_t gives the two's complement bits, so the shift below yields a
        // plain high byte: -2 is 0xFFFE and is stored as FE, FF.
        const auto value = uint16_t(int16_t(std::lround(loop.samples()[i] * gain)));
        bytes[2 * i] = char(value & 0xFF);
        bytes[2 * i + 1] = char(value >> 8);
    }
    return bytes;
}

// Returns the written paths relative to `root`: the tunes in table order, then the list of titles.
std::vector<std::string> writeDemoMusic(const std::string& root)
{
    // The samples of every tune in a file of their own, then one run of
    // ffmpeg for them all (its start takes longer than a tune's encoding).
    fs::create_directories(root + "/music");
    // These lists run parallel to kTunes, and the loops below match them by index.
    std::vector<std::string> inputs, outputs, written;
    for (const DemoTune& tune : kTunes) {
        const std::string base = root + "/music/" + std::to_string(tune.number);
        inputs.push_back(base + "-samples.s16");
        outputs.push_back(base + "-encoded.mp3");
        written.push_back("music/" + std::to_string(tune.number) + ".mp3");
    }
    std::vector<std::string> temporaryPaths = inputs;
    temporaryPaths.insert(temporaryPaths.end(), outputs.begin(), outputs.end());
    // Holds only the two working files of each tune, not the final names, and is set up before the
    // first of them is written.
    TemporaryFiles temporary(temporaryPaths);

    std::vector<std::string> arguments = {"-v", "error", "-y", "-nostdin"};
    // Raw samples carry no header, so the format, rate and channel count must stand before each
    // "-i". The order of the inputs gives them the numbers that "-map" uses below.
    for (size_t i = 0; i < kTunes.size(); ++i) {
        resourcewriter::writeFile(inputs[i], tuneSamples(kTunes[i]));
        // The samples as played here: nothing for ffmpeg to convert.
        for (const std::string& word : {std::string("-f"), std::string("s16le"), std::string("-ar"),
                                        std::to_string(kMusicSampleRate), std::string("-ac"), std::string("1"),
                                        std::string("-i"), inputs[i]})
            arguments.push_back(word);
    }
    // Without its "-map" an output would leave the choice among all the inputs to ffmpeg; "3:a:0"
    // ties the fourth output to the fourth input.
    for (size_t i = 0; i < kTunes.size(); ++i)
        // MP3 at a low rate (the tunes are simple), one channel; the same
        // bytes on every build: no tags, versions or other metadata.
        for (const std::string& word :
             {std::string("-map"), std::to_string(i) + ":a:0", std::string("-c:a"), std::string("libmp3lame"),
              std::string("-b:a"), std::to_string(kBitRate) + "k", std::string("-flags"), std::string("+bitexact"),
              std::string("-fflags"), std::string("+bitexact"), std::string("-map_metadata"), std::string("-1"),
              std::string("-id3v2_version"), std::string("0"), std::string("-write_xing"), std::string("0"),
              std::string("-f"), std::string("mp3"), outputs[i]})
            arguments.push_back(word);
    // The sounds come from files, so nothing is written to the pipe and the callback just reports
    // success.
    runFfmpeg(arguments, "music/*.mp3", [](int) { return true; });

    for (size_t i = 0; i < kTunes.size(); ++i)
        resourcewriter::writeFile(root + "/" + written[i], readSourceBytes(outputs[i]));

    // The titles the music panel shows: a heading, then one line per number
    // from 0 on (an empty line for a number without a tune).
    std::string titles = "曲目\r\n";
    // The first number that has no line yet. This needs the table in rising order: if 3 were
    // missing, reaching 4 would add one empty line before its title.
    int next = 0;
    for (const DemoTune& tune : kTunes) {
        // Numbers above 16 stay out of the list; the title's 140 would otherwise add 123 empty
        // lines.
        if (tune.number > 16)
            continue;
        for (; next < tune.number; ++next)
            titles += "\r\n";
        titles += std::string(tune.title) + "\r\n";
        next = tune.number + 1;
    }
    resourcewriter::writeFile(root + "/music/音乐.txt", titles);
    written.push_back("music/音乐.txt");
    return written;
}
