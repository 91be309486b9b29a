/*
 * Carries an error number and a message in a fixed buffer inside the object, so copying one
 * allocates no memory.
 */
#include "base/zyr_exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

ZYR_Exception::ZYR_Exception(int32_t number, const char* format, ...) : number_(number)
{
    va_list args;
    va_start(args, format);
    vsnprintf(message_, sizeof message_, format, args);
    va_end(args);
}

ZYR_Exception::ZYR_Exception(const ZYR_Exception& other) : number_(other.number_)
{
    memcpy(message_, other.message_, sizeof message_);
}

ZYR_Exception& ZYR_Exception::operator=(const ZYR_Exception& other)
{
    number_ = other.number_;
    memcpy(message_, other.message_, sizeof message_);
    return *this;
}

ZYR_Exception::~ZYR_Exception() = default;

char* ZYR_Exception::fullMessage()
{
    // Formatted into a larger buffer first, then cut to the 499 bytes the message holds.
    char whole[kMessageSize + 64];
    // The message is an input here, so it cannot also be the output. The header takes at most 54
    // bytes, so with 499 of message the 564-byte buffer holds everything and the only cut is the
    // one below.
    snprintf(whole, sizeof whole, "Exception caught.\nError number: %d.\nMessage:\n%s", number_, message_);
    size_t length = strnlen(whole, kMessageSize - 1);
    memcpy(message_, whole, length);
    message_[length] = '\0';
    return message_;
}

void throwGameQuit()
{
    throw ZYR_Exception(ERR_GAME_QUIT, "Game quit.");
}
