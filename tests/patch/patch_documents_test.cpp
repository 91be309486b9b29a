/*
 * Runs the tool that turns the two hand-written XML sources under mirel, the patch history and the
 * settings, into the compressed documents the game reads. The history comes first and its newest
 * version is printed, then the settings follow. Malformed sources are found before either output
 * is written, while a missing settings source is noticed after the history is done. The tests
 * compare printed text, source files and unpacked outputs, and check that an installed history
 * already loaded does not overwrite the new file later.
 */
#include "patch/patch_documents.h"

#include "files/player_file_gate.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "patch/patch_config.h"

#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The newer patch stands second, so printing V3.40 shows that the versions are sorted. The escaped
// &amp; would expose a conversion that changed the text instead of copying its bytes.
const std::string kHistory =
    "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录补丁>\n\t<补丁>\n"
    "\t\t<基本信息 版本=\"V3.30\" 存档兼容=\"\" />\n\t</补丁>\n\t<补丁>\n"
    "\t\t<基本信息 版本=\"V3.40\" 存档兼容=\"兼容\" />\n\t\t<描述>新的 &amp; 更好</描述>\n\t</补丁>\n"
    "</绛霓录补丁>\n";
const std::string kSettings = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录配置>\n"
                              "\t<RemindIncompatible value=\"1\" />\n</绛霓录配置>\n";
const std::string kTemplate = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录补丁 />\n";

class PatchDocumentsTest : public testing::Test {
protected:
    // The sources are addressed as mirel/..., so the folder has to exist before a test writes
    // them.
    PatchDocumentsTest() { dir.makeDir("mirel"); }
    ~PatchDocumentsTest() override
    {
        // Runs while the temporary folder is still current, as a modified store writes its file
        // when deleted.
        delete InstalledPatches;
        InstalledPatches = nullptr;
        clearFileExistsCache();
    }

    // Runs the tool; `output` receives what it printed.
    bool run(std::string& output)
    {
        // The test has written or removed files since the last lookup, and remembered answers
        // about their existence would be stale.
        clearFileExistsCache();
        testing::internal::CaptureStdout();
        const bool done = buildPatchDocuments();
        output = testing::internal::GetCapturedStdout();
        return done;
    }

    // The payload of a compressed document, or nothing.
    std::optional<std::string> document(const char* path)
    {
        char* buffer = nullptr;
        // Captures what the reader prints and drops it, to keep it out of the test output.
        testing::internal::CaptureStdout();
        PlayerFileRead pass(storeKindOf(path)); // what the game wrote, read back
        const int32_t size = readCompressedDocument(path, buffer);
        testing::internal::GetCapturedStdout();
        // A negative size means that the read failed; an empty document has size 0 and still gives
        // a string. The reader allocates the buffer, so after a successful read it goes back
        // through deleteBuffer.
        if (size < 0)
            return std::nullopt;
        std::string bytes(buffer, size_t(size));
        deleteBuffer(buffer);
        return bytes;
    }

    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST_F(PatchDocumentsTest, BothSourcesBecomeScrambledDocumentsOfTheSameBytes)
{
    dir.write("mirel/gamepatch.xml", kHistory);
    dir.write("mirel/gamec.xml", kSettings);
    std::string output;
    EXPECT_TRUE(run(output));
    EXPECT_EQ(output, utf8(u8"最新的版本信息是 V3.40\ngamepatch.zml created.\ngamec.zml created.\n"));
    EXPECT_EQ(document("gamepatch.zml"), kHistory);
    EXPECT_EQ(document("gamec.zml"), kSettings);
    // Compressed and scrambled, after the 18-byte magic.
    EXPECT_EQ(dir.read("gamepatch.zml").substr(18, 2), std::string("\x01\x01", 2));
    EXPECT_EQ(dir.read("mirel/gamepatch.xml"), kHistory);
}

TEST_F(PatchDocumentsTest, AHistoryWithoutAPatchIsReportedAndNothingIsConverted)
{
    struct Case {
        const char* name;
        std::optional<std::string> source; // nothing: no file
        std::string sourceAfter;           // the source file afterwards
    };
    const std::string noPatch = "<绛霓录补丁>\n\t<其他 />\n</绛霓录补丁>\n";
    const Case cases[] = {
        // The store of a missing or empty file writes its template for the modder to fill.
        {"missing", std::nullopt, kTemplate},
        {"empty", std::string(), kTemplate},
        {"no patch element", noPatch, noPatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves a file behind, which would turn the missing source into an
        // existing one.
        std::remove("mirel/gamepatch.xml");
        if (c.source)
            dir.write("mirel/gamepatch.xml", *c.source);
        // The settings are valid here, so the absence of gamec.zml below shows that a failed
        // history stops them too.
        dir.write("mirel/gamec.xml", kSettings);
        std::string output;
        EXPECT_FALSE(run(output));
        EXPECT_EQ(output, utf8(u8"mirel/gamepatch.xml 不存在或没写对，请检查。操作取消。\n"));
        EXPECT_EQ(dir.read("mirel/gamepatch.xml"), c.sourceAfter);
        EXPECT_FALSE(dir.exists("gamepatch.zml"));
        EXPECT_FALSE(dir.exists("gamec.zml"));
    }
}

TEST_F(PatchDocumentsTest, AMalformedSourceIsReportedWithItsFaultAndNothingIsWritten)
{
    struct Case {
        const char* name;
        const char* source;  // the malformed one
        std::string history;
        std::string settings;
        std::string fault;   // the line after the cancel line
    };
    // In the depth case the root and eight nested elements make 9 levels against 8. In the size
    // case the comment is as long as the whole limit, and the markup around it passes it.
    const Case cases[] = {
        {"history not closed", "mirel/gamepatch.xml", "<绛霓录补丁>\n<补丁>", kSettings,
         "mirel/gamepatch.xml: Start-end tags mismatch, at byte"},
        {"history of another root", "mirel/gamepatch.xml", "<patches />", kSettings,
         utf8(u8"mirel/gamepatch.xml: the root element 绛霓录补丁 is missing")},
        {"settings not closed", "mirel/gamec.xml", kHistory, "<绛霓录配置><a>", "mirel/gamec.xml: "},
        {"settings of another root", "mirel/gamec.xml", kHistory, "<config />",
         utf8(u8"mirel/gamec.xml: the root element 绛霓录配置 is missing")},
        // The limits the game reads the stores with.
        {"history too deep", "mirel/gamepatch.xml", "<绛霓录补丁><a><a><a><a><a><a><a><a/></a></a></a></a></a></a></a></绛霓录补丁>",
         kSettings, "mirel/gamepatch.xml: nested deeper than 8 levels"},
        {"settings too large", "mirel/gamec.xml", kHistory,
         "<绛霓录配置><!--" + std::string(kSettingsStoreLimits.bytes, ' ') + "--></绛霓录配置>",
         "mirel/gamec.xml: more than 262144 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("mirel/gamepatch.xml", c.history);
        dir.write("mirel/gamec.xml", c.settings);
        // Earlier outputs are put in place so that a partial write would show. When the settings
        // are at fault the history must stay old as well, so both sources have to be checked
        // before the first write.
        dir.write("gamepatch.zml", "old history");
        dir.write("gamec.zml", "old settings");
        std::string output;
        EXPECT_FALSE(run(output));
        const std::string cancel = std::string(c.source) + utf8(u8" 不存在或没写对，请检查。操作取消。\n");
        // Compares just the beginning, because some faults go on with details such as a byte
        // position.
        EXPECT_TRUE(output.starts_with(cancel + c.fault)) << output;
        EXPECT_EQ(dir.read("mirel/gamepatch.xml"), c.history);
        EXPECT_EQ(dir.read("mirel/gamec.xml"), c.settings);
        EXPECT_EQ(dir.read("gamepatch.zml"), "old history");
        EXPECT_EQ(dir.read("gamec.zml"), "old settings");
    }
}

TEST_F(PatchDocumentsTest, AMissingSettingsSourceIsReportedAfterTheHistory)
{
    dir.write("mirel/gamepatch.xml", kHistory);
    std::string output;
    // The run fails, yet the history is already converted by then and is kept.
    EXPECT_FALSE(run(output));
    EXPECT_EQ(output, utf8(u8"最新的版本信息是 V3.40\ngamepatch.zml created.\ngamec.xml open error!\n"));
    EXPECT_EQ(document("gamepatch.zml"), kHistory);
    EXPECT_FALSE(dir.exists("gamec.zml"));
}

TEST_F(PatchDocumentsTest, TheLoadedHistoryIsReadAgainSoThatItsDeletionKeepsTheNewFile)
{
    // Started without "gamepatch.zml": the store holds the template and
    // would write it when deleted.
    loadInstalledPatches();
    ASSERT_NE(InstalledPatches, nullptr);
    // Makes sure that the store really has a pending write; without one the check at the end would
    // prove nothing.
    ASSERT_TRUE(InstalledPatches->isModified());
    dir.write("mirel/gamepatch.xml", kHistory);
    dir.write("mirel/gamec.xml", kSettings);
    std::string output;
    EXPECT_TRUE(run(output));

    ASSERT_NE(InstalledPatches, nullptr);
    // An unmodified store with two patches shows that the global was loaded again from the new
    // file; the old one was modified and empty.
    EXPECT_FALSE(InstalledPatches->isModified());
    ASSERT_EQ(InstalledPatches->patchList().size(), 2u);
    EXPECT_EQ(InstalledPatches->patchList()[0].version, "V3.40");
    // Releasing is the point at which a pending template would have replaced the new history.
    releaseConfigs();
    EXPECT_EQ(document("gamepatch.zml"), kHistory);
}
