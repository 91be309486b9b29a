#include "base/log.h"

#include "base/text_encoding.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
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
        atLineStart = length > 0 && text[length - 1] == '\n';
        fflush(logFile);
    } else {
        fflush(nullptr);
    }
}

} // namespace

void writeLog(const char* format, ...)
{
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    if (logToFile) {
        writeToFile(text);
        return;
    }
    // A byte that does not convert is shown escaped and the text goes on.
    std::string utf8 = gbkToUtf8Escaped(text);
    fputs(utf8.c_str(), stdout);
    fflush(stdout);
}

void writeConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);

    fputs(gbkToUtf8Escaped(text.c_str()).c_str(), stdout);
    fflush(stdout);
}

void openLogFile()
{
    if (logToFile && !logFile) {
        logFile = fopen("output.log", "a+e");
        atLineStart = true;
    }
}

void closeLogFile()
{
    if (logFile) {
        fclose(logFile);
        logFile = nullptr;
    }
}
