// The product name and the running version: the window caption, the title of
// the desktop's boxes, the version the patch history and save headers compare.
#pragma once

#include <string>

extern const char* const productName;
// The version and build of this program: "V3.30", "Build20121125".
extern const char kReleaseVersion[];
extern const char kBuildText[];
// The running version "Vx.xx", compared byte-wise against the versions of
// patches, saves, profiles and replays.  Replay playback changes it while a
// replay of another version plays.
extern std::string GameVersion;
// The running build text, written into the new-game-plus profile; a replay
// playback changes it with the version.
extern std::string GameBuild;
