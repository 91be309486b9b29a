/*
 * Exercises the start-up load of the installed patch history and the opening of a fetched patch
 * description, inside a temporary working folder. The load publishes its result through globals, a
 * store pointer and three compatible version strings, which the tests read back. A history that
 * cannot be parsed must stop the load with an exception, whereas a fetched description in that
 * state opens as an empty store. In both cases the bytes on disk must stay as they were.
 */
#include "patch/patch_config.h"

#include "base/zyr_exception.h"
#include "files/settings.h"

#include "support/log_guard.h"
#include "support/settings_documents.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The start-up step after the settings, in a fresh folder; the stores it makes go
// when the test ends.
class InstalledPatchesTest : public testing::Test {
protected:
    ~InstalledPatchesTest() override
    {
        // This body runs before the members are destroyed, so the store goes while the folder its
        // relative file name refers to is still current. Nulling the pointer keeps the next test
        // from seeing a dangling one.
        delete InstalledPatches;
        InstalledPatches = nullptr;
    }

    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST_F(InstalledPatchesTest, WithoutAHistoryTheRunningVersionIsCompatibleOnlyWithItself)
{
    loadInstalledPatches();
    ASSERT_NE(InstalledPatches, nullptr);
    EXPECT_EQ(SaveCompatibleVersion, "V3.30");
    EXPECT_EQ(ReplayCompatibleVersion, "V3.30");
}

TEST_F(InstalledPatchesTest, InstalledPatchHistoryGivesTheCompatibleVersions)
{
    {
        // The inner scope matters: deleting the store is what writes the two patches to the file,
        // and the load below reads that file.
        CPatchConfig history(kInstalledPatchFile, true, true);
        PatchInfo current;
        current.version = "V3.30";
        current.saveCompatible = "兼容";
        current.cycleCompatible = "V3.00";
        PatchInfo older;
        older.version = "V3.20";
        history.addPatch(current);
        history.addPatch(older);
    }
    loadInstalledPatches();
    // Save: V3.30 is marked 兼容, so the walk goes on to V3.20, whose empty attribute ends it.
    // Cycle: V3.30 names V3.00 outright. Replay: the attribute is empty, so the version itself
    // stays.
    EXPECT_EQ(SaveCompatibleVersion, "V3.20");
    EXPECT_EQ(CycleCompatibleVersion, "V3.00");
    EXPECT_EQ(ReplayCompatibleVersion, "V3.30");
    ASSERT_NE(InstalledPatches, nullptr);
    EXPECT_EQ(InstalledPatches->patchList().size(), 2u);
}

TEST_F(InstalledPatchesTest, DamagedHistoryThrowsAndIsKept)
{
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"not well-formed", "<绛霓录补丁><补丁>", "版本信息文件不正确"},
        {"wrong root", "<其他/>", "XML文件操作异常。未找到根节点。"},
    };
    ExpectLogged noRoot("XML文件操作异常。未找到根节点。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDocument(kInstalledPatchFile, c.text);
        const std::string history = dir.read(kInstalledPatchFile);
        try {
            loadInstalledPatches();
            ADD_FAILURE() << "the start must stop";
        } catch (ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), ERR_NOT_PAK);
            EXPECT_STREQ(e.message(), c.message);
        }
        // The throw must leave the global null, so that no half-read store is picked up
        // afterwards.
        EXPECT_EQ(InstalledPatches, nullptr);
        EXPECT_EQ(dir.read(kInstalledPatchFile), history);
    }
}

TEST_F(InstalledPatchesTest, DamagedFetchedDescriptionReadsAsEmptyAndIsKept)
{
    dir.write(kUpdatePatchFile, "\xFF\xFE not a container");
    writeDocument("other.zml", "<?xml version=\"1.0\"?>\n<补丁>");
    ExpectLogged notAContainer("文件 updatepatch.zml 不是可识别的压缩文档。");
    ExpectLogged readAsEmpty("Patch description updatepatch.zml is damaged (not well-formed XML); it is read as empty.");
    const std::string truncatedXml = dir.read("other.zml");
    // The two inputs fail at different stages: the first is no container, the second is a
    // container whose XML is left open.
    for (const std::string& bytes : {std::string("\xFF\xFE not a container"), truncatedXml}) {
        dir.write(kUpdatePatchFile, bytes);
        CPatchConfig* fetched = openUpdatePatches();
        EXPECT_TRUE(fetched->firstPatch().isEmpty());
        // Deleted before the file is read back, because deletion is when a store may write.
        delete fetched;
        EXPECT_EQ(dir.read(kUpdatePatchFile), bytes);
    }
}
