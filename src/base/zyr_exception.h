// ZYR_Exception: the one failure type of the game program.
//
// Every fatal or abortive condition is thrown by value as a ZYR_Exception and
// caught by reference.  Most travel up to the handler in the program entry;
// a few places catch them on the way because the number means something there
// (font fallback, the script runner's signals, the battle's replay rewind).
#pragma once

#include <cstdint>

// Error numbers of the game program (7, 8 and 17 are never thrown).
enum ZYR_ErrorCode : int32_t {
    ERR_BAD_SLOT = 1,          // bad save slot number
    ERR_GAME_QUIT = 2,         // normal end of the program
    ERR_REPLAY_REWIND = 3,     // a battle replay jumps back
    ERR_OPEN = 4,              // file cannot be opened or is not found
    ERR_CREATE = 5,            // file cannot be created
    ERR_NOT_PAK = 6,           // unrecognised pack file, version or save
    ERR_SDL = 9,               // SDL initialisation
    ERR_VIDEO_MODE = 10,       // video mode
    ERR_SURFACE = 11,          // surface creation
    ERR_MIXER = 12,            // mixer initialisation
    ERR_TTF = 13,              // fonts library initialisation
    ERR_FONT = 14,             // font cannot be opened
    ERR_TEXT = 15,             // text cannot be drawn
    ERR_OBJECT_STATE = 16,     // object state or focus inconsistent
    ERR_INDEX = 18,            // index out of range
    ERR_INTERNAL = 19,         // internal error
    ERR_SCRIPT = 4096,         // script language errors (VELT codes 4096..4136)
    ERR_SCRIPT_END = 4097,     // signal: end of script
    ERR_LOOP_CONTINUE = 4098,  // signal: next loop pass
    ERR_LOOP_BREAK = 4099,     // signal: leave the loop
    ERR_SCRIPT_MISSING = 4100, // a script that cannot be found
};

class ZYR_Exception {
public:
    static constexpr int kMessageSize = 500;

    // Formats the message printf-style; a result longer than 499 bytes is cut.
    // The format must be the caller's own text: outside text goes in through "%s".
    ZYR_Exception(int32_t number, const char* format, ...) __attribute__((format(printf, 3, 4)));
    ZYR_Exception(const ZYR_Exception& other);
    ZYR_Exception& operator=(const ZYR_Exception& other);
    virtual ~ZYR_Exception();

    // Rewrites the message in place as the three header lines followed by the
    // previous message (cut to 499 bytes) and returns it.  A second call puts
    // the header in front again.
    virtual char* fullMessage();

    int32_t errorNumber() const { return number_; }
    const char* message() const { return message_; }

private:
    char message_[kMessageSize];
    int32_t number_;
};

// Throws the game-quit exception (number 2, "Game quit.").
[[noreturn]] void throwGameQuit();
