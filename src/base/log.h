// The game's log.  Text is GBK like every text of the program; on the console
// it leaves as UTF-8, in the log file it stays GBK with a time stamp at the
// start of each line.  Each piece has a level, which the text does not show:
// a warning is faulty data the program worked around (a default used, a part
// left out, a request refused), an error is something that was not done (a
// file not read or written, a save not made, a script not run) or an internal
// fault.  Traces and progress lines are information.
#pragma once

// File mode instead of the console; cleared by the settings loader.
extern bool logToFile;

enum class LogLevel { Info, Warning, Error };

// Format and write one piece of text (not necessarily a whole line) at their level.
void writeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A sink that tests and the runners set receives the log's lines
// (base/base_seams.h).

// Formats GBK text and writes it to standard output as UTF-8, whatever the
// log's mode and however long: the answers of the console tools.
void writeConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens "output.log" for appending when logToFile is set.
void openLogFile();
// Closes the log file when one is open.
void closeLogFile();
