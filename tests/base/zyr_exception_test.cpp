/*
 * Checks that ZYR_Exception carries an error number and a formatted message through throw, copy
 * and assignment. The text is built from a printf-like format and cut at 499 bytes. fullMessage()
 * works on the stored text and puts a header in front of it, so the order and number of calls
 * matter.
 */
#include "base/zyr_exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ZyrException, FormatsMessageAndKeepsNumber)
{
    ZYR_Exception e(ERR_OPEN, "Open %s error!", "a.txt");
    EXPECT_EQ(e.errorNumber(), 4);
    EXPECT_STREQ(e.message(), "Open a.txt error!");
}

TEST(ZyrException, FullMessagePutsHeaderInFrontOncePerCall)
{
    ZYR_Exception e(ERR_OPEN, "Open %s error!", "a.txt");
    EXPECT_STREQ(e.fullMessage(), "Exception caught.\nError number: 4.\nMessage:\nOpen a.txt error!");
    // A second call wraps the already wrapped text again.
    std::string twice = e.fullMessage();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(twice.rfind("Exception caught.\nError number: 4.\nMessage:\nException caught.", 0), 0u);
}

TEST(ZyrException, LongMessagesAreCutAt499Bytes)
{
    std::string path(2000, 'p');
    ZYR_Exception e(ERR_OPEN, "Open %s error!", path.c_str());
    EXPECT_EQ(strlen(e.message()), 499u);
    // "Open " takes 5 bytes, which leaves 494 for the path; " error!" is cut off.
    EXPECT_EQ(std::string(e.message()), "Open " + std::string(494, 'p'));
    // The header counts towards the same 499 bytes, so it pushes out the end of the message.
    EXPECT_EQ(strlen(e.fullMessage()), 499u);
    EXPECT_EQ(e.errorNumber(), 4);
}

TEST(ZyrException, CopiesCarryNumberAndMessageAndCatchByReference)
{
    try {
        throw ZYR_Exception(ERR_GAME_QUIT, "Game quit.");
    } catch (ZYR_Exception& caught) {
        ZYR_Exception copy = caught;
        EXPECT_EQ(copy.errorNumber(), 2);
        EXPECT_STREQ(copy.message(), "Game quit.");
        ZYR_Exception assigned(ERR_INTERNAL, "x");
        assigned = caught;
        EXPECT_EQ(assigned.errorNumber(), 2);
        EXPECT_STREQ(assigned.message(), "Game quit.");
    }
}

TEST(ZyrException, OutsideTextIsNeverReadAsFormat)
{
    // A file name holding conversion codes arrives through "%s" and stays as it is.
    ZYR_Exception e(ERR_OPEN, "Open %s error!", "%s%n%x.txt");
    EXPECT_STREQ(e.message(), "Open %s%n%x.txt error!");
}

TEST(GameQuit, ThrowsNumberTwo)
{
    try {
        throwGameQuit();
        // Reached only if throwGameQuit() returns, which would otherwise let the test pass without
        // a check.
        FAIL();
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
        EXPECT_STREQ(e.message(), "Game quit.");
    }
}
