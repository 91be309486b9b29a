// Variables bound to game memory, accessors, scopes and the check-only mode.
#include "velt_test_support.h"
#include "support/log_guard.h"
#include "support/text.h"

#include "base/zyr_exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Adds to ScriptWorld a parser that stands at the start of an empty script named "bound", so a
// test can call parser methods directly and still get messages with a position, "bound行1列1".
class VeltVariables : public ScriptWorld {
protected:
    void SetUp() override
    {
        // The base comes first: it enters the temporary folder and resets the script state that
        // the parser is then made in.
        ScriptWorld::SetUp();
        parser_ = std::make_unique<CVELTParser>();
        parser_->scriptPath = "bound";
        parser_->loadString("");
        parser_->nextToken();
    }
    void TearDown() override
    {
        // The bound entries hold addresses of a test's local variables, which are gone by now, so
        // none may stay for a later script to find.
        for (const char* name : {"S二", "S一", "S集", "S读"})
            systemVariables.erase(name);
        ++variableGeneration;
        parser_.reset();
        ScriptWorld::TearDown();
    }

    // Describes a number that lives in `width` bytes at `address` instead of in the variable
    // itself. The caller keeps that memory alive. The name x is what the warnings print.
    CVELTVariable boundNumber(void* address, uint8_t width)
    {
        CVELTVariable variable;
        variable.name = "x";
        variable.type = VELT_NUMBER;
        variable.bound = true;
        variable.address = address;
        variable.width = width;
        return variable;
    }

    std::unique_ptr<CVELTParser> parser_;
};

// Writes a value through setNumber and reads it back through getNumber. Halves round away from
// zero (2.5 gives 3, -2.5 gives -3), then the low bytes are kept and read as signed: 65536 in two
// bytes gives 0, -32769 gives 32767.
TEST_F(VeltVariables, BoundNumbersOfEachWidthRoundAndWarnOnOverflow)
{
    struct Case {
        uint8_t width;
        double value;
        int64_t stored; // the integer read back
        bool warns;
    };
    // No warning is due while a value fits the width as a signed or as an unsigned number: 65535
    // goes quietly into two bytes and reads back as -1, but 65536 and -32769 fit neither way. The
    // four-byte case wraps without a warning: -3000000000 + 4294967296 = 1294967296.
    const Case cases[] = {
        {2, 65535, -1, false}, {2, 65536, 0, true},     {2, 2.5, 3, false},  {2, -2.5, -3, false},
        {2, -32768, -32768, false}, {2, -32769, 32767, true}, {1, -128, -128, false}, {1, 255, -1, false},
        {1, 256, 0, true},     {4, 70000.4, 70000, false}, {4, -3e9, 1294967296, false},
    };
    // The text stops before the value, so it fits the warnings of several cases.
    ExpectLogged overflow("bound行1列1: 试图将变量 x 赋值为");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.value));
        uint8_t memory[8] = {};
        CVELTVariable variable = boundNumber(memory, c.width);
        std::string log = captureOutput([&] { parser_->setNumber(variable, c.value); });
        EXPECT_EQ(parser_->getNumber(variable), double(c.stored));
        EXPECT_EQ(!log.empty(), c.warns) << log;
        // The buffer starts zeroed, so a write that is too wide shows up here: -3 stored as four
        // bytes instead of two would leave 0xFF at index 2.
        EXPECT_EQ(memory[c.width], 0) << "wrote past the field";
    }
    uint8_t memory[2] = {};
    CVELTVariable variable = boundNumber(memory, 2);
    // Here the whole message is compared, with the value and the line end that the loop leaves
    // unchecked.
    EXPECT_EQ(captureOutput([&] { parser_->setNumber(variable, 65536); }),
              utf8(u8"bound行1列1: 试图将变量 x 赋值为 65536，可能导致溢出。\n"));
    // Three bytes is no supported width: the read must throw instead of returning some number.
    CVELTVariable odd = boundNumber(memory, 3);
    ExpectLogged badWidth("内部错误，错误的变量长度3。");
    EXPECT_THROW(parser_->getNumber(odd), ZYR_Exception);
}

// Writing keeps one byte of the width for the terminator and never splits a two-byte GBK
// character. Reading stops at a terminator or at the full width.
TEST_F(VeltVariables, BoundTextIsCutAtACharacterBoundary)
{
    char field[8];
    // Filled with a visible letter, so that a terminator found later was written by setString and
    // an untouched byte can be told apart.
    memset(field, 'x', sizeof field);
    CVELTVariable text;
    text.name = "t";
    text.type = VELT_STRING;
    text.bound = true;
    text.address = field;
    text.width = 6;
    // Three characters take six bytes, but only five are free beside the terminator. The fifth
    // would be half of the last character, so four bytes are stored and the terminator lands at
    // index 4.
    parser_->setString(text, velt_run::toGbk(utf8(u8"甲乙丙")));
    EXPECT_EQ(parser_->getString(text), velt_run::toGbk(utf8(u8"甲乙")));
    EXPECT_EQ(field[4], '\0');
    EXPECT_EQ(field[6], 'x');
    // Single-byte letters can use all five bytes.
    parser_->setString(text, "abcdefgh");
    EXPECT_EQ(parser_->getString(text), "abcde");
    // A shorter text must end with its own terminator, or the tail of "abcde" would show behind
    // it.
    parser_->setString(text, "ab");
    EXPECT_EQ(parser_->getString(text), "ab");
    // Memory filled from outside may have no terminator at all; then all six bytes are text and
    // the two behind them are not read.
    memcpy(field, "abcdefgh", 8);
    EXPECT_EQ(parser_->getString(text), "abcdef");
}

// Binds C++ locals as system variables and checks both directions: what a script reads comes from
// the locals, and what it writes arrives in them.
TEST_F(VeltVariables, ScriptsReachBoundSystemVariablesAndRespectReadOnly)
{
    int16_t word = 7;
    int32_t number = 3;
    VELTCollection set{{1, 0}};
    // The key is the GBK form of the name because the script text is stored as GBK too. The entry
    // is a copy, but its address still points at the test's local.
    auto bind = [](const char8_t* name, CVELTVariable variable) {
        variable.name = velt_run::toGbk(utf8(name));
        systemVariables[variable.name] = variable;
    };
    bind(u8"S二", boundNumber(&word, 2));
    CVELTVariable fixed = boundNumber(&number, 4);
    fixed.readOnly = true;
    bind(u8"S读", fixed);
    CVELTVariable collection;
    collection.type = VELT_COLLECTION;
    collection.bound = true;
    // A bound collection points at the whole VELTCollection object, so no width is set.
    collection.address = &set;
    bind(u8"S集", collection);
    ExpectLogged overflow("case行1列17: 试图将变量 S二 赋值为 70007，可能导致溢出。");
    ExpectLogged readOnly("变量 S读 只读，不可修改。");

    // 7 + 70000 = 70007 does not fit two bytes, and 70007 - 65536 = 4471 is what stays. Column 17
    // is just behind the number, with the GBK character counted as two columns. The added key 5
    // has no value of its own and gets 0.
    EXPECT_EQ(runText(u8"$S二 + <-- 70000\n&S集 + <-- {5}\n显示 $S二, $S读, &S集\n"),
              utf8(u8"case行1列17: 试图将变量 S二 赋值为 70007，可能导致溢出。\n"
                   u8"4471 3 { 1:0 5:0 } 结果: 数值 0\n"));
    EXPECT_EQ(word, 4471);
    EXPECT_EQ(set.size(), 2u);
    // runText writes its script under the name "case" each time and parsers are cached by script
    // name, so the state is reset before a different text runs. The bindings must outlast this,
    // since the next script still expects to find S读.
    resetScriptState();
    EXPECT_EQ(runText(u8"$S读 <-- 1\n"), utf8(u8"语法错误(#4111)：脚本 case.velt 行1 列11：变量 S读 只读，不可修改。\n"
                                            u8"exception: 4096 语法错误(#4111)：脚本 case.velt 行1 列11。\n"));
    // The refused write must not have reached the memory either.
    EXPECT_EQ(number, 3);
}

int accessorCalls = 0;
// A write passes `in` and a read passes `out`; the other pointer may be null. Storing ten times
// the value makes it visible that a result came through here and not from the variable's own
// number.
void levelAccessor(CVELTVariable& variable, const CVELTVariable* in, CVELTVariable* out)
{
    ++accessorCalls;
    if (in)
        variable.accessorArgument = int32_t(in->number) * 10;
    if (out)
        out->number = variable.accessorArgument;
}

// The script writes 4 and shows 40, with exactly one accessor call for the write and one for the
// read.
TEST_F(VeltVariables, AccessorsServeReadsAndWrites)
{
    CVELTVariable level;
    level.name = velt_run::toGbk(utf8(u8"S一"));
    level.type = VELT_NUMBER;
    level.accessor = levelAccessor;
    systemVariables[level.name] = level;
    accessorCalls = 0;
    EXPECT_EQ(runText(u8"$S一 <-- 4\n显示 $S一\n"), utf8(u8"40 结果: 数值 0\n"));
    EXPECT_EQ(accessorCalls, 2);
}

// In check-only mode reads give 0 or an empty text whatever the variable's type, so asking a text
// for a number does not throw. Writes still check the type.
TEST_F(VeltVariables, CheckOnlyModeReadsNothingButStillRefusesWrongWrites)
{
    CVELTVariable& text = createVariable("s", VELT_STRING, parser_->runTable);
    text.string = "abc";
    parser_->checkOnly = true;
    ExpectLogged refused("变量 s 不是数值型变量。");
    EXPECT_EQ(parser_->getNumber(text), 0);
    EXPECT_EQ(parser_->getString(text), "");
    captureOutput([&] { EXPECT_THROW(parser_->setNumber(text, 1), ZYR_Exception); });
    parser_->checkOnly = false;
    // The value is intact, so neither the neutral reads nor the refused write touched it.
    EXPECT_EQ(parser_->getString(text), "abc");
}

// The first letter picks the table: G goes to globalVariables, L to the parser's localTable, and S
// is refused for user variables. declareVariable throws on a name that exists, whereas
// createVariable only logs.
TEST_F(VeltVariables, ScopesByFirstLetterAndDeclarationErrors)
{
    ExpectLogged upperS("用户自定义变量不能以大写S开头。");
    ExpectLogged twice("变量 G1 已经存在。");
    ExpectLogged again("错误：变量 z 已经存在。");
    std::string log = captureOutput([&] {
        EXPECT_THROW(declareVariable(*parser_, "S1", VELT_NUMBER), ZYR_Exception);
        declareVariable(*parser_, "G1", VELT_NUMBER);
        EXPECT_THROW(declareVariable(*parser_, "G1", VELT_NUMBER), ZYR_Exception);
    });
    EXPECT_NE(log.find(utf8(u8"用户自定义变量不能以大写S开头。")), std::string::npos);
    EXPECT_NE(log.find(utf8(u8"变量 G1 已经存在。")), std::string::npos);
    EXPECT_EQ(globalVariables.count("G1"), 1u);
    declareVariable(*parser_, "L1", VELT_STRING);
    EXPECT_EQ(parser_->localTable.count("L1"), 1u);
    declareVariable(*parser_, "x", VELT_STRUCT);
    VELTVarTable members;
    createVariable("y", VELT_NUMBER, members);
    // Comparing addresses proves which table answered. L1 is found in the local table although a
    // member table is passed along, while y exists only in that member table and is unknown
    // without it.
    EXPECT_EQ(findVariable(*parser_, "L1", &members), &parser_->localTable.at("L1"));
    EXPECT_EQ(findVariable(*parser_, "y", &members), &members.at("y"));
    EXPECT_EQ(findVariable(*parser_, "y"), nullptr);

    CVELTVariable& first = createVariable("z", VELT_STRUCT, parser_->runTable);
    auto oldMembers = first.members;
    // A second createVariable reports the name, without a line end, and goes on: the entry is
    // replaced and gets new members.
    EXPECT_EQ(captureOutput([&] { createVariable("z", VELT_STRUCT, parser_->runTable); }),
              utf8(u8"错误：变量 z 已经存在。"));
    EXPECT_NE(parser_->runTable.at("z").members, oldMembers);
}

// The first run, with argument 1, sets all three variables; the later runs skip that line. Without
// a reset in between, L and G variables keep counting, while the plain variable is gone when its
// run ends.
TEST_F(VeltVariables, GlobalAndLocalVariablesOutliveARun)
{
    writeScript("计数", u8"如果 $参数1 那么 $L次 <-- 0 以及 $G总 <-- 0 以及 $临时 <-- 5\n$L次 + <-- 1\n"
                        u8"$G总 + <-- 10\n$结果 <-- $L次 * 100 + $G总\n$临时 + <-- 1\n");
    // The counter is 1 and the total 10, so the result is 1 * 100 + 10 = 110.
    EXPECT_EQ(run("计数", {"1"}), utf8(u8"结果: 数值 110\n"));
    ExpectLogged undefined("变量 临时 未定义。");
    // The failing line is the last one, so the additions before it have already taken effect and
    // stay.
    EXPECT_EQ(run("计数", {"0"}), utf8(u8"语法错误(#4127)：脚本 计数.velt 行5 列14：变量 临时 未定义。\n"
                                      u8"exception: 4096 语法错误(#4127)：脚本 计数.velt 行5 列14。\n"));
    EXPECT_EQ(run("计数", {"0"}), utf8(u8"语法错误(#4127)：脚本 计数.velt 行5 列14：变量 临时 未定义。\n"
                                      u8"exception: 4096 语法错误(#4127)：脚本 计数.velt 行5 列14。\n"));
    // Three runs at 10 each, the two failed ones included. The local counter sits in the parser
    // cached under the script's name and has reached 3.
    EXPECT_EQ(globalVariables.at("G总").number, 30);
    EXPECT_EQ(parserCache.at("计数")->localTable.at("L次").number, 3);
}

// Set operations go by key alone. For a key in both operands, union and intersection take the
// second operand's value: key 4 gets 9, not 1. An empty operand on either side is allowed.
TEST(VeltCollections, SetOperationsAndKeys)
{
    VELTCollection a{{1, 2}, {4, 1}};
    VELTCollection b{{4, 9}, {5, 5}};
    EXPECT_EQ(unionCollections(a, b), (VELTCollection{{1, 2}, {4, 9}, {5, 5}}));
    EXPECT_EQ(subtractCollections(a, b), (VELTCollection{{1, 2}}));
    EXPECT_EQ(intersectCollections(a, b), (VELTCollection{{4, 9}}));
    EXPECT_EQ(unionCollections(a, {}), a);
    EXPECT_EQ(subtractCollections(a, {}), a);
    EXPECT_TRUE(intersectCollections(a, {}).empty());
    EXPECT_TRUE(intersectCollections({}, b).empty());

    VELTCollection keys;
    keys[0.0] = 1;
    // Both zeros are one key, so this overwrites the 1. Other keys are compared exactly: 1.0 and
    // 1.00001 stay apart, which makes three keys.
    keys[-0.0] = 2;
    keys[1.0] = 3;
    keys[1.00001] = 4;
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(*keys.find(0.0), 2);

    // Many entries, strided keys, removals and re-insertions keep every key reachable.
    VELTCollection many;
    // Multiples of 4096 have twelve zero low bits as integers, which would crowd a table that
    // chose its slots by those bits.
    for (int i = 0; i < 5000; ++i)
        many[i * 4096.0] = i;
    for (int i = 0; i < 5000; i += 2)
        many.erase(i * 4096.0);
    for (int i = 0; i < 100; ++i)
        many[i + 0.5] = -i;
    // 5000 inserted, 2500 even ones removed and 100 halves added. In the loop below the odd
    // numbers must be found and the even ones not.
    EXPECT_EQ(many.size(), 2600u);
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(many.count(i * 4096.0), size_t(i % 2)) << i;
    // A list (keys 1, 2, ... in order) and what turns it into any other
    // collection at each size: a gap, a key out of order, a part key, a
    // removal.  Every key stays reachable and the order of insertion holds.
    for (int size : {0, 1, 7, 8, 9, 40}) {
        for (int change = 0; change < 5; ++change) {
            SCOPED_TRACE(testing::Message() << size << " " << change);
            VELTCollection list;
            std::vector<double> order;
            for (int i = 1; i <= size; ++i) {
                list[i] = i * 10;
                order.push_back(i);
            }
            // Keys that must not be mistaken for a place in the list: both zeros, one past the
            // end, a fraction and a value that is not a number.
            EXPECT_FALSE(list.count(0) || list.count(-0.0) || list.count(size + 1) || list.count(1.5) ||
                         list.count(std::nan("")));
            // The second entry is a key already present when the list has more than one element,
            // so it tests overwriting; shorter lists get the new key -1. For size 7 the four keys
            // are 9, 1, 2.5 and -3.
            const double added[] = {double(size + 2), double(size > 1 ? 1 : -1), 2.5, -3};
            if (change < 4) {
                list[added[change]] = -1;
                // Overwriting a key keeps its old place, so the expected order grows only for a
                // new key.
                if (std::find(order.begin(), order.end(), added[change]) == order.end())
                    order.push_back(added[change]);
            } else if (size > 0) {
                list.erase(1);
                order.erase(order.begin());
                // Erasing a missing key must change nothing.
                list.erase(1); // gone already
            }
            list[size + 1] = 5; // the next key of a list, after the change
            if (std::find(order.begin(), order.end(), double(size + 1)) == order.end())
                order.push_back(size + 1);
            std::vector<double> seen;
            for (const auto& [key, value] : list)
                seen.push_back(key);
            // Iteration follows insertion, not key order: with size 1 and change 0 the keys come
            // out as 1, 3, 2.
            EXPECT_EQ(seen, order);
            EXPECT_EQ(list.size(), order.size());
            for (double key : order)
                EXPECT_TRUE(list.count(key)) << key;
            if (size > 1) {
                // No change touches key 2 when the list has at least two elements, so its value
                // must have survived too.
                EXPECT_EQ(*list.find(2), 20);
            }
        }
    }

    // Keys far past a list's end turn it into any other collection; none is lost.
    VELTCollection far{{1, 1}};
    // Most of these lie outside the range of a 64-bit integer, so they cannot simply be converted
    // to an index. Key 2 would continue the list but arrives after them. With the first key that
    // makes seven.
    for (double key : {1e300, 18446744073709551616.0, HUGE_VAL, -HUGE_VAL, 4.5e15, 2.0})
        far[key] = 2;
    EXPECT_EQ(far.size(), 7u);
    for (double key : {1.0, 1e300, 18446744073709551616.0, HUGE_VAL, -HUGE_VAL, 4.5e15, 2.0})
        EXPECT_TRUE(far.count(key)) << key;

    double order = -1;
    // The temporary lives until the loop ends because it is itself the range being walked.
    for (const auto& [key, value] : VELTCollection{{3, 0}, {1, 0}, {2, 0}}) {
        EXPECT_NE(key, order);
        order = key;
    }
}

} // namespace

namespace {

// Every prefix of a script and copies with damaged bytes either run or end
// with a script error; none may crash or leave a run counted.
TEST_F(ScriptWorld, TruncatedAndDamagedScriptsEndWithAClearError)
{
    const std::string script = velt_run::toGbk(utf8(
        u8"&c <-- {1:2, 3}\n对每一个 &c 之中的 $k:$v {\n  如果 $k > 1 那么 显示 \"大\", $v 否则 {\n    显示 ~s\n  }\n}\n"
        u8"$i <-- 0\n每当 $i < 2 的时候 $i + <-- 1\n~s <-- \"x\" + \"y\"\n#t <-- ?S无(1)\n显示 ?大小(#t), @常量\n"));
    // A fixed seed makes the damage the same in each run, so a reported cut can be reproduced.
    unsigned seed = 12345;
    ExpectLogged syntax("：脚本 damaged.velt 行"); // where the run stopped
    // Cuts go byte by byte, from the empty text to the whole script, and so also fall inside
    // two-byte characters.
    for (size_t cut = 0; cut <= script.size(); ++cut) {
        std::string text = script.substr(0, cut);
        // Every third prefix gets one byte overwritten. The empty one is left out because the
        // position is taken modulo the length.
        if (cut % 3 == 0 && !text.empty()) {
            seed = seed * 1103515245 + 12345;
            text[seed % text.size()] = char(seed >> 16);
        }
        for (bool checkOnly : {true, false}) {
            CVELTParser parser;
            parser.scriptPath = "damaged";
            captureOutput([&] {
                try {
                    // The text ends at the first zero byte, so damage that writes a zero shortens
                    // the script further.
                    runScriptText(parser, text.c_str(), nullptr, checkOnly);
                } catch (ZYR_Exception& error) {
                    // Script errors are numbered from 4096. Exceptions of other types are not
                    // caught here and fail the test.
                    EXPECT_GE(error.errorNumber(), 4096) << cut;
                }
            });
            // The depth must be back at zero after a thrown error as well as after a normal end.
            EXPECT_EQ(scriptRunDepth, 0);
        }
    }
}

} // namespace
