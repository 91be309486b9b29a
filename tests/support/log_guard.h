// The log guard of every test program: it records the lines a test logs, and
// when the test ends it fails the test if a warning or an error among them
// was not announced.  A test that logs a warning on purpose (the refusal it
// pins, the damaged file it feeds) announces it while it runs:
//
//     ExpectLogged refused("Game progress 3 cannot be loaded");
//     EXPECT_EQ(loadGame(3, 1, 1), 1);
//
// An announcement covers every line holding its text, of whatever level
// (but the gate's errors, below), while it lives, and fails the test if no
// such line came by the time it goes: it checks what was logged as well.  Information lines never fail a
// test.  Installed by support/test_environment.cpp; a test program started as
// a child process of a test keeps its own log, out of the guard's reach.
#pragma once

#include "base/log.h"

#include <memory>
#include <source_location>
#include <string>
#include <vector>

// The texts that mark the error lines of the gate of the player's files
// (kGateBypassMark and kGateOverrunMark of files/player_file_gate.h): such a
// line is covered only by an announcement that holds its mark, never by one
// naming a file or a word of it, nor by a comparison in full; and it fails a
// skipped test too.
inline constexpr const char* kGateErrorMarks[] = {"outside the gate of the player's files",
                                                   "without a look at the input, past its budget"};

struct LoggedLine {
    LogLevel level;
    std::string text; // GBK as written, without its end of line
};

// The lines the running test has logged so far.
std::vector<LoggedLine> loggedLines();

class ExpectLogged {
public:
    // `part` is GBK as the program writes it (the tests' literals are GBK);
    // an end of line at its end is left out, as lines are recorded without.
    // An empty part announces nothing: the row of a table that logs nothing.
    explicit ExpectLogged(std::string part, std::source_location where = std::source_location::current());
    ~ExpectLogged();
    ExpectLogged(const ExpectLogged&) = delete;
    ExpectLogged& operator=(const ExpectLogged&) = delete;

    // The lines that held the text so far.
    int count() const;

    struct Announcement;

private:
    std::shared_ptr<Announcement> announcement_;
};

// The lines logged while it lives, for a test that reads what a call logged
// (announcing a warning is still ExpectLogged's business):
//
//     LoggedSince logged;
//     EXPECT_EQ(writeSaveSlot(1), 1);
//     EXPECT_EQ(logged.text(), "Game progress 1 is not saved: ...\n");
//
// text() joins them as the log file holds them, each with its end of line,
// in GBK as written; consoleText() is the same in UTF-8, as the console shows
// the log.
class LoggedSince {
public:
    LoggedSince();
    std::vector<LoggedLine> lines() const;
    std::string text() const;
    std::string consoleText() const;

private:
    size_t first_;
};

// For a helper that compares everything logged while it lives, in full, with
// the text it expects (the VELT cases) or with another run's log (the VELT
// programs run both ways): that comparison announces every line.  Not for a
// test that only looks for parts of the log.
class LogComparedInFull {
public:
    LogComparedInFull();
    ~LogComparedInFull();
    LogComparedInFull(const LogComparedInFull&) = delete;
    LogComparedInFull& operator=(const LogComparedInFull&) = delete;
};

// Appends the guard to the test program's listeners; called once, by the
// test environment, before the tests run.
void installLogGuard();
