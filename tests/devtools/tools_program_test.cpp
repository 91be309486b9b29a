// `mirel --tools` as a developer runs it: a child process in a folder, its
// choices fed through standard input.
#include "files/player_file_gate.h"
#include "files/compressed_file.h"
#include "files/pak_archive.h"
#include "files/record_files.h"

#include "support/file_size_limit.h"
#include "support/log_guard.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Compared byte for byte with the program's output, so a change to the menu has to be made here
// too. fromMenu() also uses it to find where the start-up logs end.
const std::string kMenu = utf8(u8"1. 重新检查绛霓天书脚本语法。\n"
                               u8"2. 生成vim的绛霓天书系统配置文件。\n"
                               u8"3. 生成notepad++的绛霓天书系统配置文件。\n"
                               u8"4. 常量改名(将绛霓天书脚本中的字符串替换)。\n"
                               u8"5. 将新版存档提取R,S,D文件，同时解密。\n"
                               u8"6. 将解密状态的R,S,D文件写入存档。\n"
                               u8"7. 提取并解密初始存档和对话、事件。生成Ranger/allsin/alldef/talk/Kdef.grp|.idx\n"
                               u8"   同时复制resource/Ranger.idx到save/Ranger.idx\n"
                               u8"8. 加密并打包初始存档和对话、事件。生成resource/mirel_save0.zx和resource/td.zx\n"
                               u8"   同时复制save/Ranger.idx到resource/Ranger.idx\n"
                               u8"9. 加密并压缩所有天书脚本生成resource/velt.zts。\n"
                               u8"a. 根据mirel/mirel_pak_list.txt生成mirel/mirel.pak\n"
                               u8"b. 将mirel/gamepatch.xml mirel/gamec.xml加密为gamepatch.zml gamec.zml\n"
                               u8"c. 将list目录压缩并加密为resource/lists.z\n"
                               u8"0. 退出\n");
// Starts with a line end, so expected outputs can be put together from these pieces without adding
// separators.
const std::string kPrompt = utf8(u8"\n请选择 (输入?查看菜单):");
const std::string kSlotPrompt = utf8(u8"请输入存档号(1-11, 11是自动档)\nPlease input save number (1-11): ");

// MIREL_BINARY in the environment overrides the path from the build. A variable that is set but
// empty counts as not set.
std::string mirelBinary()
{
    const char* binary = getenv("MIREL_BINARY");
    return binary && *binary ? binary : std::string(MIREL_BINARY_DIR) + "/src/mirel";
}

// The whole input is handed over at once. A test may let it run out instead of ending with 0,
// because the end of the input also ends the tools.
ProgramResult runTools(const std::string& folder, const std::string& input)
{
    return runProgramWithInput({mirelBinary(), "--tools"}, folder, input);
}

// What the tools printed from their menu on (the start-up logs come before it).
std::string fromMenu(const ProgramResult& run)
{
    // Gives an empty text when the menu was not printed, so a comparison with the expected output
    // fails instead of matching part of the logs.
    const size_t menu = run.output.find(kMenu);
    return menu == std::string::npos ? std::string() : run.output.substr(menu);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The payload of a compressed document on disk.
std::string documentPayload(const std::string& path)
{
    char* buffer = nullptr;
    PlayerFileRead pass(storeKindOf(path)); // what the tool wrote, read back
    // A negative size means the document could not be read. The text returned then differs from
    // every payload the tests expect, so the comparison fails and shows why.
    const int32_t size = readCompressedDocument(path.c_str(), buffer);
    std::string bytes = size < 0 ? std::string("(unreadable)") : std::string(buffer, size_t(size));
    // The string above holds its own copy, so the buffer can be released before returning.
    deleteBuffer(buffer);
    return bytes;
}

} // namespace

TEST(ToolsProgram, TheMenuAnswersQuestionMarksLettersAndSkipsOtherCharacters)
{
    TempDir dir;
    // After the first prompt '?' brings the menu and a prompt, 'd' one prompt and the final 'z'
    // another. The capital 'Z', '!', the space and the line end are passed over without a prompt,
    // which makes four prompts in all.
    const ProgramResult run = runTools(dir.path(), "?dZ! z\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(run.output.starts_with("MIREL tools. Build version Build20121125\n")) << run.output;
    // '?' prints the menu again; 'd' and 'z' only the prompt; the end of the
    // input ends the tools.
    EXPECT_EQ(fromMenu(run), kMenu + kPrompt + kMenu + kPrompt + kPrompt + kPrompt) << run.output;
}

TEST(ToolsProgram, ZeroEndsTheToolsAndTheRestOfTheInputIsNotRead)
{
    TempDir dir;
    // Gives tool c something to pack, so a missing resource/lists.z shows that the 'c' after the 0
    // was not carried out.
    dir.write("list/a.bin", "a");
    const ProgramResult run = runTools(dir.path(), "0c");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(fromMenu(run), kMenu + kPrompt);
    EXPECT_FALSE(dir.exists("resource/lists.z"));
}

TEST(ToolsProgram, AFreshFolderGetsBothArchivesWithoutAnyDataFolderSearch)
{
    TempDir dir;
    // A data folder above whose pack list names a pack that does not exist:
    // the tools never look there.
    dir.write("pak/pak.txt", "pak/missing.pak\n");
    // The tools run one level below the folder with the pack list, so a search going upwards would
    // find it and mention missing.pak.
    const std::string work = dir.file("work");
    dir.write("work/list/leave.bin", std::string("\x05\x00\x00\x00", 4));
    dir.write("work/list/suit.bin", "suits");
    dir.write("work/mirel/velt/游戏开始后的处理.velt", "$结果 <-- 0\n");
    dir.write("work/mirel/velt/scene/scene0070.velt", "$结果 <-- 70\n");

    // Choices are single characters and need no separator, so this runs tool 9, then tool c, then
    // leaves.
    const ProgramResult run = runTools(work, "9c0");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "resource/velt.zts created.\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "resource/lists.z created.\n")) << run.output;
    EXPECT_FALSE(contains(run.output, "missing.pak")) << run.output;
    // Output belongs in the folder the tools were started in, not in the one above.
    EXPECT_FALSE(dir.exists("resource"));

    ScopedChdir inWork(work);
    CFileCompress scripts;
    ASSERT_GE(scripts.loadArchive("resource/velt.zts"), 0);
    ASSERT_EQ(scripts.count(), 2);
    // The scene script comes first although it was written last: 's' is a smaller byte than the
    // first one of the Chinese name.
    EXPECT_EQ(scripts.entryName(0), "mirel/velt/scene/scene0070.velt");
    EXPECT_EQ(std::string(scripts.entryData(0)), "$结果 <-- 70\n");
    EXPECT_EQ(scripts.entryName(1), "mirel/velt/游戏开始后的处理.velt");

    CFileCompress lists;
    ASSERT_GE(lists.loadArchive("resource/lists.z"), 0);
    // The four bytes 05 00 00 00 fill both numbers, giving 5 and 0 in little-endian order.
    int16_t companions[2] = {};
    EXPECT_EQ(readArchiveEntryToBuffer("list/leave.bin", companions, sizeof companions, lists), 4u);
    EXPECT_EQ(companions[0], 5);
    // Exactly as long as the entry, with no room for a terminator, so the length is passed when
    // the string is made.
    char suits[5];
    EXPECT_EQ(readArchiveEntryToBuffer("list/suit.bin", suits, sizeof suits, lists), 5u);
    EXPECT_EQ(std::string(suits, 5), "suits");
}

TEST(ToolsProgram, TheConstantRenamingTakesUtf8NamesAndAConfirmation)
{
    struct Case {
        const char* name;
        std::string input;
        std::string script;  // afterwards
        std::string message; // in the output
    };
    // The second constant begins with the old name. It must stay unchanged, because whole names
    // are replaced and not parts of them.
    const std::string script = "$x <-- @甲乙 + @甲乙丁\n";
    const std::string renamed = "$x <-- @丙 + @甲乙丁\n";
    // One byte more than a name may have; the test after the loop uses 99 bytes as the longest
    // accepted one.
    const std::string longName(100, 'x');
    // A cancelled renaming goes back to the menu prompt, where the rest of the input is read as
    // choices until the 0 ends the tools. In the last case the input stops before the new name, so
    // the question for it is printed and the script stays as it was.
    const Case cases[] = {
        {"confirmed", utf8(u8"4\n甲乙\n丙\ny\n0\n"), renamed, "In total renamed 1 place(s) in 1 file(s).\n\n"},
        {"confirmed with Y on the same line", utf8(u8"4 甲乙 丙 Y 0"), renamed, "In total renamed 1 place(s)"},
        {"not confirmed", utf8(u8"4\n甲乙\n丙\nn\n0\n"), script,
         utf8(u8"如果确认替换请输入Y。 Please input Y if confirm renaming...") + kPrompt},
        {"a name over 99 bytes", "4\n" + longName + utf8(u8"\n丙\ny\n0\n"), script,
         utf8(u8"常量名超过99字节，操作取消。")},
        {"a name that is not UTF-8", "4\n\xFF\xFE\ny\n0\n", script, utf8(u8"操作取消。")},
        {"the input ends", utf8(u8"4\n甲乙\n"), script, "Please input the new const name  (excluding @): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for the case, so a script renamed by one case cannot influence the next.
        TempDir dir;
        dir.write("mirel/velt/a.velt", script);
        const ProgramResult run = runTools(dir.path(), c.input);
        // Cancelling is not an error: the exit status is 0 in every case, even where the input
        // ends in the middle.
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        EXPECT_EQ(dir.read("mirel/velt/a.velt"), c.script);
    }
    // 99 bytes are taken: the second name is asked for.
    TempDir dir;
    const ProgramResult run = runTools(dir.path(), "4\n" + std::string(99, 'x') + "\n");
    EXPECT_TRUE(contains(run.output, "Please input the new const name  (excluding @): ")) << run.output;
}

TEST(ToolsProgram, ASlotOutsideOneToElevenOrNotANumberReturnsToThePrompt)
{
    TempDir dir;
    // Four tries: 'x' is no number, 0 and 12 lie outside the range, and 3 is valid but has no
    // archive. The first three return to the prompt without a message; the last one prints that
    // the save file is missing.
    const ProgramResult run = runTools(dir.path(), "5x\n5 0\n6 12\n5 3\n0\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(fromMenu(run), kMenu + kPrompt + kSlotPrompt + kPrompt + kSlotPrompt + kPrompt + kSlotPrompt +
                                 kPrompt + kSlotPrompt +
                                 utf8(u8"新版存档文件不存在。Save file doesn't exists.\n") + kPrompt);
}

TEST(ToolsProgram, AFileErrorEndsTheToolsWithItsMessageAndAFailureStatus)
{
    TempDir dir;
    {
        // Needed for the relative archive path below. The child gets its folder as an argument, so
        // the change can end with this block.
        ScopedChdir inDir(dir.path());
        dir.makeDir("save");
        CFileCompress archive;
        archive.addEntry("save/R3.grp", "r", 1);
        ASSERT_GE(archive.saveArchive("save/mirel_save3.zx", true, true), 0);
    }
    const std::string before = dir.read("save/mirel_save3.zx");
    // Tool 6 without the loose files, then a choice that must not run.
    const ProgramResult run = runTools(dir.path(), "6 3\nc\n0\n");
    // An exception ends the process with 1, while a tool that merely refuses its work leaves the
    // status at 0, as in the tests above.
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "File save/R3.grp open error!")) << run.output;
    // With the message as the very last output, neither another prompt nor anything from choice c
    // can have followed.
    EXPECT_TRUE(run.output.ends_with("File save/R3.grp open error!\n")) << run.output;
    EXPECT_EQ(dir.read("save/mirel_save3.zx"), before);
}

TEST(ToolsProgram, TheConvertedHistoryIsWhatRemainsAfterTheToolsEnd)
{
    const std::string history = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录补丁>\n\t<补丁>\n"
                                "\t\t<基本信息 版本=\"V3.30\" />\n\t</补丁>\n</绛霓录补丁>\n";
    // These settings are the same and well formed in every case, so what happens to them depends
    // on the history alone.
    const std::string settings = "<绛霓录配置>\n\t<RemindIncompatible value=\"1\" />\n</绛霓录配置>\n";
    struct Case {
        const char* name;
        std::optional<std::string> source; // nothing: no "mirel/gamepatch.xml"
        bool converted;
    };
    const Case cases[] = {
        {"valid", history, true},
        {"missing", std::nullopt, false},
        {"empty", std::string(), false},
        {"malformed", std::string("<绛霓录补丁><补丁>"), false},
    };
    // The history installed before: an older one.
    const std::string older = "<绛霓录补丁>\n\t<补丁>\n\t\t<基本信息 版本=\"V3.20\" />\n\t</补丁>\n</绛霓录补丁>\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.makeDir("mirel");
        if (c.source)
            dir.write("mirel/gamepatch.xml", *c.source);
        dir.write("mirel/gamec.xml", settings);
        // Installs the older history directly, without the tool, so the failing cases have a
        // document that must survive.
        ASSERT_GE(writeCompressedDocument(older.data(), int32_t(older.size()), dir.file("gamepatch.zml").c_str(),
                                          true, true),
                  0);
        const std::string before = dir.read("gamepatch.zml");
        const ProgramResult run = runTools(dir.path(), "b0");
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        if (c.converted) {
            // The version in the message comes from the converted history: 3.30 from the source,
            // not 3.20 from the installed document.
            EXPECT_TRUE(contains(run.output, utf8(u8"最新的版本信息是 V3.30\ngamepatch.zml created.\n"
                                                  u8"gamec.zml created.\n")))
                << run.output;
            // The payload has to equal the XML source byte for byte, declaration and white space
            // included.
            EXPECT_EQ(documentPayload(dir.file("gamepatch.zml")), history);
            EXPECT_EQ(documentPayload(dir.file("gamec.zml")), settings);
        } else {
            EXPECT_TRUE(contains(run.output, utf8(u8"mirel/gamepatch.xml 不存在或没写对，请检查。操作取消。\n")))
                << run.output;
            // Compares the raw file and not its payload, so writing the same history again in
            // another form would count as a change.
            EXPECT_EQ(dir.read("gamepatch.zml"), before);
            // A bad history cancels the whole choice, including the settings file that could have
            // been converted.
            EXPECT_FALSE(dir.exists("gamec.zml"));
        }
    }
}

TEST(ToolsProgram, ThePackOfAListIsTheSameBytesOnEveryRun)
{
    TempDir dir;
    // Names one folder and one single file, so both kinds of list lines are covered. The nested
    // sub/m.txt shows that folders are followed downwards.
    dir.write("mirel/mirel_pak_list.txt", "mirel/text\nresource/icon.png\n");
    // Created out of alphabetical order. The order in which a file system lists a folder is
    // unspecified, so the pack must not depend on it.
    for (const char* name : {"mirel/text/z.txt", "mirel/text/a.txt", "mirel/text/sub/m.txt", "resource/icon.png"})
        dir.write(name, std::string(name) + " bytes");
    const ProgramResult first = runTools(dir.path(), "a0");
    EXPECT_EQ(first.exitStatus, 0) << first.output;
    EXPECT_TRUE(contains(first.output, "mirel/mirel.pak generated.\n")) << first.output;
    const std::string pack = dir.read("mirel/mirel.pak");
    ASSERT_FALSE(pack.empty());
    const ProgramResult second = runTools(dir.path(), "a0");
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    // Identical bytes also rule out anything that changes between runs, such as a time stamp.
    EXPECT_EQ(dir.read("mirel/mirel.pak"), pack);

    // Written after both runs, for the reader below: CPakArchive finds the pack through this list.
    dir.write("pak/pak.txt", "mirel/mirel.pak\n");
    ScopedChdir inDir(dir.path());
    CPakArchive packs("pak/pak.txt");
    const char* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(packs.readFile("mirel/text/sub/m.txt", data, size), 0);
    // The data is taken with its size, not as text that ends at a zero byte.
    EXPECT_EQ(std::string(data, size), "mirel/text/sub/m.txt bytes");
}

TEST(ToolsProgram, APackOfItsOwnFolderLeavesItsOldOutputOut)
{
    TempDir dir;
    // The listed folder is also the one that receives mirel.pak, so from the second run on the
    // output lies among its own input.
    dir.write("mirel/mirel_pak_list.txt", "mirel\n");
    dir.write("mirel/text/a.txt", "a bytes");
    const ProgramResult first = runTools(dir.path(), "a0");
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    const std::string pack = dir.read("mirel/mirel.pak");
    ASSERT_FALSE(pack.empty());
    // The second run finds the first one's pack in the listed folder.
    const ProgramResult second = runTools(dir.path(), "a0");
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    // Had the first pack been taken in, the second one would contain it and differ.
    EXPECT_EQ(dir.read("mirel/mirel.pak"), pack);

    dir.write("pak/pak.txt", "mirel/mirel.pak\n");
    ScopedChdir inDir(dir.path());
    CPakArchive packs("pak/pak.txt");
    const char* data = nullptr;
    uint32_t size = 0;
    // The ordinary file is still found, so the failed lookup below comes from the pack being left
    // out and not from an unusable archive.
    EXPECT_EQ(packs.readFile("mirel/text/a.txt", data, size), 0);
    ExpectLogged notPacked("Error: Cannot find mirel/mirel.pak in PAK file.");
    EXPECT_NE(packs.readFile("mirel/mirel.pak", data, size), 0);
}

TEST(ToolsProgram, AFullDiskLeavesTheOldArchiveAndNoTemporaryFile)
{
    TempDir dir;
    dir.write("mirel/velt/a.velt", std::string(1000, 'a'));
    dir.write("resource/velt.zts", "old archive");
    // Declared outside the block, because the result is examined after the limit has been lifted.
    ProgramResult run;
    {
        ScopedFileSizeLimit full;
        run = runTools(dir.path(), "9\n0\n");
    }
    // A failed write does not end the tools: the 0 that follows is still read and the status stays
    // 0.
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(contains(run.output, "resource/velt.zts created.")) << run.output;
    EXPECT_EQ(dir.read("resource/velt.zts"), "old archive");
    // The one entry is the old archive, so no half-written file remains beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("resource")), fs::directory_iterator()), 1);
}
