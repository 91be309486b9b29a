#include "demo_movie.h"

#include "ffmpeg_runner.h"
#include "source_reader.h"

#include "files/resource_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// One soft cloud: a few overlapping ellipses drifting to the right.
struct Cloud {
    double x, y, width, height, speed;
};

// Clouds over the far ridge, and the clouds that rest on the mountain.
const std::array<Cloud, 4> kHighClouds = {{{60, 150, 120, 16, 1.2}, {300, 128, 90, 12, 0.9},
                                           {520, 170, 140, 18, 1.4}, {-120, 190, 110, 14, 1.1}}};
const std::array<Cloud, 4> kRestingClouds = {{{120, 300, 170, 22, 1.8}, {380, 318, 150, 20, 1.5},
                                              {600, 292, 130, 18, 2.0}, {-60, 330, 180, 24, 1.7}}};

// The top of each ridge at column x, from the back.
double farRidge(double x)
{
    return 235 - 38 * std::sin(x * 0.011 + 0.7) - 16 * std::sin(x * 0.031 + 2.1);
}

double mountainRidge(double x)
{
    // 云栖山 itself: one high peak left of the middle.
    const double peak = (x - 260) / 95;
    return 330 - 150 * std::exp(-peak * peak) - 14 * std::sin(x * 0.045 + 1.3);
}

double nearRidge(double x)
{
    return 410 - 22 * std::sin(x * 0.017 + 4.0) - 9 * std::sin(x * 0.071);
}

uint8_t toByte(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// BT.601 studio range, as the encoder expects.
uint8_t luma(int r, int g, int b)
{
    return toByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

uint8_t blueDifference(int r, int g, int b)
{
    return toByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}

uint8_t redDifference(int r, int g, int b)
{
    return toByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// Paints the frames.  The ridges are worked out once and the cloud layers
// reuse their memory from frame to frame: the pictures are drawn pixel by
// pixel, and a fresh 2 MB buffer per layer and frame costs more than the
// drawing.
class MoviePainter {
public:
    MoviePainter()
    {
        for (int x = 0; x < kMovieWidth; ++x) {
            far_[size_t(x)] = farRidge(x);
            mountain_[size_t(x)] = mountainRidge(x);
            near_[size_t(x)] = nearRidge(x);
        }
    }

    // Frame n as planar YUV 4:2:0 into `frame`.
    void paint(int n, std::string& frame)
    {
        cloudLayer(highClouds_, kHighClouds, n);
        cloudLayer(restingClouds_, kRestingClouds, n);
        const int w = kMovieWidth;
        const int h = kMovieHeight;
        frame.assign(size_t(w) * size_t(h) * 3 / 2, '\0');
        uint8_t* lumaPlane = reinterpret_cast<uint8_t*>(frame.data());
        uint8_t* bluePlane = lumaPlane + size_t(w) * size_t(h);
        uint8_t* redPlane = bluePlane + size_t(w / 2) * size_t(h / 2);
        // Two rows at a time: their luma, then the chroma of each 2 x 2 block.
        std::array<std::array<int, 3>, 2 * kMovieWidth> rows;
        for (int y = 0; y < h; y += 2) {
            for (int dy = 0; dy < 2; ++dy)
                for (int x = 0; x < w; ++x) {
                    const Rgb c = pixel(x, y + dy, n);
                    std::array<int, 3>& rgb = rows[size_t(dy * w + x)];
                    rgb = {int(std::lround(c.r)), int(std::lround(c.g)), int(std::lround(c.b))};
                    lumaPlane[size_t(y + dy) * size_t(w) + size_t(x)] = luma(rgb[0], rgb[1], rgb[2]);
                }
            for (int x = 0; x < w / 2; ++x) {
                int sum[3] = {};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += rows[size_t(dy * w + 2 * x + dx)][size_t(c)];
                const int r = (sum[0] + 2) / 4;
                const int g = (sum[1] + 2) / 4;
                const int b = (sum[2] + 2) / 4;
                const size_t at = size_t(y / 2) * size_t(w / 2) + size_t(x);
                bluePlane[at] = blueDifference(r, g, b);
                redPlane[at] = redDifference(r, g, b);
            }
        }
    }

private:
    using Layer = std::vector<double>;

    // How much the clouds cover each pixel in frame n: 0 .. 0.9, the most of
    // any cloud part over it.
    static void cloudLayer(Layer& cover, const std::array<Cloud, 4>& clouds, int n)
    {
        cover.assign(size_t(kMovieWidth) * kMovieHeight, 0.0);
        for (const Cloud& cloud : clouds) {
            const double centre = cloud.x + cloud.speed * n;
            for (int part = 0; part < 3; ++part) {
                const double cx = centre + (part - 1) * cloud.width * 0.45;
                const double cy = cloud.y - (part == 1 ? cloud.height * 0.5 : 0);
                const double rx = cloud.width * (part == 1 ? 0.55 : 0.4);
                const double ry = cloud.height * (part == 1 ? 1.3 : 1.0);
                const int left = std::max(0, int(cx - rx));
                const int right = std::min(kMovieWidth - 1, int(cx + rx) + 1);
                const int top = std::max(0, int(cy - ry));
                const int bottom = std::min(kMovieHeight - 1, int(cy + ry) + 1);
                for (int y = top; y <= bottom; ++y)
                    for (int x = left; x <= right; ++x) {
                        const double dx = (x - cx) / rx;
                        const double dy = (y - cy) / ry;
                        double& here = cover[size_t(y) * kMovieWidth + size_t(x)];
                        here = std::max(here, 0.9 * smooth(1 - (dx * dx + dy * dy)));
                    }
            }
        }
    }

    // The colour of (x, y) in frame n.
    Rgb pixel(int x, int y, int n) const
    {
        const double dawn = double(n) / kMovieFrames; // the light grows
        const Rgb high = mix({40, 62, 118}, {70, 104, 160}, dawn);
        const Rgb horizon = mix({236, 168, 128}, {250, 212, 170}, dawn);
        const Rgb white = {246, 244, 242};
        // The sun rising behind the far ridge.
        const double sunX = 470;
        const double sunY = 250 - 40 * dawn;
        const size_t at = size_t(y) * kMovieWidth + size_t(x);

        Rgb colour = mix(high, horizon, smooth(y / 300.0));
        if (std::abs(x - sunX) < 90 && std::abs(y - sunY) < 90) {
            const double distance = std::hypot(x - sunX, y - sunY);
            colour = distance < 26 ? Rgb{255, 244, 214}
                                   : mix(colour, {255, 236, 190}, 0.55 * smooth(1 - distance / 90));
        }
        if (y >= far_[size_t(x)])
            colour = mix({118, 126, 168}, horizon, 0.25);
        if (highClouds_[at] > 0)
            colour = mix(colour, white, highClouds_[at]);
        const double mountainTop = mountain_[size_t(x)];
        if (y >= mountainTop) // darker lower down
            colour = mix({92, 118, 138}, {54, 78, 92}, smooth((y - mountainTop) / 160));
        if (restingClouds_[at] > 0)
            colour = mix(colour, white, restingClouds_[at]);
        const double nearTop = near_[size_t(x)];
        if (y >= nearTop)
            colour = mix({46, 76, 58}, {24, 44, 34}, smooth((y - nearTop) / 60));
        return colour;
    }

    std::array<double, kMovieWidth> far_{}, mountain_{}, near_{};
    Layer highClouds_, restingClouds_;
};

} // namespace

std::string movieFrame(int n)
{
    MoviePainter painter;
    std::string frame;
    painter.paint(n, frame);
    return frame;
}

std::string movieTone()
{
    // Three soft bell notes (G, A, D), one a second, swaying from left to right.
    const double notes[3] = {392.0, 440.0, 587.33};
    const int count = kMovieSampleRate * kMovieFrames / kMovieFrameRate;
    std::string samples(size_t(count) * 4, '\0');
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kMovieSampleRate;
        const int note = std::min(int(t), 2);
        const double since = t - note;
        const double envelope = std::min(since / 0.01, 1.0) * std::exp(-2.5 * since);
        const double f = notes[note];
        const double value =
            envelope * (0.28 * std::sin(2 * kPi * f * since) + 0.07 * std::sin(4 * kPi * f * since));
        const double pan = 0.5 + 0.35 * std::sin(2 * kPi * t / 3);
        const int16_t left = int16_t(std::lround(value * (1 - pan) * 2 * 32767 * 0.9));
        const int16_t right = int16_t(std::lround(value * pan * 2 * 32767 * 0.9));
        samples[size_t(i) * 4 + 0] = char(uint16_t(left) & 0xFF);
        samples[size_t(i) * 4 + 1] = char(uint16_t(left) >> 8);
        samples[size_t(i) * 4 + 2] = char(uint16_t(right) & 0xFF);
        samples[size_t(i) * 4 + 3] = char(uint16_t(right) >> 8);
    }
    return samples;
}

std::string encodeDemoMovie(const std::string& workFolder)
{
    fs::create_directories(workFolder);
    const std::string tone = workFolder + "/yunqi-tone.s16";
    const std::string encoded = workFolder + "/yunqi-encoded.mkv";
    TemporaryFiles temporary({tone, encoded});
    resourcewriter::writeFile(tone, movieTone());

    const std::string size = std::to_string(kMovieWidth) + "x" + std::to_string(kMovieHeight);
    runFfmpeg({"-v", "error", "-y",
              // The pictures, as drawn, and the tone: nothing for ffmpeg to convert.
              "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-r", std::to_string(kMovieFrameRate),
              "-i", "pipe:0", "-f", "s16le", "-ar", std::to_string(kMovieSampleRate), "-ac", "2", "-i", tone,
              "-map", "0:v:0", "-map", "1:a:0",
              // MPEG-4 without B-frames, fixed-point MP2, one thread each.
              "-c:v", "mpeg4", "-bf", "0", "-g", "25", "-q:v", "3", "-threads", "1", "-c:a", "mp2fixed",
              "-b:a", "128k",
              // The same bytes on every build: no dates, versions, random ids or metadata.
              "-flags", "+bitexact", "-fflags", "+bitexact", "-map_metadata", "-1", "-map_chapters", "-1",
              "-f", "matroska", encoded},
              "movie/yunqi.mkv", [](int fd) {
                  MoviePainter painter;
                  std::string frame;
                  for (int n = 0; n < kMovieFrames; ++n) {
                      painter.paint(n, frame);
                      if (!writeAll(fd, frame))
                          return false;
                  }
                  return true;
              });
    return readSourceBytes(encoded);
}
