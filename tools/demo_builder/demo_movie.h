// The demo game's video, "movie/yunqi.mkv": clouds drifting over 云栖山 at
// dawn with a two-note tone, 3 s of 640 x 480 pictures at 25 per second
// (MPEG-4 without B-frames) and 22050 Hz stereo MP2 sound in Matroska.  The
// pictures and the tone are made here and encoded by the ffmpeg program
// (fork/exec, pictures through a pipe), with every bit-exact switch on and no
// conversion left to ffmpeg, so that every build gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMovieWidth = 640;
constexpr int kMovieHeight = 480;
constexpr int kMovieFrameRate = 25;
constexpr int kMovieFrames = 75;
constexpr int kMovieSampleRate = 22050;

// Picture n as planar YUV 4:2:0 (luma, then blue and red difference at half
// size), the format the encoder takes.
std::string movieFrame(int n);
// The whole tone: interleaved signed 16-bit little-endian stereo samples.
std::string movieTone();

// The encoded movie's bytes.  `workFolder` (made when missing) holds the
// encoder's temporary files, which are removed afterwards.  Throws BuildError
// when the ffmpeg program cannot be started or fails.
std::string encodeDemoMovie(const std::string& workFolder);
