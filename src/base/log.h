// The game's log.  Text is GBK like every text of the program; on the console
// it leaves as UTF-8, in the log file it stays GBK with a time stamp at the
// start of each line.
#pragma once

// File mode instead of the console; cleared by the settings loader.
extern bool logToFile;

// Formats and writes one piece of text (not necessarily a whole line).
void writeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats GBK text and writes it to standard output as UTF-8, whatever the
// log's mode and however long: the answers of the console tools.
void writeConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens "output.log" for appending when logToFile is set.
void openLogFile();
// Closes the log file when one is open.
void closeLogFile();
