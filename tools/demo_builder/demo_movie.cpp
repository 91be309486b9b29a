#include "demo_movie.h"

#include "source_reader.h"

#include "files/resource_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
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

// Ends the encoder's temporary files on every way out.
class TemporaryFiles {
public:
    explicit TemporaryFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    ~TemporaryFiles()
    {
        std::error_code ignored;
        for (const std::string& path : paths_)
            fs::remove(path, ignored);
    }
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

private:
    std::vector<std::string> paths_;
};

// Ignores SIGPIPE for a scope: an encoder that ends early makes the write fail
// instead of ending the builder.
class IgnoredBrokenPipe {
public:
    IgnoredBrokenPipe()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoredBrokenPipe() { sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
    IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;

private:
    struct sigaction previous_ = {};
};

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

int waitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs the program argv[0] (looked up on PATH) with the movie's pictures on
// its standard input; its messages go to the builder's standard error.
void encodeMovie(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int input[2];
    int execFailure[2]; // a failed exec writes its errno here; a successful one closes it
    if (pipe2(input, O_CLOEXEC) != 0)
        throw BuildError(std::string("movie/yunqi.mkv: no pipe to the encoder: ") + strerror(errno));
    if (pipe2(execFailure, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        throw BuildError(std::string("movie/yunqi.mkv: no pipe to the encoder: ") + strerror(errno));
    }
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        if (devNull >= 0)
            dup2(devNull, STDOUT_FILENO);
        execvp(args[0], args.data());
        const int error = errno;
        const ssize_t ignored = write(execFailure[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(input[0]);
    close(execFailure[1]);
    if (devNull >= 0)
        close(devNull);
    if (child < 0) {
        close(input[1]);
        close(execFailure[0]);
        throw BuildError(std::string("movie/yunqi.mkv: the encoder cannot be started: ") + strerror(errno));
    }

    int error = 0;
    ssize_t got;
    do
        got = read(execFailure[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(execFailure[0]);
    if (got > 0) {
        close(input[1]);
        waitFor(child);
        throw BuildError("movie/yunqi.mkv is made by the ffmpeg program (Debian package ffmpeg, installed by "
                         "scripts/setup), which cannot be started: " +
                         std::string(strerror(error)));
    }

    bool written = true;
    {
        IgnoredBrokenPipe guard;
        MoviePainter painter;
        std::string frame;
        for (int n = 0; n < kMovieFrames && written; ++n) {
            painter.paint(n, frame);
            written = writeAll(input[1], frame);
        }
        close(input[1]);
    }
    const int status = waitFor(child);
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw BuildError("movie/yunqi.mkv: ffmpeg failed (" +
                         (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                            : std::string("ended by a signal")) +
                         "); its messages are above");
}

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
    encodeMovie({"ffmpeg", "-v", "error", "-y",
                 // The pictures, as drawn, and the tone: nothing for ffmpeg to convert.
                 "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-r", std::to_string(kMovieFrameRate),
                 "-i", "pipe:0", "-f", "s16le", "-ar", std::to_string(kMovieSampleRate), "-ac", "2", "-i", tone,
                 "-map", "0:v:0", "-map", "1:a:0",
                 // MPEG-4 without B-frames, fixed-point MP2, one thread each.
                 "-c:v", "mpeg4", "-bf", "0", "-g", "25", "-q:v", "3", "-threads", "1", "-c:a", "mp2fixed",
                 "-b:a", "128k",
                 // The same bytes on every build: no dates, versions, random ids or metadata.
                 "-flags", "+bitexact", "-fflags", "+bitexact", "-map_metadata", "-1", "-map_chapters", "-1",
                 "-f", "matroska", encoded});
    return readSourceBytes(encoded);
}
