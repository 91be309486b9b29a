#include "devtools/developer_tools.h"

#include "files/compressed_file.h"
#include "script/script_files.h"
#include "script/script_runner.h"

#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

namespace {

class ScriptCheckTool : public testing::Test {
protected:
    ScriptCheckTool() : previousRoot(scriptRoot)
    {
        scriptRoot = "mirel/velt/";
        resetScriptState();
    }
    ~ScriptCheckTool() override
    {
        closeScriptArchive();
        resetScriptState();
        scriptRoot = previousRoot;
    }

    bool check(std::string& output)
    {
        testing::internal::CaptureStdout();
        const bool clean = checkAllScripts();
        output = testing::internal::GetCapturedStdout();
        return clean;
    }

    std::string previousRoot;
    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST_F(ScriptCheckTool, SaysWhetherAnyScriptHasAGrammarError)
{
    dir.write("mirel/velt/好.velt", "显示 1\n$x <-- 2\n");
    // A folder of scripts alone: no new game and no other names for scripts.
    ExpectLogged noNewGame("resource/mirel_save0.zx does not exist; the scripts are checked without the new game.");
    ExpectLogged noAliases("别名文件打开失败。");
    std::string output;
    EXPECT_TRUE(check(output));
    EXPECT_TRUE(output.ends_with(utf8(u8"没有检查出绛霓天书脚本的语法错误。\n"))) << output;

    // In the script archive: the check of the archive's scripts ends on it.
    ScriptArchive = new CFileCompress();
    const std::string bad = "显示 1\n?不存在的函数()\n";
    ScriptArchive->addEntry("mirel/velt/sub/坏.velt", bad.data(), uint32_t(bad.size()));
    ExpectLogged unknown("语法错误(#4101)：脚本 sub/坏.velt 行2 列16：函数 不存在的函数 不存在。");
    EXPECT_FALSE(check(output));
    // The error with its position, then the answer.
    EXPECT_TRUE(output.ends_with(utf8(u8"语法错误(#4101)：脚本 sub/坏.velt 行2 列16：函数 不存在的函数 不存在。\n"
                                      u8"绛霓天书脚本有错误，请注意输出的信息。\n")))
        << output;
}
