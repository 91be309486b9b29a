/*
 * Runs a three-line script whose result shows multiplication binding tighter than addition.
 */
#include "velt_test_support.h"
#include "support/text.h"

TEST_F(ScriptWorld, RunsASmallScript)
{
    EXPECT_EQ(runText(u8"$a <-- 1 + 2 * 3\n显示 $a, \"好\"\n$结果 <-- $a\n"), utf8(u8"7 好 结果: 数值 7\n"));
}
