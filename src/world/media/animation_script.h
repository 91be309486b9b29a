// Animation scripts: cut-scenes of pictures that slide, turn and fade in on a
// timeline, with music.  A script is a GBK text file under "mirel/ani_script/"
// ("opening_ani.txt" for the title, "ending_ani.txt" after an ending):
//
//   ; a comment
//   [0:02.50] resource/open.png 101,3000   picture, effect code, duration ms
//   [0:03.00] playmusic music/140.mp3
//   [5.00] fade 1000                         m:s.c, c in hundredths; parts
//   [0:12.00] stopmusic                      not written keep the last line's
//   [0:13.00] end
//
// Effect code: units = motion (0 none, 1 from the left, 2 right, 3 top,
// 4 bottom, 5 lower left, 6 upper left, 7 upper right, 8 lower right), tens
// not 0 = one turn, 100 and more = fade in; or "random".  Code 0 shows the
// picture at once and takes no duration.
//
// playAnimationScript reads the script, sorts its lines by time and plays
// them modally on a full-screen object in draw layer 5 (layers 2 to 4 hidden)
// until "end", Escape or a right click.  A malformed line stops the script
// before anything shows; a line with bad arguments is logged and does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGraphInterface;
class CObjAnimation;

// The script the title screen plays, and the ending's.
extern const char* const kOpeningAnimationScript; // "mirel/ani_script/opening_ani.txt"
extern const char* const kEndingAnimationScript;  // "mirel/ani_script/ending_ani.txt"

// Limits of a script.
constexpr size_t kMaxScriptLines = 1000;      // timed lines kept
constexpr size_t kMaxScriptLineBytes = 20000; // a longer line is malformed
constexpr size_t kMaxScriptCommandBytes = 199;
constexpr int kMaxScriptAnimations = 20;      // animations running at once

struct AnimationScriptLine {
    uint32_t time = 0;     // ms from the start
    std::string command;   // "end", "fade", "playmusic", "stopmusic" or a picture path
    std::string arguments; // the rest of the line
};

struct AnimationScript {
    std::vector<AnimationScriptLine> lines; // in file order
    std::vector<uint32_t> order;            // line indexes by time, ties in file order
};

// The next token of a line between `cursor` and `end`: bytes 7, 9, 10 and 32
// before it are skipped; '[', ']', ',', space, tab, 7, line feed, carriage
// return and NUL end a token, and one of them standing first is a token of
// its own.  A GBK character is never split.  Empty at the end of the line.
std::string nextScriptToken(const char*& cursor, const char* end);

// Reads a script text (GBK; lines end with CR, LF or CR LF).  False, after
// the log lines, when a line is malformed: nothing of the script is kept then.
// `name` only names the file in the log.
bool parseAnimationScript(const char* text, size_t length, const char* name, AnimationScript& script);

// The order of two lines of `script`: true when line a's time is earlier.
bool compareScriptLines(const AnimationScript& script, uint32_t a, uint32_t b);

// Plays the script file (disk or pack) to its end; nothing when the path is
// empty, the file cannot be read or a line is malformed.
void playAnimationScript(const char* path);

// ---- The pieces the player is made of -------------------------------------

// The pictures of finished animations (640 x 480), drawn under the running
// ones; exists while a script plays.
extern CGraphInterface* AnimationScriptCanvas;

// Starts an animation of the picture in the first free slot (none: logged,
// null).  Frames of 50 ms: duration / 50, at least one; a single frame shows
// the picture at its place at once.
CObjAnimation* startScriptAnimation(const char* path, int32_t code, int32_t duration);

// The hook of the script's screen object: Escape ends the script, a tick of
// its timer runs the next line that is due and files finished animations onto
// the canvas, and the canvas is drawn before the object.
int32_t onAnimationScriptMessage(int32_t type, int32_t code, void* data);
