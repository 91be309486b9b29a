// Other programs started with an argument vector.
#include "base/child_process.h"

#include <gtest/gtest.h>

TEST(ChildProcess, OutputIsCollectedAndTheStatusReturned)
{
    std::string output;
    EXPECT_EQ(runForOutput({"sh", "-c", "printf 'one two'; echo err >&2; exit 3"}, output), 3);
    EXPECT_EQ(output, "one two");
    // The arguments reach the program as they are, never through a shell.
    EXPECT_EQ(runForOutput({"printf", "%s|", "a b", "$HOME", ";ls"}, output), 0);
    EXPECT_EQ(output, "a b|$HOME|;ls|");
    // What passes the limit is read and dropped.
    EXPECT_EQ(runForOutput({"head", "-c", "100000", "/dev/zero"}, output, 10), 0);
    EXPECT_EQ(output.size(), 10u);
}

TEST(ChildProcess, AProgramThatCannotRunOrIsKilled)
{
    std::string output = "old";
    EXPECT_EQ(runForOutput({"/nonexistent/program"}, output), 127);
    EXPECT_EQ(output, "");
    EXPECT_EQ(runAndWait({"/nonexistent/program"}), 127);
    EXPECT_EQ(runAndWait({"sh", "-c", "kill -9 $$"}), 128 + 9);
    EXPECT_EQ(runAndWait({"true"}), 0);
    EXPECT_EQ(runAndWait({}), -1);
    EXPECT_FALSE(runInBackground({}));
}
