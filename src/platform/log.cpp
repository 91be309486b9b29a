/*
 * Formats each message into a fixed buffer and sends it to one place, chosen by logToFile at every
 * call: the log file, with its bytes unchanged, or standard output, converted from GBK to UTF-8.
 * openLogFile opens nothing unless logToFile is already set. Both routes flush after each message,
 * so little is lost if the program dies.
 */
#include "platform/log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <string>

bool logToFile = false;

namespace {

constexpr size_t kFormatBufferSize = 20480;

FILE* logFile = nullptr;
bool atLineStart = true;

// GBK to UTF-8 for the console; a byte that does not convert is passed through as '?'.
std::string consoleText(const char* gbk)
{
    size_t inLeft = strlen(gbk);
    // A two-byte GBK character takes at most three bytes in UTF-8, so 4 per input byte is ample.
    std::string out(inLeft * 4 + 1, '\0');
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == (iconv_t)-1)
        return gbk;
    char* in = const_cast<char*>(gbk);
    char* dst = out.data();
    size_t outLeft = out.size() - 1;
    while (inLeft > 0) {
        // On a bad byte iconv stops with in and dst already moved up to it, so the loop replaces
        // that byte and resumes after it.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != (size_t)-1)
            break;
        if (outLeft == 0)
            break;
        *dst++ = '?';
        --outLeft;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    out.resize(size_t(dst - out.data()));
    return out;
}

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
        // "a" followed by "b\n" shares one time stamp.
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
    // Longer messages are cut to 20479 bytes.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    if (logToFile) {
        writeToFile(text);
        return;
    }
    std::string utf8 = consoleText(text);
    fputs(utf8.c_str(), stdout);
    fflush(stdout);
}

void openLogFile()
{
    if (logToFile && !logFile) {
        logFile = fopen("output.log", "a+");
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
