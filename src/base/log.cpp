/*
 * Formats each piece of log text and sends it to the log file or the console, then to the sink.
 * The three level functions share writeAtLevel. For the sink, passToSink joins pieces into whole
 * lines, and setLogSink and flushLogLine push out a line that is still open. The lock covers the
 * sink's state only, not the file or the console.
 */
#include "base/log.h"

#include "base/base_seams.h"

#include "base/text_encoding.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

bool logToFile = false;

namespace {

constexpr size_t kFormatBufferSize = 20480;

FILE* logFile = nullptr;
bool atLineStart = true;

void writeToFile(const char* text)
{
    if (logFile) {
        if (atLineStart) {
            char stamp[80];
            time_t now = time(nullptr);
            struct tm local;
            localtime_r(&now, &local);
            strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
            fprintf(logFile, "%s %s", stamp, text);
        } else {
            fputs(text, logFile);
        }
        size_t length = strlen(text);
        // A piece without a line end leaves the line open: "a" and then "b\n" give one line "ab"
        // with one stamp.
        atLineStart = length > 0 && text[length - 1] == '\n';
        fflush(logFile);
    } else {
        fflush(nullptr);
    }
}

// The sink and the line it is being assembled for it.  Pieces may come from
// more than one thread (the video's sound, the timers).
struct SinkState {
    std::mutex lock;
    LogSink sink;
    std::string pending;
    LogLevel pendingLevel = LogLevel::Info;
};

SinkState& sinkState()
{
    // Made at first use, so logging works even while other static objects are still being
    // constructed.
    static SinkState state;
    return state;
}

// With the lock held.
void deliverPending(SinkState& state)
{
    // The sink runs under a lock that is not recursive, which is why it must not log.
    if (state.sink)
        state.sink(state.pendingLevel, state.pending);
    state.pending.clear();
    state.pendingLevel = LogLevel::Info;
}

void passToSink(LogLevel level, const char* text)
{
    SinkState& state = sinkState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Without a sink nothing is gathered, so a sink installed later starts with no old text.
    if (!state.sink)
        return;
    while (*text) {
        const char* end = strchr(text, '\n');
        state.pending.append(text, end ? size_t(end - text) : strlen(text));
        // std::max relies on LogLevel being declared in rising order. For "a\nb" the line "a" is
        // delivered and "b" stays pending, its level counted afresh from Info.
        state.pendingLevel = std::max(state.pendingLevel, level);
        if (!end)
            break;
        deliverPending(state);
        text = end + 1;
    }
}

void writeAtLevel(LogLevel level, const char* format, va_list args)
{
    char text[kFormatBufferSize];
    // Longer text is cut to 20479 bytes and the closing null; writeConsole has no such limit.
    vsnprintf(text, sizeof text, format, args);

    if (logToFile) {
        writeToFile(text);
    } else {
        // A byte that does not convert is shown escaped and the text goes on.
        std::string utf8 = gbkToUtf8Escaped(text);
        fputs(utf8.c_str(), stdout);
        fflush(stdout);
    }
    passToSink(level, text);
}

} // namespace

void writeLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeAtLevel(LogLevel::Info, format, args);
    va_end(args);
}

void logWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeAtLevel(LogLevel::Warning, format, args);
    va_end(args);
}

void logError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeAtLevel(LogLevel::Error, format, args);
    va_end(args);
}

LogSink setLogSink(LogSink sink)
{
    SinkState& state = sinkState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Delivered before the swap, so that the line reaches the sink under which it was begun.
    if (!state.pending.empty())
        deliverPending(state);
    std::swap(state.sink, sink);
    return sink;
}

void flushLogLine()
{
    SinkState& state = sinkState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.pending.empty())
        deliverPending(state);
}

void writeConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    // The first pass only measures. It works on a copy because vsnprintf uses up its argument
    // list, and a negative result (a format error) leaves the text empty.
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    // The extra byte is the null that a string keeps behind its last character.
    vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);

    fputs(gbkToUtf8Escaped(text.c_str()).c_str(), stdout);
    fflush(stdout);
}

void openLogFile()
{
    if (logToFile && !logFile) {
        // The "e" makes the file close-on-exec, so programs started from here do not inherit it.
        logFile = fopen("output.log", "a+e");
        atLineStart = true;
    }
}

void closeLogFile()
{
    if (logFile) {
        fclose(logFile);
        // Null again, so a second close does nothing and openLogFile can open the file anew.
        logFile = nullptr;
    }
}
