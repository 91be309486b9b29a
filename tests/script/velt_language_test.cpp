// The language as scripts see it: each case is a small script and the exact
// log output of its run followed by the runner's result line.
#include "velt_test_support.h"
#include "script/script_callouts.h"
#include "support/log_guard.h"
#include "support/text.h"

#include "script/velt_builtins.h"

namespace {

// Both texts are UTF-8. In the expected output a displayed item is followed by a space, and a
// completed run closes with the type and value of its result, number 0 when the script sets no 结果.
// A syntax error normally appears twice, as its own message and then in an exception line that
// repeats the code and position, so the two parts have to be changed together.
struct ScriptCase {
    const char8_t* script;
    const char8_t* expected;
};

// Runs tables of small scripts and compares their whole output. Columns in the error cases count
// bytes up to the end of the last accepted token, plus one, with two bytes for a Chinese or
// full-width character. In "显示 1 +" that is 4+1+1+1+1 = 8, so the missing operand is reported at
// column 9.
class VeltLanguage : public ScriptWorld {
protected:
    void expectCases(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& c : cases) {
            // Without the reset, variables of one case would reach the next: the case that appends
            // to an undefined ~s directly follows one that assigns ~s, and it still expects the
            // undefined-variable error.
            resetScriptState();
            LogComparedInFull compared; // below, with the case's expected output
            std::string output = runText(c.script);
            // A failed EXPECT_TRUE does not leave the loop, so the remaining cases still run. The
            // message carries the script because nothing else would tell which row of the table
            // failed.
            EXPECT_TRUE(output == utf8(c.expected)) << "script:\n" << utf8(c.script) << "\noutput:\n" << output
                                                    << "\nexpected:\n" << utf8(c.expected);
        }
    }
};

TEST_F(VeltLanguage, DisplayFormatsNumbersStringsAndCollections)
{
    // Numbers show six significant digits, so 123456789 becomes 1.23457e+08. A collection keeps
    // the order in which it was written, and an element without a value gets 0. With # a variable
    // is shown by name whatever its type, and an undefined one shows nothing. Full-width plus and
    // parentheses work as operators but full-width digits are not numbers: ￥甲＋（３） fails where
    // ￥甲＋（3） gives 2 + 3 = 5.
    expectCases({
        {u8"~名字 <-- \"甲\"\n显示 1+1, ~名字\n", u8"2 甲 结果: 数值 0\n"},
        {u8"显示并换行 0.1, 1000000, 123456789, -0.5\n显示 7\n", u8"0.1 1e+06 1.23457e+08 -0.5 \n7 结果: 数值 0\n"},
        {u8"显示 \"a\" + \"b\", (1, \"x\")\n", u8"ab 1 x 结果: 数值 0\n"},
        {u8"显示 {3, 1:5, 2}, {}\n", u8"{ 3:0 1:5 2:0 } { } 结果: 数值 0\n"},
        {u8"显示 #甲\n", u8"结果: 数值 0\n"},
        {u8"$甲 <-- 4\n~乙 <-- \"好\"\n&丙 <-- {1:2}\n显示 #甲, #乙, #丙\n", u8"4 好 { 1:2 } 结果: 数值 0\n"},
        {u8"显示 \"(\", \"$x\"\n", u8"( $x 结果: 数值 0\n"},
        {u8"显示 ￥甲＋１\n", u8"语法错误(#4127)：脚本 case.velt 行1 列10：变量$甲在使用前未被定义。\n"
                              u8"exception: 4096 语法错误(#4127)：脚本 case.velt 行1 列10。\n"},
        {u8"$甲 <-- 2\n显示 ￥甲＋（３），【１】\n", u8"语法错误(#4115)：脚本 case.velt 行2 列14：需要数学表达式。\n"
                                               u8"exception: 4096 语法错误(#4115)：脚本 case.velt 行2 列14。\n"},
        {u8"$甲 <-- 2\n显示 ￥甲＋（3）， ｛1｝\n", u8"5 { 1:0 } 结果: 数值 0\n"},
    });
}

// ** has the same precedence as * and both group from the left: 2 ** 3 ** 2 is 8 ** 2 = 64, and 2
// * 3 ** 2 is 6 ** 2 = 36. A sign binds tighter, so -2 ** 2 has the base -2 and is refused.
// Comparisons chain on their 0 or 1 result: 3 > 2 > 1 becomes 1 > 1, which is 0.
TEST_F(VeltLanguage, NumericOperatorsAndPrecedence)
{
    // The % operator rounds both operands first: 7.6 % 2.5 is 8 % 3 = 2, and 5 % 0.4 has the
    // divisor 0. Equality and truth have a small tolerance, so 1 = 1.0001 holds, 1 = 1.0002 does
    // not, and 0.00001 counts as false and as a zero divisor; 2 <= 1.99999 gets no such tolerance.
    // With the unclosed parenthesis, 3 is displayed before the missing ) is noticed, so partial
    // output precedes the error.
    expectCases({
        {u8"显示 2 ** 3 ** 2, 2 * 3 ** 2, -2 + 3 * 2 - 1, 10 / 4, 2 ** 0.5\n",
         u8"64 36 3 2.5 1.41421 结果: 数值 0\n"},
        {u8"显示 7 % -2, -7 % 2, 7.6 % 2.5, 4 % 2\n", u8"1 -1 2 0 结果: 数值 0\n"},
        {u8"显示 1 = 1.00005, 1 = 1.0001, 1 = 1.0002, 1 != 1.0002, !0.00001, !0, !(1 = 1)\n",
         u8"1 1 0 1 0 1 0 结果: 数值 0\n"},
        {u8"显示 1 < 2 < 3, 3 > 2 > 1, 2 >= 2, 2 <= 1.99999\n", u8"1 0 1 0 结果: 数值 0\n"},
        {u8"显示 1 属于 {1, 2:5}, 3 属于 {1, 2:5}, 2 属于 {1} +. {2}\n", u8"1 0 1 结果: 数值 0\n"},
        {u8"显示 0 且 1, 1 且 2, 0 或 0, 0 或 0.5, 0.00001 或 0, 1 且 0 或 1\n", u8"0 1 0 1 0 1 结果: 数值 0\n"},
        {u8"显示 1 / 0.00001\n", u8"语法错误(#4128)：脚本 case.velt 行1 列17：除数为0。\n"
                                 u8"exception: 4096 语法错误(#4128)：脚本 case.velt 行1 列17。\n"},
        {u8"显示 5 % 0.4\n", u8"语法错误(#4128)：脚本 case.velt 行1 列13：除数为0。\n"
                             u8"exception: 4096 语法错误(#4128)：脚本 case.velt 行1 列13。\n"},
        {u8"显示 0 ** 2", u8"语法错误(#4136)：脚本 case.velt 行1 列12：次方运算的底数必须大于0。\n"
                          u8"exception: 4096 语法错误(#4136)：脚本 case.velt 行1 列12。\n"},
        {u8"显示 -2 ** 2", u8"语法错误(#4136)：脚本 case.velt 行1 列13：次方运算的底数必须大于0。\n"
                           u8"exception: 4096 语法错误(#4136)：脚本 case.velt 行1 列13。\n"},
        {u8"显示 1 +", u8"语法错误(#4115)：脚本 case.velt 行1 列9：需要数学表达式。\n"
                       u8"exception: 4096 语法错误(#4115)：脚本 case.velt 行1 列9。\n"},
        {u8"显示 (1 + 2\n", u8"3 语法错误(#4112)：脚本 case.velt 行1 列12：需要 ) ，但找到了 \n。\n"
                            u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列12。\n"},
        {u8"显示 @真\n", u8"语法错误(#4126)：脚本 case.velt 行1 列7：常量 @真 不存在。\n\n"
                         u8"exception: 4096 语法错误(#4126)：脚本 case.velt 行1 列7。\n"},
    });
}

TEST_F(VeltLanguage, StringAndCollectionExpressions)
{
    // The collection operators match by key, and for +. and *. the right side supplies the value:
    // {1:2} +. {1:3, 4} gives 1:3, and {1:5} *. {1:7} gives 1:7. A repeated key keeps its first
    // place but takes the last value, with 1 and 1.0, or -0 and 0, being the same key; hence { 1:2
    // 0:4 }. Reading a key that is not in the collection is an error, not 0.
    expectCases({
        {u8"~a <-- \"甲\"\n显示 ~a + \"乙\" + (~a + \"丙\")\n", u8"甲乙甲丙 结果: 数值 0\n"},
        {u8"显示 {1:2} +. {1:3, 4}, {1:2, 4:1} -. {4:9}, {1:2, 4:1} *. {4:9, 5:5}\n",
         u8"{ 1:3 4:0 } { 1:2 } { 4:9 } 结果: 数值 0\n"},
        {u8"显示 {1:5} *. {1:7}, {1:7} *. {1:5}, {1:2} *. {}, {} -. {1}\n",
         u8"{ 1:7 } { 1:5 } { } { } 结果: 数值 0\n"},
        {u8"显示 {1:1, 1.0:2, -0:3, 0:4}\n", u8"{ 1:2 0:4 } 结果: 数值 0\n"},
        {u8"&c <-- {1, 2:5}\n显示 $c[2], $c[1 + 1] * 2\n显示 $c[3]\n",
         u8"5 10 语法错误(#4133)：脚本 case.velt 行3 列11：集合 c 不存在键值为 3 的元素。\n"
         u8"exception: 4096 语法错误(#4133)：脚本 case.velt 行3 列11。\n"},
        {u8"$n <-- 1\n显示 $n[1]\n", u8"语法错误(#4110)：脚本 case.velt 行2 列11：变量 n 不是集合型，不能使用[]操作符。\n"
                                     u8"exception: 4096 语法错误(#4110)：脚本 case.velt 行2 列11。\n"},
        {u8"显示 ~未知\n", u8"语法错误(#4127)：脚本 case.velt 行1 列11：变量 ~未知 在使用前未被初始化。\n"
                           u8"exception: 4096 语法错误(#4127)：脚本 case.velt 行1 列11。\n"},
        {u8"显示 &未知\n", u8"语法错误(#4127)：脚本 case.velt 行1 列11：变量 &未知 在使用前未被初始化。\n"
                           u8"exception: 4096 语法错误(#4127)：脚本 case.velt 行1 列11。\n"},
        {u8"~s <-- 1\n", u8"语法错误(#4116)：脚本 case.velt 行1 列7：需要字符串表达式。\n"
                         u8"exception: 4096 语法错误(#4116)：脚本 case.velt 行1 列7。\n"},
        {u8"&s <-- 1\n", u8"语法错误(#4117)：脚本 case.velt 行1 列7：需要集合表达式。\n"
                         u8"exception: 4096 语法错误(#4117)：脚本 case.velt 行1 列7。\n"},
    });
}

// Compound assignment to an undefined number or string is an error, whereas &s + <-- {5} starts
// from an empty collection. 以及 joins further assignments or a closing 结束, but no other statement
// such as 显示. A name belongs to one type, so ~a cannot be assigned once $a exists.
TEST_F(VeltLanguage, AssignmentsAndCompoundOperators)
{
    // Compound % cuts off the fractions where the plain operator rounds: 7.6 and 2.5 become 7 % 2
    // = 1 here, against 8 % 3 = 2 in an expression. For the same reason 7 with 1.5 gives 7 % 1 =
    // 0, and 0.5 is a zero divisor. The $y steps run 9, 4.5, 9, 8.
    expectCases({
        {u8"$x <-- 7.6\n$x % <-- 2.5\n$y <-- 9\n$y / <-- 2\n$y * <-- 2\n$y - <-- 1\n显示 $x, $y\n",
         u8"1 8 结果: 数值 0\n"},
        {u8"$a <-- 7\n$a % <-- 1.5\n显示 $a\n", u8"0 结果: 数值 0\n"},
        {u8"$n + <-- 1\n", u8"语法错误(#4127)：脚本 case.velt 行1 列11：变量 n 未定义。\n"
                           u8"exception: 4096 语法错误(#4127)：脚本 case.velt 行1 列11。\n"},
        {u8"$a <-- 1\n$a / <-- 0\n", u8"语法错误(#4128)：脚本 case.velt 行2 列11：除数为0。\n"
                                     u8"exception: 4096 语法错误(#4128)：脚本 case.velt 行2 列11。\n"},
        {u8"$a <-- 1\n$a % <-- 0.5\n", u8"语法错误(#4128)：脚本 case.velt 行2 列13：除数为0。\n"
                                       u8"exception: 4096 语法错误(#4128)：脚本 case.velt 行2 列13。\n"},
        {u8"&s + <-- {5}\n&s + <-- {6:1}\n&s - <-- {5}\n显示 &s\n&t <-- {1, 2}\n&t * <-- {2:8}\n显示 &t\n",
         u8"{ 6:1 } { 2:8 } 结果: 数值 0\n"},
        {u8"~s <-- \"a\"\n~s + <-- \"b\"\n显示 ~s\n", u8"ab 结果: 数值 0\n"},
        {u8"~s + <-- \"b\"\n", u8"语法错误(#4127)：脚本 case.velt 行1 列13：变量 s 未定义。\n"
                               u8"exception: 4096 语法错误(#4127)：脚本 case.velt 行1 列13。\n"},
        {u8"$结果 <-- 5 以及 $y <-- 2 以及 结束\n显示 9\n", u8"结果: 数值 5\n"},
        {u8"$a <-- 1 以及 显示 2\n", u8"语法错误(#4114)：脚本 case.velt 行1 列14：需要赋值语句\n"
                                     u8"exception: 4096 语法错误(#4114)：脚本 case.velt 行1 列14。\n"},
        {u8"$v <-- -30001\n", u8"case ca\n结果: 数值 0\n"},
        {u8"$a <-- 1\n~a <-- \"x\"\n", u8"语法错误(#4110)：脚本 case.velt 行2 列11：变量 a 不是字符串变量。\n"
                                       u8"exception: 4096 语法错误(#4110)：脚本 case.velt 行2 列11。\n"},
        {u8"$S甲 <-- 1\n", u8"语法错误(#4135)：脚本 case.velt 行1 列11：用户自定义变量不能以大写S开头。\n"
                           u8"exception: 4096 语法错误(#4135)：脚本 case.velt 行1 列11。\n"},
        {u8"$ <-- 1\n", u8"语法错误(#4120)：脚本 case.velt 行1 列2：$之后需要变量名。\n"
                        u8"exception: 4096 语法错误(#4120)：脚本 case.velt 行1 列2。\n"},
        {u8"$a 1\n", u8"语法错误(#4112)：脚本 case.velt 行1 列3：需要 <-- ，但找到了 1。\n"
                     u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列3。\n"},
        {u8"$甲.x <-- 1\n", u8"语法错误(#4127)：脚本 case.velt 行1 列4：变量 甲 未定义，不能使用.操作符。\n"
                            u8"exception: 4096 语法错误(#4127)：脚本 case.velt 行1 列4。\n"},
        {u8"$a <-- 1\n显示 $a.b\n", u8"语法错误(#4110)：脚本 case.velt 行2 列9：变量 a 不是结构体变量，不可以使用.操作符。\n"
                                    u8"exception: 4096 语法错误(#4110)：脚本 case.velt 行2 列9。\n"},
    });
}

TEST_F(VeltLanguage, ConditionalsAndBlocks)
{
    // A skipped branch is read but not evaluated, so 1 / 0 inside it raises nothing and $a stays
    // undefined. 否则 belongs to the nearest 如果: in the nested case the inner condition is 0 and 2
    // is shown, while pairing it with the outer 如果 would show nothing. Inside braces, two
    // assignments on one line are refused.
    expectCases({
        {u8"如果 0.00001 那么 显示 1 否则 显示 2\n", u8"2 结果: 数值 0\n"},
        {u8"如果 1 那么 {\n  显示 1\n\n  ; 注释\n} 否则 {\n  显示 2\n}\n显示 3\n", u8"1 3 结果: 数值 0\n"},
        {u8"如果 0 那么 {\n  $a <-- 1 / 0\n}\n显示 #a\n", u8"结果: 数值 0\n"},
        {u8"如果 1 那么 如果 0 那么 显示 1 否则 显示 2\n", u8"2 结果: 数值 0\n"},
        {u8"如果 1 显示 1\n", u8"语法错误(#4112)：脚本 case.velt 行1 列7：需要 那么 ，但找到了 显示。\n"
                              u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列7。\n"},
        {u8"如果 1 那么 {\n$a <-- 1 $b <-- 2\n}\n", u8"语法错误(#4112)：脚本 case.velt 行2 列9：需要 } ，但找到了 $。\n"
                                                   u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行2 列9。\n"},
    });
}

TEST_F(VeltLanguage, TopLevelStatementsAndEnd)
{
    // A leading line end changes how the top level is read: after it, two statements may share a
    // line, but without it the second one must be the end of the text. A loop signal outside a
    // loop logs its message and ends with the result -1 instead of an exception line. The prefix
    // of 结果 selects the result type, giving a number, string or collection.
    expectCases({
        {u8"显示 1", u8"1 结果: 数值 0\n"},
        {u8"; 只有注释\n\n   \n", u8"结果: 数值 0\n"},
        {u8"}\n", u8"语法错误(#4112)：脚本 case.velt 行1 列1：需要 文件结束符 ，但找到了 }。\n"
                  u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列1。\n"},
        {u8"\n显示 1 显示 2\n", u8"1 2 结果: 数值 0\n"},
        {u8"显示 1 显示 2\n", u8"1 语法错误(#4112)：脚本 case.velt 行1 列7：需要 文件结束符 ，但找到了 显示。\n"
                              u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列7。\n"},
        {u8"显示 1\n结束\n显示 2\n", u8"1 结果: 数值 0\n"},
        {u8"显示\n", u8"语法错误(#4104)：脚本 case.velt 行1 列5：函数参数错误\n"
                     u8"exception: 4096 语法错误(#4104)：脚本 case.velt 行1 列5。\n"},
        {u8"显示 1, '\n  2\n", u8"1 2 结果: 数值 0\n"},
        {u8"显示 \"abc\n", u8"语法错误(#4109)：脚本 case.velt 行1 列5：不完整的字符串。\n"
                           u8"exception: 4096 语法错误(#4109)：脚本 case.velt 行1 列5。\n"},
        {u8"显示 1 ' x\n", u8"语法错误(#4108)：脚本 case.velt 行1 列7：行连接符'之后要接回车。\n"
                           u8"exception: 4096 语法错误(#4108)：脚本 case.velt 行1 列7。\n"},
        {u8"结束循环\n", u8"语法错误(#4106)：脚本 case.velt 行1 列9：循环体之外的 结束循环。\n结果: 数值 -1\n"},
        {u8"重新循环\n", u8"语法错误(#4105)：脚本 case.velt 行1 列9：循环体之外的 继续循环。\n结果: 数值 -1\n"},
        {u8"~结果 <-- \"好\"\n", u8"结果: 字符串 好\n"},
        {u8"&结果 <-- {2:3}\n", u8"结果: 集合 { 2:3 }\n"},
    });
}

// Without a step the direction follows the bounds, so 3 to 1 counts down; with an explicit step of
// 1, going from 1 to 0 makes no pass. Adding {9} to &c inside its own loop does not lengthen that
// loop.
TEST_F(VeltLanguage, LoopsAndTheirSignals)
{
    // 每当 still runs its body in the pass whose condition is 0 and stops afterwards: counting while
    // $i < 3 ends at 4, and a condition of 0 runs the body once. After 结束循环 in a 每当 nested in
    // 对每一个, the outer 显示 $i is not reached, so only the final $j = 2 is shown. Between two nested
    // 对每一个 loops the signal leaves just the inner one, hence 11 and 21.
    expectCases({
        {u8"对每一个 从 1 到 3 之中的 $i 显示 $i\n", u8"1 2 3 结果: 数值 0\n"},
        {u8"对每一个 从 3 到 1 之中的 $i 显示 $i\n", u8"3 2 1 结果: 数值 0\n"},
        {u8"对每一个 从 1 到 2 步长 0.5 之中的 ($i) 显示 $i\n", u8"1 1.5 2 结果: 数值 0\n"},
        {u8"对每一个 从 1 到 0 步长 1 之中的 $i {\n  显示 $i\n}\n显示 9\n", u8"9 结果: 数值 0\n"},
        {u8"对每一个 {1:10, 2:20} 之中的 $k:$v 显示 $k, $v\n", u8"1 10 2 20 结果: 数值 0\n"},
        {u8"&c <-- {1, 2}\n对每一个 &c 之中的 $k {\n  &c + <-- {9}\n  显示 $k\n}\n", u8"1 2 结果: 数值 0\n"},
        {u8"对每一个 从 1 到 5 之中的 $i {\n  如果 $i = 2 那么 重新循环\n  如果 $i = 4 那么 结束循环\n  显示 $i\n}\n显示 9\n",
         u8"1 3 9 结果: 数值 0\n"},
        {u8"对每一个 从 1 到 3 之中的 $i {\n  $j <-- 0\n  每当 $j < 5 的时候 {\n    $j + <-- 1\n"
         u8"    如果 $j = 2 那么 结束循环\n  }\n  显示 $i\n}\n显示 $j\n",
         u8"2 结果: 数值 0\n"},
        {u8"$i <-- 0\n每当 $i < 3 的时候 {\n  $i + <-- 1\n}\n显示 $i\n", u8"4 结果: 数值 0\n"},
        {u8"$i <-- 0\n每当 0 的时候 { $i + <-- 1 }\n显示 $i\n", u8"1 结果: 数值 0\n"},
        {u8"$i <-- 0\n每当 0.4 的时候 $i + <-- 1\n显示 $i\n", u8"1 结果: 数值 0\n"},
        // A condition ends the loop when it rounds (half away from zero) to 0: 0.5 and -0.5 do not.
        {u8"$x <-- 2\n每当 $x 的时候 {\n  显示 $x\n  $x - <-- 0.25\n}\n",
         u8"2 1.75 1.5 1.25 1 0.75 0.5 0.25 结果: 数值 0\n"},
        {u8"$x <-- -1\n每当 $x 的时候 {\n  显示 $x\n  $x + <-- 0.25\n}\n", u8"-1 -0.75 -0.5 -0.25 结果: 数值 0\n"},
        {u8"对每一个 从 1 到 3 之中的 $k:$v 显示 1\n",
         u8"语法错误(#4132)：脚本 case.velt 行1 列32：数值循环不可以使用 $变量:$变量 作为循环量。\n"
         u8"exception: 4096 语法错误(#4132)：脚本 case.velt 行1 列32。\n"},
        {u8"对每一个 从 1 到 3 步长 0 之中的 $i 显示 1\n",
         u8"语法错误(#4130)：脚本 case.velt 行1 列26：循环的步长不可为0。\n"
         u8"exception: 4096 语法错误(#4130)：脚本 case.velt 行1 列26。\n"},
        {u8"~i <-- \"x\"\n对每一个 从 1 到 3 之中的 $i 显示 1\n",
         u8"语法错误(#4110)：脚本 case.velt 行2 列29：变量 i 已经定义且不是数值型变量。\n"
         u8"exception: 4096 语法错误(#4110)：脚本 case.velt 行2 列29。\n"},
        {u8"对每一个 从 1 到 3 之中的 i 显示 1\n",
         u8"语法错误(#4112)：脚本 case.velt 行1 列26：需要 $ ，但找到了 i。\n"
         u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列26。\n"},
        {u8"对每一个 从 1 到 2 之中的 $i {\n  对每一个 从 1 到 2 之中的 $j {\n    如果 $j = 2 那么 结束循环\n"
         u8"    显示 $i * 10 + $j\n  }\n}\n",
         u8"11 21 结果: 数值 0\n"},
    });
}

// Built-ins registered by the test: a system function and a struct function.
VELTSystemResult doubleIt(CVELTParser& parser, VELTArguments arguments)
{
    // Reads the first argument without checking the count, relying on the parameter count given
    // where the function is registered.
    return 2 * parser.getNumber(arguments[0]);
}

VELTVarTable testRecord(CVELTParser& parser, VELTArguments arguments)
{
    // A structure function is registered without a parameter count, so this call does the
    // checking; with no argument it raises error 4121.
    int32_t number = singleIntParameter(parser, arguments);
    VELTVarTable members;
    // The type given here decides the prefix scripts must use, $x.甲 for the number and ~x.乙 for
    // the string. Display shows the members as 甲 then 乙, the order in which they are created.
    createVariable("甲", VELT_NUMBER, members).number = number;
    createVariable("乙", VELT_STRING, members).string = "好";
    return members;
}

// Adds something to call for each route the cases take: a built-in returning a value, a built-in
// returning a structure, and scripts that hand back their 结果.
class VeltCalls : public VeltLanguage {
protected:
    void SetUp() override
    {
        VeltLanguage::SetUp();
        // The 1 is the number of parameters accepted; the case with two arguments expects error
        // 4122 because of it.
        systemFunctionMap["S加倍"] = {doubleIt, 1};
        structFunctionMap["S测试资料"] = testRecord;
        writeScript("加", u8"$结果 <-- $参数1 + $参数2\n");
        // Displays a word as well as returning 1, so the output reveals whether a call was really
        // made; the short-circuit case depends on this.
        writeScript("说", u8"显示 \"说\"\n$结果 <-- 1\n");
        // Parameters are numbered by position across all types, and the prefix has to match the
        // type passed in that place.
        writeScript("参数", u8"显示 $参数1, ~参数2, &参数3\n");
    }
    void TearDown() override
    {
        // Both names are taken out again so that they do not remain registered after the test, and
        // this is done before the base class tears down its own state.
        systemFunctionMap.erase("S加倍");
        structFunctionMap.erase("S测试资料");
        VeltLanguage::TearDown();
    }
};

TEST_F(VeltCalls, CallsPassParametersAndReturnResults)
{
    // A display item starting with ? ends at the call, so arithmetic on a result needs a lead such
    // as 0 +: (2 + 3) * 2 = 10. An argument opening with a parenthesis likewise ends at its
    // closing one, which is why (1 + 2) * 3 is refused. 说 appears once, from the direct call,
    // because 0 且 and 1 或 settle their value without running the right side.
    expectCases({
        {u8"显示 ?加(1, 2), 0 + ?加(?加(1, 1), 3) * 2\n", u8"3 10 结果: 数值 0\n"},
        // A call item of the display list is the call alone.
        {u8"显示 ?加(1, 2) * 2\n", u8"3 语法错误(#4112)：脚本 case.velt 行1 列15：需要 文件结束符 ，但找到了 *。\n"
                                 u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列15。\n"},
        {u8"?参数(1 + 1, \"甲\" + \"乙\", {1:2} +. {3})\n", u8"2 甲乙 { 1:2 3:0 } 结果: 数值 0\n"},
        {u8"?说()\n显示 0 且 ?说(), 1 或 ?说()\n", u8"说 0 1 结果: 数值 0\n"},
        {u8"显示 ?S加倍(4), ?S加倍(?S加倍(1))\n", u8"8 4 结果: 数值 0\n"},
        {u8"显示 ?S加倍(1, 2)\n", u8"语法错误(#4122)：脚本 case.velt 行1 列18：参数太多，只需要1个参数。\n"
                                  u8"exception: 4096 语法错误(#4122)：脚本 case.velt 行1 列18。\n"},
        {u8"显示 ?不存在()\n", u8"语法错误(#4101)：脚本 case.velt 行1 列15：函数 不存在 不存在。\n"
                               u8"exception: 4096 语法错误(#4101)：脚本 case.velt 行1 列15。\n"},
        {u8"显示 ?加((1 + 2) * 3, 1)\n", u8"语法错误(#4112)：脚本 case.velt 行1 列17：需要 ) ，但找到了 *。\n"
                                         u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列17。\n"},
        {u8"~s <-- ?加(1, 2)\n", u8"语法错误(#4110)：脚本 case.velt 行1 列17：函数 加 的返回值不是字符串。\n"
                                 u8"exception: 4096 语法错误(#4110)：脚本 case.velt 行1 列17。\n"},
        {u8"?\n", u8"语法错误(#4120)：脚本 case.velt 行1 列2：操作符?之后需要函数名。\n"
                  u8"exception: 4096 语法错误(#4120)：脚本 case.velt 行1 列2。\n"},
    });
}

TEST_F(VeltCalls, StructuresFromStructFunctions)
{
    // A structure can be assigned, displayed, measured with ?大小 and changed by member, but it
    // cannot be an argument of a script function, and a script function cannot return one. ?大小
    // accepts #x, whereas for ?S加倍 the # is already a syntax error.
    expectCases({
        {u8"#x <-- ?S测试资料(7)\n显示 #x, ?大小(#x), $x.甲, ~x.乙\n$x.甲 <-- 5\n显示 $x.甲\n",
         u8"{ $甲=7 ~乙=好 } 2 7 好 5 结果: 数值 0\n"},
        {u8"显示 ?S测试资料(3)\n", u8"{ $甲=3 ~乙=好 } 结果: 数值 0\n"},
        {u8"#x <-- ?S测试资料(1)\n显示 $x.丙\n",
         u8"语法错误(#4129)：脚本 case.velt 行2 列9：结构体 x 不存在属性 丙。\n"
         u8"exception: 4096 语法错误(#4129)：脚本 case.velt 行2 列9。\n"},
        {u8"#x <-- ?加(1, 2)\n",
         u8"语法错误(#4123)：脚本 case.velt 行1 列11：函数 加 返回值类型不是结构体。只有部分系统函数能返回结构体。\n"
         u8"exception: 4096 语法错误(#4123)：脚本 case.velt 行1 列11。\n"},
        {u8"?加(?S测试资料(1), 1)\n",
         u8"语法错误(#4131)：脚本 case.velt 行1 列6：函数 S测试资料 的返回值为结构体，但不能用结构体变量作为函数参数。\n"
         u8"exception: 4096 语法错误(#4131)：脚本 case.velt 行1 列6。\n"},
        {u8"$x <-- 1\n#x <-- ?S测试资料(1)\n",
         u8"语法错误(#4110)：脚本 case.velt 行2 列21：变量 x 不是结构型变量。\n"
         u8"exception: 4096 语法错误(#4110)：脚本 case.velt 行2 列21。\n"},
        {u8"#x <-- ?S测试资料()\n", u8"语法错误(#4121)：脚本 case.velt 行1 列20：需要一个参数。\n"
                                     u8"exception: 4096 语法错误(#4121)：脚本 case.velt 行1 列20。\n"},
        {u8"显示 ?大小(#)\n", u8"语法错误(#4112)：脚本 case.velt 行1 列13：需要 标识符 ，但找到了 )。\n"
                              u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列13。\n"},
        {u8"$x <-- 1\n显示 ?大小(#x)\n", u8"语法错误(#4110)：脚本 case.velt 行2 列15：变量 x 不是结构型变量。\n"
                                      u8"exception: 4096 语法错误(#4110)：脚本 case.velt 行2 列15。\n"},
        {u8"显示 ?S加倍(#x)\n", u8"语法错误(#4112)：脚本 case.velt 行1 列13：需要 ) ，但找到了 #。\n"
                                u8"exception: 4096 语法错误(#4112)：脚本 case.velt 行1 列13。\n"},
    });
}

TEST_F(VeltLanguage, ConstantsWarnOnceWhenDefinedMoreThanOnce)
{
    constantValues["甲"] = 7;
    // A count above 1 triggers the warning, so 甲 with 3 warns and 乙 with 1 does not. The values
    // still apply: 7 + 1 = 8, then 7.
    constantCounts["甲"] = 3;
    constantValues["乙"] = 1;
    constantCounts["乙"] = 1;
    ExpectLogged warned("警告：case 脚本中常量 @甲 在游戏中有3种定义");
    EXPECT_EQ(runText(u8"显示 @甲 + @乙, @甲\n"),
              utf8(u8"警告：case 脚本中常量 @甲 在游戏中有3种定义，为避免歧义不推荐使用。当前脚本中值为 7，请自行检查是否正确。\n"
                   u8"8 7 结果: 数值 0\n"));
    // The negated count marks the constant as already reported; that is why its second use in the
    // script adds no further warning while the 3 stays recoverable.
    EXPECT_EQ(constantCounts["甲"], -3);
    constantValues.erase("甲");
    constantValues.erase("乙");
    constantCounts.erase("甲");
    constantCounts.erase("乙");
}

std::string repeated(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Nesting as deep as scripts may go runs; far past it the run ends with a
// script error, never a stack overflow, and the count of levels is back to 0.
TEST_F(VeltCalls, NestingPastTheLimitIsAScriptError)
{
    writeScript("f", u8"$结果 <-- $参数1\n");
    const struct {
        const char* what;
        // A plain function pointer, so the builders below must be lambdas without captures;
        // whatever a script needs has to come from depth or be written into the text.
        std::string (*script)(int depth);
        int allowed; // a depth that stays inside the limit
    } cases[] = {
        {"parentheses", [](int n) { return "$x <-- " + repeated("(", n) + "1" + repeated(")", n); }, 900},
        {"signs", [](int n) { return "$x <-- " + repeated("-", n) + "1"; }, 900},
        {"indexes", [](int n) { return "&a <-- {1:1}\n$x <-- " + repeated("$a[", n) + "1" + repeated("]", n); }, 900},
        {"strings", [](int n) { return "~x <-- " + repeated("(", n) + "\"a\"" + repeated(")", n); }, 900},
        {"collections", [](int n) { return "&x <-- " + repeated("(", n) + "{1}" + repeated(")", n); }, 900},
        {"display lists", [](int n) { return utf8(u8"显示 ") + repeated("(", n) + "1" + repeated(")", n); }, 900},
        {"arguments", [](int n) { return "?f(" + repeated("(", n) + "1" + repeated(")", n) + ")"; }, 900},
        {"calls in arguments", [](int n) { return "$x <-- " + repeated("?f(", n) + "1" + repeated(")", n); }, 300},
        {"memberships", [](int n) { return "$x <-- " + repeated(utf8(u8"1 属于 {"), n) + "1" + repeated("}", n); }, 900},
        {"structures", [](int n) { return "#x <-- " + repeated("(", n) + utf8(u8"?S测试资料(1)") + repeated(")", n); }, 900},
        {"conditionals", [](int n) { return repeated(utf8(u8"如果 1 那么 "), n) + "$x <-- 1"; }, 900},
        {"loop variables",
         [](int n) { return utf8(u8"对每一个 从 1 到 1 之中的 ") + repeated("(", n) + "$i" + repeated(")", n) + " $x <-- 1"; },
         900},
    };
    // Kept in UTF-8 for searching the output, and converted to GBK for the log expectation below.
    const std::string limitError = utf8(u8"嵌套超过1000层");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLogged tooDeep(velt_run::toGbk(limitError));
        resetScriptState();
        std::string output = runText(c.script(c.allowed) + "\n");
        // Only the first 300 bytes are printed on failure, since output for thousands of nested
        // levels could be huge.
        EXPECT_EQ(output.find(limitError), std::string::npos) << output.substr(0, 300);
        EXPECT_NE(output.find(utf8(u8"结果: 数值 0\n")), std::string::npos) << output.substr(0, 300);
        resetScriptState();
        // 20000 levels are far beyond the limit of 1000, so the run has to stop at the limit
        // rather than at the end of the text.
        output = runText(c.script(20000) + "\n");
        EXPECT_NE(output.find(limitError), std::string::npos) << output.substr(0, 300);
        EXPECT_NE(output.find(utf8(u8"exception: 4096 语法错误(#4096)")), std::string::npos) << output.substr(0, 300);
        // The error leaves many levels at once and each must give back its count; a remainder
        // would shorten the depth available to the next script.
        EXPECT_EQ(scriptNesting, 0);
    }
}

TEST_F(VeltCalls, AChainOfScriptCallsCountsTowardsTheLimit)
{
    // s0 calls s1, which calls s2, ...: each call nests a statement and a call.
    auto writeChain = [this](int length) {
        for (int i = 0; i < length; ++i)
            writeScript("s" + std::to_string(i),
                        i + 1 < length ? "?s" + std::to_string(i + 1) + "()\n" : utf8(u8"$结果 <-- 7\n"));
    };
    // 400 calls at two levels each make about 800, below 1000. The result is 0 and not 7, because
    // s0 calls s1 as a statement and never sets its own 结果.
    writeChain(400);
    EXPECT_EQ(run("s0"), utf8(u8"结果: 数值 0\n"));
    resetScriptState();
    // Rewrites the chain from s0 on: s399, which ended the first chain, now calls s400. About
    // 10000 levels would be needed, so the limit is reached long before s4999.
    writeChain(5000);
    ExpectLogged tooDeep("嵌套超过1000层");
    const std::string output = run("s0");
    EXPECT_NE(output.find(utf8(u8"嵌套超过1000层")), std::string::npos) << output.substr(0, 300);
    EXPECT_NE(output.find(utf8(u8"exception: 4096")), std::string::npos);
    EXPECT_EQ(scriptNesting, 0);
    EXPECT_EQ(scriptRunDepth, 0);
}

TEST_F(VeltLanguage, EveryLoopPassIsReportedToTheHook)
{
    // Static because the hook is a lambda without captures, which could not reach an ordinary
    // local variable.
    static int passes;
    scriptCallouts.loopPass = [] { ++passes; };
    struct Restore {
        // Clears the hook however the test is left, so later tests do not go on counting into this
        // one's variable.
        ~Restore() { scriptCallouts.loopPass = nullptr; }
    } restore;
    // The first loop tests $i at 0, 1, 2 and 3, which makes 4 passes. A pass left through 结束循环
    // counts too, giving 2 for the third script. In the nested loops 3 outer passes and 3 * 2
    // inner ones add up to 9.
    const struct {
        const char8_t* script;
        int passes;
    } cases[] = {
        {u8"$i <-- 0\n每当 $i < 3 的时候 { $i + <-- 1 }\n", 4}, // the pass whose condition is 0 counts
        {u8"对每一个 从 1 到 5 之中的 $i 显示 $i\n", 5},
        {u8"对每一个 {1, 2, 3} 之中的 $k 如果 $k = 2 那么 结束循环\n", 2},
        {u8"对每一个 从 1 到 3 之中的 $i {\n  对每一个 从 1 到 2 之中的 $j 显示 $j\n}\n", 3 + 3 * 2},
        {u8"如果 0 那么 每当 1 的时候 { }\n", 0}, // a skipped loop is only read
    };
    for (const auto& c : cases) {
        resetScriptState();
        passes = 0;
        runText(c.script);
        EXPECT_EQ(passes, c.passes) << utf8(c.script);
    }
    // The grammar check reads loops without running them.
    passes = 0;
    CVELTParser parser;
    // The condition is constantly 1, so actually running this script would never finish; the check
    // must read the body once and return. The text is converted to GBK here because it goes
    // straight to runScriptText.
    const std::string endless = velt_run::toGbk(utf8(u8"每当 1 的时候 { $x <-- 1 }\n"));
    runScriptText(parser, endless.c_str(), nullptr, true);
    EXPECT_EQ(passes, 0);
}

} // namespace
