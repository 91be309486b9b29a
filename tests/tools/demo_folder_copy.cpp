#include "demo_folder_copy.h"

#include "demo_builder.h"

#include "base/text_encoding.h"
#include "files/xml_config.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The folder of the run's build (MIREL_DEMO_FOLDER), or nullptr when there is none.
const char* builtDemoFolder()
{
    const char* built = getenv("MIREL_DEMO_FOLDER");
    if (!built || !*built)
        return nullptr;
    // The builder writes the pack list last.
    if (!fs::exists(fs::path(built) / "pak/pak.txt"))
        throw std::runtime_error(std::string("MIREL_DEMO_FOLDER names no built demo folder: ") + built);
    return built;
}

} // namespace

void makeDemoFolder(const std::string& path)
{
    const char* built = builtDemoFolder();
    if (!built) {
        buildDemoData(MIREL_DEMO_SOURCES, path);
        return;
    }
    // A build leaves the Chinese converters open, and the tests that read
    // the folder's texts rely on them: a copy leaves the process the same.
    if (!openChineseConverters())
        throw std::runtime_error("the simplified/traditional Chinese converters cannot be opened");
    fs::copy(built, path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void copyDemoFolder(const std::string& path)
{
    const char* built = builtDemoFolder();
    if (!built)
        buildDemoData(MIREL_DEMO_SOURCES, path);
    else
        fs::copy(built, path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TempDir* DemoFolderSuite::demo = nullptr;

void DemoFolderSuite::SetUpTestSuite()
{
    demo = new TempDir();
    copyDemoFolder(demo->path());
}

void DemoFolderSuite::TearDownTestSuite()
{
    delete demo;
    demo = nullptr;
}

void DemoFolderSuite::copyDemo(const TempDir& to, int openGL)
{
    fs::copy(demo->path(), to.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    CXMLConfig config(to.file("config.xml"), false);
    for (const char* key : {"FirstTimeRun", "AutoUpdate", "Audio"})
        config.setInt(key, 0, "");
    config.setInt("OpenGL", openGL, "");
    config.save();
}

TempDir* DemoFolderReadSuite::folder = nullptr;

void DemoFolderReadSuite::SetUpTestSuite()
{
    folder = new TempDir();
    makeDemoFolder(folder->path());
}

void DemoFolderReadSuite::TearDownTestSuite()
{
    delete folder;
    folder = nullptr;
}
