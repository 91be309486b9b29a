// Finding scripts by name, the parser cache, the grammar check of every
// script, and the bridge through which the game runs scripts.
#include "velt_test_support.h"
#include "support/log_guard.h"
#include "support/pak_builder.h"
#include "support/text.h"

#include "files/compressed_file.h"
#include "files/pak_archive.h"
#include "base/zyr_exception.h"
#include "script/script_bridge.h"
#include "script/script_files.h"


namespace {

// Keys of parserCache and exception messages are GBK, while captured output is compared as UTF-8.
std::string gbk(const char8_t* text) { return velt_run::toGbk(utf8(text)); }

// Adds a script archive and a pack set to the scripts on disk. Both are global pointers that a
// test fills, so TearDown deletes and nulls them before the base class cleans up, and the next
// test starts without them.
class ScriptLookup : public ScriptWorld {
protected:
    void TearDown() override
    {
        delete ScriptArchive;
        ScriptArchive = nullptr;
        delete PackSet;
        PackSet = nullptr;
        ScriptWorld::TearDown();
    }
    void openArchive(const std::vector<std::pair<const char8_t*, const char8_t*>>& entries)
    {
        ScriptArchive = new CFileCompress();
        for (const auto& [name, text] : entries) {
            std::string bytes = gbk(text);
            ScriptArchive->addEntry(gbk(name), bytes.data(), uint32_t(bytes.size()));
        }
    }
};

TEST_F(ScriptLookup, CallerFolderFirstThenRootThenAliases)
{
    writeScript("通用", u8"$结果 <-- 1\n");
    writeScript("scene/通用", u8"$结果 <-- 2\n");
    writeScript("battle/common", u8"$结果 <-- 3\n");
    writeScript("scene/battle/common", u8"$结果 <-- 4\n");
    writeScript("alias", u8"; 别名\nbattle/common 通用战斗\nbattle/ common 另一个   ; 注释\n\n");
    writeScript("scene/enter", u8"显示 ?通用(), ?battle/common(), ?通用战斗(), ?另一个()\n");
    // Called from scene/enter, 通用 is found as scene/通用 (2) before the one in the root (1), and
    // battle/common as scene/battle/common (4). Both aliases lead to battle/common in the root,
    // hence 3 twice; the blank inside "battle/ common" does not matter.
    EXPECT_EQ(run("scene/enter"), utf8(u8"2 4 3 3 结果: 数值 0\n"));
    EXPECT_EQ(run("通用战斗"), utf8(u8"结果: 数值 3\n"));
    EXPECT_EQ(scriptAliases.size(), 2u);
}

TEST_F(ScriptLookup, AliasFileProblemsAreLoggedOnceAndKeepEarlierLines)
{
    const char8_t* lines = u8"a 甲\nb\nc 丙\n";
    ExpectLogged syntax("语法错误：alias.velt的行");
    ExpectLogged missing("别名文件打开失败。");
    folder_.write("velt/alias.velt", gbk(lines));
    EXPECT_EQ(captureOutput(loadAliasFile), utf8(u8"语法错误：alias.velt的行3 列1。\n"));
    EXPECT_EQ(scriptAliases.size(), 1u);

    folder_.write("velt/alias.velt", gbk(u8"a 甲\nb 乙"));
    EXPECT_EQ(captureOutput(loadAliasFile), "");
    EXPECT_EQ(scriptAliases.size(), 1u) << "the last line without its line end is dropped";

    folder_.write("velt/alias.velt", gbk(u8"a \"甲\"\n"));
    captureOutput(loadAliasFile);
    EXPECT_TRUE(scriptAliases.empty());

    unlink("velt/alias.velt");
    // From a fresh state the next run looks for the alias file again and logs the failure; the run
    // after that stays silent.
    resetScriptState();
    writeScript("x", u8"显示 1\n");
    EXPECT_EQ(run("x"), utf8(u8"别名文件打开失败。\n1 结果: 数值 0\n"));
    EXPECT_EQ(run("x"), utf8(u8"1 结果: 数值 0\n"));
}

TEST_F(ScriptLookup, ScriptsComeFromPacksAndTheScriptArchive)
{
    ASSERT_TRUE(buildTestPak(folder_.file("stage"), folder_.file("pak/data.pak"),
                             {{gbk(u8"velt/包内.velt"), gbk(u8"$结果 <-- 7\n")},
                              {"velt/both.velt", "$结果 <-- 1\n"}}));
    folder_.write("pak/pak.txt", "pak/data.pak\n");
    PackSet = new CPakArchive("pak/pak.txt");
    openArchive({{u8"velt/档案.velt", u8"$结果 <-- ?包内() + 1\n"}, {u8"velt/both.velt", u8"$结果 <-- 2\n"}});
    writeScript("both", u8"$结果 <-- 3\n");
    clearFileExistsCache();
    EXPECT_EQ(run("档案"), utf8(u8"结果: 数值 8\n"));
    EXPECT_EQ(run("both"), utf8(u8"结果: 数值 3\n"));
    unlink("velt/both.velt");
    clearFileExistsCache();
    // Without this the cached parser would go on answering 3. With the file on disk gone, the pack
    // (1) comes before the archive (2).
    resetScriptState();
    EXPECT_EQ(run("both"), utf8(u8"结果: 数值 1\n"));
    EXPECT_EQ(run("无此脚本"), utf8(u8"exception: 4100 错误：脚本 无此脚本 不存在。\n"));
}

TEST_F(ScriptLookup, CachedParserKeepsTextLocalsAndCountsRuns)
{
    writeScript("一次", u8"$结果 <-- 1\n");
    EXPECT_EQ(run("一次"), utf8(u8"结果: 数值 1\n"));
    writeScript("一次", u8"$结果 <-- 2\n");
    EXPECT_EQ(run("一次"), utf8(u8"结果: 数值 1\n")) << "the text is read once";
    EXPECT_EQ(parserCache.at(gbk(u8"一次"))->runCount, 2);
    clearParserCache();
    EXPECT_EQ(run("一次"), utf8(u8"结果: 数值 2\n"));
}

TEST_F(ScriptLookup, AScriptThatRunsItselfIsAnErrorAndTheDepthStaysRight)
{
    writeScript("自己", u8"显示 $参数1\n如果 $参数1 < 2 那么 ?自己($参数1 + 1)\n");
    writeScript("甲", u8"?乙()\n");
    writeScript("乙", u8"?甲()\n");
    ExpectLogged refused("正在运行，不能再次运行自身。");
    EXPECT_EQ(run("自己", {"1"}),
              utf8(u8"1 语法错误(#4096)：脚本 自己.velt 行2 列39：脚本 自己 正在运行，不能再次运行自身。\n"
                   u8"exception: 4096 语法错误(#4096)：脚本 自己.velt 行2 列39。\n"));
    EXPECT_EQ(run("甲"), utf8(u8"语法错误(#4096)：脚本 乙.velt 行1 列6：脚本 甲 正在运行，不能再次运行自身。\n"
                              u8"exception: 4096 语法错误(#4096)：脚本 乙.velt 行1 列6。\n"));
    EXPECT_EQ(scriptRunDepth, 0);
    EXPECT_FALSE(parserCache.at(gbk(u8"甲"))->running);
    // 5 < 2 is false, so the script does not call itself. The run can start at all only because
    // the running flag was cleared when the earlier error ended the script.
    EXPECT_EQ(run("自己", {"5"}), utf8(u8"5 结果: 数值 0\n"));
}

TEST_F(ScriptLookup, GrammarCheckReadsEveryScriptWithoutRunningIt)
{
    // A run would stop at 结束 in the second line, and the undefined variable and the call of the
    // script to itself matter only in a run, so the check passes them all.
    writeScript("好", u8"显示 1\n结束\n结束循环\n如果 0 那么 显示 2 否则 显示 3\n对每一个 从 1 到 3 之中的 $i 显示 $i\n"
                      u8"每当 1 的时候 显示 4\n$x <-- $未定义 + $c[99]\n?好()\n");
    writeScript("sub/alias", u8"显示 1\n");
    folder_.write("velt/readme.txt", "not a script )))");
    folder_.write("velt/alias.velt", gbk(u8"a 乙\n"));
    std::string log = captureOutput([] { EXPECT_EQ(checkAllScriptSyntax(), 0); });
    EXPECT_EQ(log, "checking grammar of all velt scripts in velt/... \n");

    openArchive({{u8"velt/坏.velt", u8"显示 1\n?不存在的函数()\n"}});
    ExpectLogged unknown("函数 不存在的函数 不存在。");
    std::string failure;
    log = captureOutput([&] {
        try {
            checkAllScriptSyntax();
        } catch (ZYR_Exception& error) {
            failure = error.message();
        }
    });
    EXPECT_EQ(failure, gbk(u8"语法错误(#4101)：脚本 坏.velt 行2 列16。"));
    EXPECT_NE(log.find(utf8(u8"函数 不存在的函数 不存在。")), std::string::npos) << log;
    EXPECT_TRUE(parserCache.empty()) << "the check does not fill the cache";
}

TEST_F(ScriptLookup, BridgeConvertsArgumentsAndResults)
{
    writeScript("数", u8"$结果 <-- $参数1 / $参数2\n");
    writeScript("字", u8"~结果 <-- \"好\"\n");
    writeScript("集", u8"&结果 <-- {$参数1:$参数2}\n");
    writeScript("无", u8"显示 1\n");
    captureOutput([] {
        // The second argument says how many script arguments follow. 2.5 becomes 3 and -2.5
        // becomes -3, so halves round away from zero.
        EXPECT_EQ(callScriptInt("数", 2, 5, 2), 3);
        EXPECT_EQ(callScriptInt("数", 2, -5, 2), -3);
        // A result of another kind than the one asked for is no error: the caller gets 0, an empty
        // string or an empty collection.
        EXPECT_EQ(callScriptInt("字", 0), 0);
        EXPECT_EQ(callScriptString("字", 0), "好");
        EXPECT_EQ(callScriptString("数", 2, 1, 1), "");
        EXPECT_EQ(callScriptCollection("集", 2, 4, 9), (VELTCollection{{4, 9}}));
        EXPECT_TRUE(callScriptCollection("数", 2, 1, 1).empty());
        EXPECT_EQ(callScriptInt("无", 0), 0);
    });
    // The optional call turns a missing script into 0 and logs nothing, where callScriptInt
    // throws.
    EXPECT_EQ(captureOutput([] { EXPECT_EQ(callScriptIntOptional("scene/scene0999_enter", 1, 999), 0); }), "");
    try {
        callScriptInt("没有", 0);
        ADD_FAILURE() << "a missing script must throw";
    } catch (ZYR_Exception& error) {
        EXPECT_EQ(error.errorNumber(), 4100);
        EXPECT_EQ(std::string(error.message()), gbk(u8"错误：脚本 没有 不存在。"));
    }
}

TEST_F(ScriptLookup, RunnerProgramPrintsOutputAndResult)
{
    writeScript("加", u8"显示并换行 \"和\", $参数1 + $参数2\n$结果 <-- $参数1 + $参数2\n");
    std::string runner = std::string(MIREL_BINARY_DIR) + "/tests/runners/velt_run/velt_run";
    ProgramResult result = runProgram({runner, "velt", utf8(u8"加"), "2", "3"}, folder_.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, utf8(u8"和 5 \n结果: 数值 5\n"));
    // A missing script is reported in the output and the program still exits with 0; callers have
    // to read the text to notice it.
    result = runProgram({runner, "velt", "none"}, folder_.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, utf8(u8"exception: 4100 错误：脚本 none 不存在。\n"));
    EXPECT_NE(runProgram({runner}, folder_.path()).exitStatus, 0);
}

} // namespace
