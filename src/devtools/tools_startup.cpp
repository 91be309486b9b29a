#include "devtools/tools_startup.h"

#include "base/log.h"
#include "base/message_box.h"
#include "base/text_encoding.h"
#include "base/zyr_exception.h"
#include "files/file_services.h"
#include "files/pak_archive.h"
#include "files/settings.h"
#include "patch/patch_config.h"
#include "script/script_files.h"
#include "script/script_runner.h"
#include "world/records/resource_loader.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <unistd.h>

namespace {

// Runs one start-up step; a failure is logged and ignored.
template <typename Step>
void tryStep(const char* what, Step step)
{
    try {
        step();
    } catch (ZYR_Exception& e) {
        logError("Tools start-up: %s failed: %s\n", what, e.message());
    } catch (std::exception& e) {
        logError("Tools start-up: %s failed: %s\n", what, e.what());
    }
}

} // namespace

void startToolServices()
{
    // The log stays on the console (and so do the message boxes:
    // installToolHooks).
    logToFile = false;
    // Under a file-size limit a write fails and takes its error path instead
    // of ending the process.
    signal(SIGXFSZ, SIG_IGN);

    srand(unsigned(time(nullptr)));
    // Without a pack list the files are read from the disk alone.
    delete PackSet;
    PackSet = nullptr;
    if (access("pak/pak.txt", F_OK) == 0) {
        PackSet = new CPakArchive();
        tryStep("the pack set", [] { PackSet->open("pak/pak.txt"); });
    }
    tryStep("the settings", [] { loadSettings(); });
    tryStep("the installed patches", [] { loadInstalledPatches(); });
    openChineseConverters();
    tryStep("the script archive", [] { openScriptArchive(); });
    if (fileExists("resource/lists.z"))
        tryStep("the resource files", [] { loadResourceFiles(); });
}

void stopToolServices()
{
    clearParserCache();
    closeScriptArchive();
    releaseGameData();
    if (PackSet) {
        PackSet->close();
        delete PackSet;
        PackSet = nullptr;
    }
    releaseConfigs();
    closeChineseConverters();
    fflush(nullptr);
}
