#include "devtools/developer_tools.h"

#include "base/log.h"
#include "base/message_box.h"
#include "base/zyr_exception.h"
#include "devtools/constant_rename.h"
#include "devtools/editor_files.h"
#include "devtools/record_tools.h"
#include "devtools/tool_input.h"
#include "devtools/tools_startup.h"
#include "files/file_services.h"
#include "files/pak_archive.h"
#include "files/save_format.h"
#include "files/settings.h"
#include "files/tool_archives.h"
#include "patch/patch_documents.h"
#include "script/script_runner.h"
#include "world/saves/save_game.h"

#include <exception>

namespace {

constexpr const char* kToolMenu =
    "1. 重新检查绛霓天书脚本语法。\n"
    "2. 生成vim的绛霓天书系统配置文件。\n"
    "3. 生成notepad++的绛霓天书系统配置文件。\n"
    "4. 常量改名(将绛霓天书脚本中的字符串替换)。\n"
    "5. 将新版存档提取R,S,D文件，同时解密。\n"
    "6. 将解密状态的R,S,D文件写入存档。\n"
    "7. 提取并解密初始存档和对话、事件。生成Ranger/allsin/alldef/talk/Kdef.grp|.idx\n"
    "   同时复制resource/Ranger.idx到save/Ranger.idx\n"
    "8. 加密并打包初始存档和对话、事件。生成resource/mirel_save0.zx和resource/td.zx\n"
    "   同时复制save/Ranger.idx到resource/Ranger.idx\n"
    "9. 加密并压缩所有天书脚本生成resource/velt.zts。\n"
    "a. 根据mirel/mirel_pak_list.txt生成mirel/mirel.pak\n"
    "b. 将mirel/gamepatch.xml mirel/gamec.xml加密为gamepatch.zml gamec.zml\n"
    "c. 将list目录压缩并加密为resource/lists.z\n"
    "0. 退出\n";

constexpr const char* kPrompt = "\n请选择 (输入?查看菜单):";
constexpr const char* kSlotPrompt = "请输入存档号(1-11, 11是自动档)\nPlease input save number (1-11): ";

// The new game (slot 0), loaded the way the game's start loads it, so that
// the grammar check sees the game's names.  A folder without the new game (or
// with damaged new-game data) is checked on the scripts alone; the failure is
// logged.
void loadNewGameForCheck()
{
    if (!fileExists(kNewGameArchivePath)) {
        logWarning("%s does not exist; the scripts are checked without the new game.\n", kNewGameArchivePath);
        return;
    }
    // The console has no window for the profile's messages and question.
    RemindIncompatible = 0;
    try {
        loadGame(0, 1, 1);
    } catch (ZYR_Exception& e) {
        logWarning("The new game cannot be loaded (%s); the scripts are checked without it.\n", e.message());
    }
}

// The next choice: '0'-'9', 'a'-'z' or '?', other bytes skipped; EOF at the
// end of the input.
int readChoice(ToolInput& input)
{
    for (;;) {
        const int c = input.next();
        if (c == EOF || c == '?' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
            return c;
    }
}

// Asks for a save slot; false (back to the prompt) for anything else.
bool readSlot(ToolInput& input, int& slot)
{
    writeConsole("%s", kSlotPrompt);
    return input.number(slot) && slot >= 1 && slot <= 11;
}

void runTool(int choice, ToolInput& input)
{
    int slot = 0;
    switch (choice) {
    case '1':
        checkAllScripts();
        break;
    case '2':
        writeKeywordFile();
        break;
    case '3':
        writeCompletionFile();
        break;
    case '4':
        runConstantRenaming(input);
        break;
    case '5':
        if (readSlot(input, slot))
            extractSaveRecords(slot);
        break;
    case '6':
        if (readSlot(input, slot))
            storeSaveRecords(slot);
        break;
    case '7':
        extractNewGameRecords();
        break;
    case '8':
        packNewGameRecords();
        break;
    case '9':
        buildScriptArchive();
        break;
    case 'a':
        buildModPack();
        break;
    case 'b':
        buildPatchDocuments();
        break;
    case 'c':
        buildListsArchive();
        break;
    default: // 'd' to 'z': only the prompt again
        break;
    }
}

} // namespace

void printToolMenu()
{
    writeConsole("%s", kToolMenu);
}

bool checkAllScripts()
{
    loadNewGameForCheck();
    bool failed = false;
    try {
        failed = checkAllScriptSyntax() != 0;
    } catch (ZYR_Exception&) {
        // The first error ends the check; the script machinery has logged
        // it with its position, the information the answer points to.
        failed = true;
    }
    writeConsole("%s\n", failed ? "绛霓天书脚本有错误，请注意输出的信息。" : "没有检查出绛霓天书脚本的语法错误。");
    return !failed;
}

bool buildModPack()
{
    return CPakArchive::buildPakFile("mirel/mirel_pak_list.txt", "mirel/mirel.pak");
}

int runToolMenu(FILE* stream)
{
    ToolInput input(stream);
    printToolMenu();
    for (;;) {
        writeConsole("%s", kPrompt);
        const int choice = readChoice(input);
        if (choice == EOF || choice == '0')
            return 0;
        if (choice == '?') {
            printToolMenu();
            continue;
        }
        // The tools write files that other tools then look for.
        clearFileExistsCache();
        runTool(choice, input);
    }
}

int runDeveloperTools(FILE* input)
{
    writeLog("MIREL tools. Build version %s\n", kToolsBuild);
    startToolServices();
    int status = 0;
    try {
        status = runToolMenu(input);
    } catch (ZYR_Exception& e) {
        showMessageBox(e.fullMessage(), "Error");
        status = 1;
    } catch (std::exception& e) {
        ZYR_Exception wrapped(ERR_INTERNAL, "%s", e.what());
        showMessageBox(wrapped.fullMessage(), "Error");
        status = 1;
    }
    stopToolServices();
    return status;
}
