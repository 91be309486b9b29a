/*
 * Checks the patch store from several sides: ordering, cursor, editing, compatibility walks, and
 * what happens to its file when reading or writing goes wrong. A store reads its file in the
 * constructor, keeps the patches newest first, and writes pending changes in save or at deletion,
 * so many tests close a store in an inner scope before looking at the file. The source argument
 * decides how damage is treated: an installed history is refused or set aside, a fetched
 * description reads as empty and stays untouched. The compatibility results land in global
 * strings, and the walks share the store's cursor.
 */
#include "patch/patch_config.h"
#include "base/zyr_exception.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/pak_archive.h"
#include "files/settings.h"

#include "support/log_guard.h"
#include "support/pak_builder.h"
#include "support/settings_documents.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Leaves the compatibility attributes empty unless given, and an empty attribute counts as
// incompatible, so patch("V3.10") ends a walk that reaches it.
PatchInfo patch(const std::string& version, const std::string& save = "", const std::string& cycle = "",
                const std::string& replay = "")
{
    PatchInfo info;
    info.version = version;
    info.saveCompatible = save;
    info.cycleCompatible = cycle;
    info.replayCompatible = replay;
    return info;
}

// Returns the versions in the store's own order, so comparing the result checks sorting and
// content at once.
std::vector<std::string> versionsOf(const CPatchConfig& store)
{
    std::vector<std::string> versions;
    for (const PatchInfo& info : store.patchList())
        versions.push_back(info.version);
    return versions;
}

// Patch descriptions written by hand, as the console tools' sources are.
std::string description(const std::string& patches)
{
    // Declares the root element that the store looks for; a document with another root is treated
    // as damaged.
    return "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录补丁>\n" + patches + "</绛霓录补丁>\n";
}

std::string patchElement(const std::string& version, const std::string& text = "")
{
    return "<补丁><基本信息 版本=\"" + version + "\"/>" + text + "</补丁>\n";
}

// Elements nested `levels` deep.
std::string nested(int levels)
{
    // Opening and closing tags are gathered separately and joined, so nested(2) gives
    // <a><a></a></a>, which is well formed at whatever depth is asked for.
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return open + close;
}

class PatchConfigTest : public testing::Test {
protected:
    // A plain store over "patch.xml" holding the given patches, written with
    // the store's own editing operations and read back from the file.
    std::unique_ptr<CPatchConfig> storeWith(const std::vector<PatchInfo>& patches)
    {
        {
            // The writer must be gone before the file is opened again, since its deletion does the
            // writing. The store returned is therefore unmodified and has its cursor at -1.
            CPatchConfig writer("patch.xml", false, false);
            for (const PatchInfo& info : patches)
                writer.addPatch(info);
        }
        return std::make_unique<CPatchConfig>("patch.xml", false, false);
    }

    TempDir dir;
    // Declared after the folder because it needs its path, and so destroyed before it.
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST(PatchOrder, VersionsCompareAsByteStrings)
{
    struct Case {
        const char* newer;
        const char* older;
    };
    // The first differing byte decides, not the number: '3' beats '2' in V3.3 against V3.29, '9'
    // beats '1' in V9.00 against V10.00, and 'v' is a higher byte than 'V'. Where one string is a
    // prefix of the other, the longer is newer, as V3.30 is against V3.3.
    const Case cases[] = {
        {"V3.30", "V3.3"}, {"V3.3", "V3.29"}, {"V9.00", "V10.00"}, {"V3.30", ""}, {"v1.00", "V9.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.newer) + " > " + c.older);
        EXPECT_TRUE(isNewerPatch(patch(c.newer), patch(c.older)));
        EXPECT_FALSE(isNewerPatch(patch(c.older), patch(c.newer)));
    }
    // Equal versions must compare false both ways, as a strict ordering used for sorting requires.
    EXPECT_FALSE(isNewerPatch(patch("V3.30"), patch("V3.30")));
}

TEST_F(PatchConfigTest, AddedPatchesRoundTripNewestFirst)
{
    PatchInfo full;
    // Pointers to members let one loop fill the fields, and the position in this list becomes part
    // of the value: downloadAddress is number 10 and platforms number 14, which the file checks
    // below rely on.
    const std::vector<std::string PatchInfo::*> fields = {
        &PatchInfo::version,         &PatchInfo::releaseDate,  &PatchInfo::requiredVersion,
        &PatchInfo::releasePage,     &PatchInfo::saveCompatible, &PatchInfo::cycleCompatible,
        &PatchInfo::replayCompatible, &PatchInfo::buildInfo,   &PatchInfo::patchType,
        &PatchInfo::importance,      &PatchInfo::downloadAddress, &PatchInfo::action,
        &PatchInfo::description,     &PatchInfo::notes,        &PatchInfo::platforms,
    };
    // The numbered value differs from field to field, so two swapped fields would show, and the
    // trailing characters force escaping in the XML.
    for (size_t i = 0; i < fields.size(); ++i)
        full.*fields[i] = "字段" + std::to_string(i) + " <&\">";
    // Replaces the generated version with a real one so that the patch has a known place in the
    // order, between V3.3 and V10.00.
    full.version = "V3.29";

    // Added out of order on purpose; the expected list follows byte order, which puts V10.00 last.
    auto store = storeWith({patch("V3.3"), full, patch("V10.00"), patch("V3.30"), patch("V9.00")});
    EXPECT_EQ(versionsOf(*store), (std::vector<std::string>{"V9.00", "V3.30", "V3.3", "V3.29", "V10.00"}));
    EXPECT_EQ(store->findPatch("V3.29"), full);
    EXPECT_FALSE(store->isModified());

    // The written patch carries the rules comment and the attributes in order.
    std::string file = dir.read("patch.xml");
    size_t commentStart = file.find("<!--");
    size_t commentEnd = file.find("-->");
    ASSERT_NE(commentStart, std::string::npos);
    // The 4 is the length of the opening marker, so this is the byte count of the text between the
    // two comment markers.
    EXPECT_EQ(commentEnd - commentStart - 4, 248u);
    EXPECT_NE(file.find("<基本信息 版本=\"V3.29\" 发布日期="), std::string::npos);
    // In an attribute the characters <, & and the quote are escaped while > is written as it is.
    EXPECT_NE(file.find("下载地址=\"字段10 &lt;&amp;&quot;>\" 支持平台=\"字段14"), std::string::npos);
    EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录补丁>\n", 0), 0u);
}

TEST_F(PatchConfigTest, CursorReadsNewestFirstAndStopsAtTheEnd)
{
    auto store = storeWith({patch("V1.00"), patch("V2.00"), patch("V3.00")});
    // A fresh store stands before its first patch, which is what lets a loop using just nextPatch
    // start with the newest one.
    EXPECT_EQ(store->cursorIndex(), -1);
    EXPECT_EQ(store->nextPatch().version, "V3.00"); // from -1: the first
    EXPECT_EQ(store->cursorIndex(), 0);
    EXPECT_EQ(store->nextPatch().version, "V2.00");
    EXPECT_EQ(store->nextPatch().version, "V1.00");
    EXPECT_TRUE(store->nextPatch().isEmpty()); // past the last: empty, cursor stays
    EXPECT_EQ(store->cursorIndex(), 2);

    // A successful search moves the cursor to its hit, here index 1, so a following nextPatch goes
    // on from there. A failed search returns an empty patch and leaves the cursor alone.
    EXPECT_EQ(store->findPatch("V2.00").version, "V2.00");
    EXPECT_EQ(store->cursorIndex(), 1);
    EXPECT_TRUE(store->findPatch("V2.0").isEmpty()); // not found: cursor unchanged
    EXPECT_EQ(store->cursorIndex(), 1);
    EXPECT_EQ(store->firstPatch().version, "V3.00");
    EXPECT_EQ(store->cursorIndex(), 0);

    // On an empty store firstPatch still puts the cursor at 0, although there is no patch at that
    // index, and nextPatch then leaves it there.
    CPatchConfig empty("none.xml", false, false);
    EXPECT_TRUE(empty.firstPatch().isEmpty());
    EXPECT_EQ(empty.cursorIndex(), 0);
    EXPECT_TRUE(empty.nextPatch().isEmpty());
    EXPECT_EQ(empty.cursorIndex(), 0);
}

TEST_F(PatchConfigTest, ReadsTextsAndKeepsDuplicateVersions)
{
    dir.write("patch.xml",
              description(patchElement("V2.00", "<描述>  ##word#\r\n</描述><注意事项><![CDATA[ a#b ]]></注意事项>") +
                          "<其他/>\n" + patchElement("V2.00", "<描述>second</描述>") +
                          "<补丁><扩展信息 支持平台=\"linux\"/></补丁>\n"));
    CPatchConfig store("patch.xml", false, false);
    ASSERT_EQ(store.patchList().size(), 3u);
    // Of two patches with the same version the search finds the one that comes first in the
    // document, so the sort has to keep equal versions in document order.
    PatchInfo first = store.findPatch("V2.00");
    // Spaces, # signs and line ends are stripped from both ends of a text, while the # inside
    // "a#b" stays. CDATA is read like ordinary text.
    EXPECT_EQ(first.description, "word");
    EXPECT_EQ(first.notes, "a#b");
    EXPECT_EQ(store.cursorIndex(), 0);
    // Moves from index 0 to the duplicate at index 1. The unknown element between the two patches
    // takes no place in the list.
    EXPECT_EQ(store.nextPatch().description, "second");
    // A patch without a version sorts last and reads its other fields.
    EXPECT_EQ(store.nextPatch().platforms, "linux");
    EXPECT_FALSE(store.isModified());
}

TEST_F(PatchConfigTest, EditingReplacesRemovesAndMarksOnlyRealChanges)
{
    auto store = storeWith({patch("V1.00"), patch("V2.00"), patch("V3.00")});
    // Removing a version that is not there must not mark the store, or its deletion would rewrite
    // the file for nothing.
    store->removePatch("V9.99");
    EXPECT_FALSE(store->isModified());
    store->addPatch(PatchInfo()); // no version: nothing
    EXPECT_FALSE(store->isModified());

    PatchInfo replaced = patch("V2.00", "兼容");
    // Adding a version already present replaces that patch: the list keeps three entries and V2.00
    // stays in its sorted place.
    store->addPatch(replaced);
    EXPECT_TRUE(store->isModified());
    EXPECT_EQ(versionsOf(*store), (std::vector<std::string>{"V3.00", "V2.00", "V1.00"}));
    EXPECT_EQ(store->findPatch("V2.00").saveCompatible, "兼容");

    // The bound is inclusive: V2.00 goes together with the older V1.00.
    store->removePatchesUpTo("V2.00");
    EXPECT_EQ(versionsOf(*store), (std::vector<std::string>{"V3.00"}));
    // Deletes the store so that the edits reach the file which is opened next.
    store.reset();

    // The replaced patch went last in the document, then was removed.
    CPatchConfig again("patch.xml", false, false);
    EXPECT_EQ(versionsOf(again), (std::vector<std::string>{"V3.00"}));
    std::string file = dir.read("patch.xml");
    // Looks at the raw text because the removal must reach the XML document as well as the list in
    // memory.
    EXPECT_EQ(file.find("V2.00"), std::string::npos);
}

TEST_F(PatchConfigTest, CompatibilityWalk)
{
    struct Case {
        const char* name;
        std::vector<PatchInfo> history;
        const char* version;
        const char* save;
        const char* cycle;
        const char* replay;
    };
    // A walk starts at the given version and moves to the next older patch as long as the
    // attribute is exactly 兼容. An attribute starting with a capital V is taken as the answer;
    // anything else makes the current patch the answer. In the first case save runs V3.30, V3.20,
    // V3.10 and stops there, replay stops at V3.20, and cycle stays at V3.30.
    const Case cases[] = {
        {"chain to the first incompatible patch",
         {patch("V3.30", "兼容", "", "兼容"), patch("V3.20", "兼容", "兼容", ""), patch("V3.10", "", "兼容", "")},
         "V3.30", "V3.10", "V3.30", "V3.20"},
        {"a version on the chain ends it",
         {patch("V3.30", "兼容"), patch("V3.20", "V3.05"), patch("V3.10")}, "V3.30", "V3.05", "V3.30", "V3.30"},
        {"无 and a lower-case v count as incompatible",
         {patch("V3.30", "兼容", "兼容"), patch("V3.20", "无", "v3.00"), patch("V3.10")}, "V3.30", "V3.20", "V3.20",
         "V3.30"},
        {"the version's own attribute",
         {patch("V3.30", "V2.90", "V2.90", "V2.90"), patch("V3.20")}, "V3.30", "V2.90", "V2.90", "V2.90"},
        {"compatible down to the oldest",
         {patch("V3.30", "兼容"), patch("V3.20", "兼容"), patch("V3.10", "兼容")}, "V3.30", "V3.10", "V3.30",
         "V3.30"},
        {"walk starts at the given version",
         {patch("V3.30", "兼容"), patch("V3.20", "兼容"), patch("V3.10", "")}, "V3.20", "V3.10", "V3.20", "V3.20"},
        {"attributes are not trimmed",
         {patch("V3.30", " 兼容"), patch("V3.20")}, "V3.30", "V3.30", "V3.30", "V3.30"},
        {"version not in the history", {patch("V3.20", "兼容"), patch("V3.10")}, "V3.30", "V3.30", "V3.30", "V3.30"},
        {"empty history", {}, "V3.30", "V3.30", "V3.30", "V3.30"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file name per case, walk0.xml, walk1.xml and so on, because the previous store wrote
        // its patches at deletion and the same name would bring them back.
        CPatchConfig store("walk" + std::to_string(index++) + ".xml", false, false);
        for (const PatchInfo& info : c.history)
            store.addPatch(info);
        // Works on the list in memory; the patches just added have not been saved yet.
        store.computeCompatibleVersions(c.version);
        EXPECT_EQ(SaveCompatibleVersion, c.save);
        EXPECT_EQ(CycleCompatibleVersion, c.cycle);
        EXPECT_EQ(ReplayCompatibleVersion, c.replay);
    }
}

TEST_F(PatchConfigTest, EmptyVersionOnTheChainKeepsTheEarliestFound)
{
    // Sorted: V3.30, V3.10, then the patch without a version.
    dir.write("walk.xml", description("<补丁><基本信息 存档兼容=\"兼容\"/></补丁>\n"
                                      "<补丁><基本信息 版本=\"V3.10\" 存档兼容=\"兼容\"/></补丁>\n"
                                      "<补丁><基本信息 版本=\"V3.30\" 存档兼容=\"兼容\"/></补丁>\n"));
    CPatchConfig store("walk.xml", false, false);
    // The save walk passes V3.30 and V3.10, both 兼容, and reaches the patch without a version; the
    // empty string does not replace V3.10, the last version found.
    store.computeCompatibleVersions("V3.30");
    EXPECT_EQ(SaveCompatibleVersion, "V3.10");
    EXPECT_EQ(CycleCompatibleVersion, "V3.30");
    // The save walk went past the blank patch; the third walk stopped at once.
    EXPECT_EQ(store.cursorIndex(), 0);
    // Puts the cursor on index 0, so the 1 expected below has to come from the walks that start at
    // V3.10.
    store.findPatch("V3.30");
    store.computeCompatibleVersions("V3.10");
    EXPECT_EQ(SaveCompatibleVersion, "V3.10");
    EXPECT_EQ(store.cursorIndex(), 1);
}

TEST_F(PatchConfigTest, MissingFileStartsEmptyAndIsWrittenAtDeletion)
{
    {
        CPatchConfig store("new.xml", false, false);
        // A missing file counts as a change from the start, and that is why the deletion writes
        // the empty template.
        EXPECT_TRUE(store.isModified());
        EXPECT_TRUE(store.patchList().empty());
    }
    EXPECT_EQ(dir.read("new.xml"), "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录补丁 />\n");

    // A file with the root and no patch is clean and is not rewritten.
    const std::string bare = description("<其他/>\n");
    dir.write("bare.xml", bare);
    {
        CPatchConfig store("bare.xml", false, false);
        EXPECT_FALSE(store.isModified());
        EXPECT_TRUE(store.firstPatch().isEmpty());
    }
    EXPECT_EQ(dir.read("bare.xml"), bare);
}

TEST_F(PatchConfigTest, DamagedDescriptions)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cut at 70 bytes falls inside the 基本信息 tag, so the root and the patch are left open. The
    // last case is well formed and fails by its depth alone.
    const Case cases[] = {
        {"garbage", "\x01\x02 garbage \xFF"},
        {"truncated", description(patchElement("V3.30")).substr(0, 70)},
        {"wrong root", "<?xml version=\"1.0\"?>\n<其他><补丁/></其他>\n"},
        {"nested 5000 levels deep", description(patchElement("V3.30", nested(5000)))},
    };
    ExpectLogged readAsEmpty("Patch description damaged.xml ");
    ExpectLogged noRoot("XML文件操作异常。未找到根节点。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("damaged.xml", c.bytes);
        // The installed history refuses to start on it.
        try {
            // Without a source argument the store is an installed history, which throws from its
            // constructor on a file it cannot accept.
            CPatchConfig installed("damaged.xml", false, false);
            ADD_FAILURE() << "a damaged history must be refused";
        } catch (ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), ERR_NOT_PAK);
        }
        // A fetched description reads as empty and is never written back.
        {
            CPatchConfig fetched("damaged.xml", false, false, CPatchConfig::Source::Fetched);
            EXPECT_TRUE(fetched.patchList().empty());
            EXPECT_TRUE(fetched.firstPatch().isEmpty());
        }
        // Read after both stores are done with, so a write by either one would show here.
        EXPECT_EQ(dir.read("damaged.xml"), c.bytes);
    }
}

TEST_F(PatchConfigTest, AnUnreadableHistoryIsKeptAsideBeforeTheEmptyOneReplacesIt)
{
    {
        CPatchConfig history("gamepatch.zml", true, true);
        history.addPatch(patch("V3.30"));
    }
    std::string damaged = dir.read("gamepatch.zml");
    // XOR with a non-zero constant changes the byte whatever its value, so the damage does not
    // depend on what the compressor produced.
    damaged[damaged.size() / 2] ^= 0x55; // the LZMA block no longer decodes
    damaged[damaged.size() - 1] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"damaged block", damaged},
        {"not a compressed document", "plain text"},
    };
    ExpectLogged keptAside("Patch history gamepatch.zml is damaged; kept as gamepatch.zml.bad");
    ExpectLogged unreadable("gamepatch.zml"); // what the reader found
    ExpectLogged notDecoded("数据解压时出错。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copy set aside by the previous case, so the one compared below belongs to
        // this case. On the first pass there is nothing to remove.
        std::remove("gamepatch.zml.bad");
        dir.write("gamepatch.zml", c.bytes);
        {
            // Starts recording before the constructor, since that is where the damaged file is
            // renamed and the message logged.
            LoggedSince logged;
            CPatchConfig history("gamepatch.zml", true, true);
            const std::string log = logged.consoleText();
            EXPECT_TRUE(history.patchList().empty());
            EXPECT_NE(log.find("kept as gamepatch.zml.bad"), std::string::npos) << log;
        }
        EXPECT_EQ(dir.read("gamepatch.zml.bad"), c.bytes);
        CPatchConfig again("gamepatch.zml", true, true);
        // A missing file would make the store modified, so an unmodified one shows that the
        // previous deletion wrote a readable, empty history.
        EXPECT_FALSE(again.isModified()) << "an empty history was written in its place";
    }

    // One that cannot be set aside (a folder of that name holds a file) is
    // not written over either, whatever the run adds.
    std::remove("gamepatch.zml.bad");
    // The folder is given a file because a rename cannot replace a folder that has content; this
    // makes setting the history aside fail.
    dir.makeDir("gamepatch.zml.bad");
    dir.write("gamepatch.zml.bad/keep", "x");
    dir.write("gamepatch.zml", "plain text");
    {
        ExpectLogged notRenamed("Patch history gamepatch.zml is damaged and cannot be renamed to gamepatch.zml.bad: ");
        ExpectLogged notSaved("Patch description gamepatch.zml was not saved: the file it was read from is kept.");
        CPatchConfig history("gamepatch.zml", true, true);
        EXPECT_TRUE(history.patchList().empty());
        // An edit would otherwise have the deletion write the file. With the damaged original
        // still in place, the write is refused and the new patch is dropped.
        history.addPatch(patch("V3.31"));
    }
    EXPECT_EQ(dir.read("gamepatch.zml"), "plain text");

    // A fetched description that cannot be read is left as it is.
    dir.write("updatepatch.zml", "plain text");
    ExpectLogged fetchedUnreadable("文件 updatepatch.zml 不是可识别的压缩文档。");
    { CPatchConfig fetched("updatepatch.zml", true, true, CPatchConfig::Source::Fetched); }
    EXPECT_EQ(dir.read("updatepatch.zml"), "plain text");
    EXPECT_FALSE(dir.exists("updatepatch.zml.bad"));
}

TEST_F(PatchConfigTest, FetchedDescriptionIsWrittenOnlyWhenEdited)
{
    {
        CPatchConfig fetched("fetched.xml", false, false, CPatchConfig::Source::Fetched);
        // With nothing edited, save has no work and still reports success. Unlike an installed
        // history, a missing fetched description does not count as modified.
        EXPECT_TRUE(fetched.save());
    }
    EXPECT_FALSE(dir.exists("fetched.xml"));
    {
        CPatchConfig fetched("fetched.xml", false, false, CPatchConfig::Source::Fetched);
        // This edit is what makes the deletion create the file.
        fetched.addPatch(patch("V3.40"));
    }
    CPatchConfig again("fetched.xml", false, false, CPatchConfig::Source::Fetched);
    EXPECT_EQ(again.firstPatch().version, "V3.40");
}

namespace {

// `count` patches of the given attribute value, the whole as a description.
std::string patchesOf(int count, const std::string& value = "V1.00")
{
    // Each patch adds two elements, 补丁 and 基本信息, and the limit tests count on that.
    std::string patches;
    for (int i = 0; i < count; ++i)
        patches += "<补丁><基本信息 版本=\"" + value + "\"/></补丁>\n";
    return description(patches);
}

} // namespace

TEST_F(PatchConfigTest, ADescriptionPastItsLimitsIsDamagedBeforeItsTreeIsBuilt)
{
    const XmlLimits& limits = kPatchDescriptionLimits;
    struct Case {
        const char* name;
        std::string bytes;
        const char* fault;
    };
    // Each case passes one limit by the smallest step. 8192 / 2 = 4096 patches give 8192 nodes and
    // the root makes 8193; nested(7) below the root and the patch makes 9 levels against 8; the
    // others are 16385 attributes and a value of 4097 bytes.
    const Case cases[] = {
        // Two nodes a patch, and the root.
        {"too many patches", patchesOf(int(limits.nodes) / 2), "more than 8192 elements, texts and CDATA sections"},
        {"nested too deep", description(patchElement("V3.30", nested(int(limits.depth) - 1))),
         "nested deeper than 8 levels"},
        {"too many attributes", description("<补丁><扩展信息" + emptyAttributes(limits.attributes + 1) + "/></补丁>"),
         "more than 16384 attributes"},
        {"a value too long", patchesOf(1, std::string(limits.attributeBytes + 1, 'V')),
         "an attribute value of more than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("damaged.xml", c.bytes);
        try {
            CPatchConfig installed("damaged.xml", false, false);
            ADD_FAILURE() << "a history past its limits must be refused";
        } catch (ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), ERR_NOT_PAK);
            EXPECT_STREQ(e.message(), "版本信息文件不正确");
        }
        {
            // Scoped to this store so that the fault named in the log is matched with its own
            // case.
            ExpectLogged readAsEmpty(std::string("Patch description damaged.xml is damaged (") + c.fault +
                                     "); it is read as empty.");
            CPatchConfig fetched("damaged.xml", false, false, CPatchConfig::Source::Fetched);
            EXPECT_TRUE(fetched.patchList().empty());
        }
        EXPECT_EQ(dir.read("damaged.xml"), c.bytes);
    }
    // One patch fewer is read whole.
    dir.write("within.xml", patchesOf(int(limits.nodes) / 2 - 1));
    CPatchConfig within("within.xml", false, false, CPatchConfig::Source::Fetched);
    // 4095 patches make 8190 nodes, 8191 with the root, which is within 8192.
    EXPECT_EQ(within.patchList().size(), size_t(limits.nodes / 2 - 1));
}

TEST_F(PatchConfigTest, ACompressedDescriptionLargerThanItsLimitIsNotUnpacked)
{
    // The comment text alone fills the byte limit and the markup around it goes past. Comments are
    // not among the counted nodes, so size is the one limit exceeded.
    const std::string text = description("<!--" + std::string(kPatchDescriptionLimits.bytes, 'x') + "-->");
    // Both files are packed from the same text with the same flags, so the bytes of one serve
    // below to check the other as well. The repeated letter packs small; it is the size declared
    // in the file that gets it refused.
    for (const char* file : {"gamepatch.zml", "updatepatch.zml"})
        ASSERT_GE(writeCompressedDocument(text.data(), int32_t(text.size()), file, true, true), 0);
    const std::string packed = dir.read("updatepatch.zml");
    {
        // The fetched one is read as empty and left as it is.
        ExpectLogged overLimit("文件 updatepatch.zml 已损坏：声明的数据大小超出上限。");
        CPatchConfig fetched("updatepatch.zml", true, true, CPatchConfig::Source::Fetched);
        EXPECT_TRUE(fetched.patchList().empty());
    }
    EXPECT_EQ(dir.read("updatepatch.zml"), packed);
    {
        // The installed history is kept aside, as one that cannot be read.
        ExpectLogged overLimit("文件 gamepatch.zml 已损坏：声明的数据大小超出上限。");
        ExpectLogged keptAside("Patch history gamepatch.zml is damaged; kept as gamepatch.zml.bad");
        CPatchConfig history("gamepatch.zml", true, true);
        EXPECT_TRUE(history.patchList().empty());
    }
    EXPECT_EQ(dir.read("gamepatch.zml.bad"), packed);
}

TEST_F(PatchConfigTest, ADescriptionNotReadForWantOfMemoryIsReadAsEmptyAndNeverWrittenOver)
{
    // Larger than the XML library's pages of 32 KiB, so that only its copy fails.
    const std::string text = patchesOf(1000, "V1.00" + std::string(40, '0'));
    dir.write("history.xml", text);
    {
        // The replacement is global to the XML library. Blocks it does hand out come from malloc,
        // so they can still be released with free after the functions are put back.
        pugi::set_memory_management_functions([](size_t size) { return size > 40000 ? nullptr : malloc(size); },
                                              free);
        ExpectLogged keptUnread("Patch description history.xml cannot be read for want of memory; it is read as "
                                "empty and kept as it is.");
        ExpectLogged notSaved("Patch description history.xml was not saved: the file it was read from is kept.");
        CPatchConfig history("history.xml", false, false);
        // Restored before the edit below, which needs memory from the library again.
        pugi::set_memory_management_functions(malloc, free);
        EXPECT_TRUE(history.patchList().empty());
        // Nothing has changed yet, so there is nothing to refuse. After the edit save returns
        // false, because writing would replace 1000 patches that were not read with a single new
        // one.
        EXPECT_TRUE(history.save());
        history.addPatch(patch("V3.30"));
        EXPECT_FALSE(history.save());
    }
    EXPECT_EQ(dir.read("history.xml"), text);
    // With memory available the same file is read whole, which shows that the failed read was no
    // damage.
    CPatchConfig again("history.xml", false, false);
    EXPECT_EQ(again.patchList().size(), 1000u);
}

TEST_F(PatchConfigTest, AMissingDescriptionSaysNothingOfThePackSet)
{
    // The archive holds an unrelated file, so a search for the description in the pack set would
    // find nothing there.
    ASSERT_TRUE(buildTestPak(dir.file("stage"), dir.file("pak/data.pak"), {{"other.txt", "x"}}));
    dir.write("pak/pak.txt", "pak/data.pak\n");
    PackSet = new CPakArchive("pak/pak.txt");
    {
        LoggedSince logged;
        // The caller owns the store that openUpdatePatches returns; here the pointer deletes it at
        // the end of the scope.
        std::unique_ptr<CPatchConfig> fetched(openUpdatePatches());
        EXPECT_TRUE(fetched->patchList().empty());
        EXPECT_EQ(logged.text(), "");
    }
    EXPECT_FALSE(dir.exists(kUpdatePatchFile));
    // The pack set is a global. It is deleted while the temporary folder still exists, and nulled
    // so that later tests run without packs.
    delete PackSet;
    PackSet = nullptr;
}

TEST_F(PatchConfigTest, ADescriptionThatWouldPassItsLimitsIsNotWritten)
{
    // Two nodes a patch and the root: at the bound, a patch more passes it.
    const std::string full = patchesOf(int(kPatchDescriptionLimits.nodes - 1) / 2);
    dir.write("history.xml", full);
    ExpectLogged refused("Patch description history.xml would pass its limits (more than 8192 elements, texts and "
                         "CDATA sections).");
    ExpectLogged notSaved("Patch description history.xml was not saved.");
    {
        CPatchConfig history("history.xml", false, false);
        history.addPatch(patch("V3.30"));
        EXPECT_FALSE(history.save());
    }
    // Neither the refused save nor the deletion after it may have touched the file.
    EXPECT_EQ(dir.read("history.xml"), full);
}
