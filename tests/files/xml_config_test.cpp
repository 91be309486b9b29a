/*
 * Checks a settings store of keys, each with a value and an optional comment, by writing raw bytes
 * to disk, opening them through CXMLConfig and comparing both the values read and the bytes left
 * behind. The fixture gives each test its own current directory, so plain names such as config.xml
 * land there. Asking a writable store for a missing key adds that key with the default, and a
 * modified store is saved by an explicit call or by its destructor. That is why several tests
 * close the store in an inner block before they look at the file.
 */
#include "files/xml_config.h"
#include "base/zyr_exception.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/pak_archive.h"

#include "support/file_size_limit.h"
#include "support/log_guard.h"
#include "support/pak_builder.h"
#include "support/settings_documents.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file as the store writes it: GBK declaration, root, one tab per key.
std::string storeFile(const std::string& body)
{
    // The frame alone is 64 bytes, since the root's five characters take two bytes each in GBK: 50
    // before the body and 14 after it. Tests that cut a file at a byte or expect its exact size
    // depend on this.
    return "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录配置>\n" + body + "</绛霓录配置>\n";
}

// A store whose first key holds elements nested `levels` deep.
std::string nestedStore(int levels)
{
    // The root and Audio are levels one and two, so the deepest element lies at levels + 2. With 6
    // it lies at level 8, with 7 at level 9.
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return storeFile("\t<Audio value=\"0\">" + open + close + "</Audio>\n");
}

class XmlConfigTest : public testing::Test {
protected:
    // The order of these two fields matters: the directory must exist before inDir enters it, and
    // since members are destroyed in reverse, inDir goes first and the directory is not removed
    // while still in use.
    TempDir dir;
    ScopedChdir inDir{dir.path()};
};

} // namespace

TEST_F(XmlConfigTest, NewStoreWritesKeysInFirstReadOrderWithValueBeforeComment)
{
    {
        CXMLConfig config("config.xml", false);
        // A store without a file counts as modified from the start, so it is written even if no
        // key is set.
        EXPECT_TRUE(config.isModified());
        EXPECT_EQ(config.getInt("Audio", 1, "是否打开声音"), 1);
        EXPECT_EQ(config.getString("FontName", "MSYH.TTF", ""), "MSYH.TTF");
        EXPECT_EQ(config.getInt("Color1", -16711936, ""), -16711936);
        EXPECT_TRUE(config.hasKey("FontName"));
        // Unlike the getters, hasKey adds nothing: the file compared below has no Missing element.
        EXPECT_FALSE(config.hasKey("Missing"));
        config.save();
        EXPECT_FALSE(config.isModified());
    }
    // An empty comment leaves the attribute out altogether, as for FontName and Color1.
    EXPECT_EQ(dir.read("config.xml"), storeFile("\t<Audio value=\"1\" comment=\"是否打开声音\" />\n"
                                                "\t<FontName value=\"MSYH.TTF\" />\n"
                                                "\t<Color1 value=\"-16711936\" />\n"));
    // A file that was merely absent is not damage, so nothing is set aside.
    EXPECT_FALSE(dir.exists("config.xml.bad"));
}

TEST_F(XmlConfigTest, EmptyValueReadsAsMissingAndCommentsAreOnlyWrittenWhenGiven)
{
    dir.write("config.xml", storeFile("\t<A value=\"\" comment=\"旧\" />\n\t<B value=\"7\" comment=\"注释\" />\n"));
    CXMLConfig config("config.xml", false);
    EXPECT_FALSE(config.isModified());

    EXPECT_EQ(config.getInt("A", 5, ""), 5); // empty: the default is written back
    // The comment passed to a getter does not replace the stored one: B still has its old comment
    // in the file compared below.
    EXPECT_EQ(config.getInt("B", 0, "新"), 7);
    config.setInt("B", 8, "");               // empty comment: the old one stays
    config.setString("C", "x", "");          // a new key without comment
    config.save();
    // A keeps its comment although its value was filled in from the default.
    EXPECT_EQ(dir.read("config.xml"), storeFile("\t<A value=\"5\" comment=\"旧\" />\n"
                                                "\t<B value=\"8\" comment=\"注释\" />\n"
                                                "\t<C value=\"x\" />\n"));

    // Writing the value it already holds still marks the store for saving.
    config.setInt("B", 8, "");
    EXPECT_TRUE(config.isModified());
}

TEST_F(XmlConfigTest, IntegerValuesReadAsLeadingDecimalNumbers)
{
    struct Case {
        const char* text;
        int expected;
    };
    // The position in this table becomes the key's name, so "abc" at index 4 is the K4 of the
    // expected log line; moving a row means changing that text. Reading stops at the first byte
    // that is no digit, so "0x10" gives 0, and numbers out of range are clamped to the limits of
    // int.
    const Case cases[] = {
        {"12abc", 12}, {" -5", -5},         {"+7", 7},           {"0x10", 0},
        {"abc", 99},   {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    std::string body;
    for (size_t i = 0; i < std::size(cases); ++i)
        body += "\t<K" + std::to_string(i) + " value=\"" + cases[i].text + "\" />\n";
    dir.write("config.xml", storeFile(body));

    ExpectLogged notANumber("config.xml: the value \"abc\" of K4 is not a number; 99 is used.");
    CXMLConfig config("config.xml", false);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        // The default 99 is the result of no other row, so a row that wrongly fell back to it
        // would show.
        EXPECT_EQ(config.getInt("K" + std::to_string(i), 99, ""), cases[i].expected);
    }
    // A value that is not a number is used as the default but not overwritten.
    EXPECT_FALSE(config.isModified());
}

TEST_F(XmlConfigTest, GbkBytesPassThroughUnchanged)
{
    // Trail bytes 0x5C '\' and 0x7C '|', a character outside GB2312, and a
    // byte sequence that is not UTF-8 at all.
    const std::string value = "\x81\x5C\x81\x7C\x82\x40玉简绛霓录";
    const std::string comment = "中文注释\x81\x7E";
    {
        CXMLConfig config("config.xml", false);
        config.setString("Name", value, comment);
        config.save();
    }
    std::string file = dir.read("config.xml");
    // The search is for the raw bytes, so any recoding or escaping of a trail byte on the way to
    // disk would make it fail.
    EXPECT_NE(file.find("value=\"" + value + "\" comment=\"" + comment + "\""), std::string::npos);

    CXMLConfig again("config.xml", false);
    EXPECT_EQ(again.getString("Name", "", ""), value);
    // A key found in the file leaves the store unmodified, so merely reading settings does not
    // cause a rewrite.
    EXPECT_FALSE(again.isModified());
}

TEST_F(XmlConfigTest, ReadsAFileWrittenByAnotherTool)
{
    // Another tool's declaration, tabs and line breaks in odd places, a
    // comment, attributes in another order, extra attributes and elements.
    dir.write("config.xml", "<?xml version=\"1.0\"?>\r\n<!-- by hand -->\r\n<绛霓录配置>\r\n"
                            "\t\t<WalkSpeed\tcomment=\"行走\"\n value='6' extra=\"1\"/>\r\n"
                            "\t<Other><Nested/></Other>\n"
                            "\t<FontName value=\"华文楷体.ttf\"></FontName>\n"
                            "</绛霓录配置>");
    CXMLConfig config("config.xml", false);
    // The value stands in single quotes after the comment attribute, so this passes only if
    // attributes are found by name. The comment given here differs from the one in the file, yet
    // the store stays unmodified.
    EXPECT_EQ(config.getInt("WalkSpeed", 4, "行走速度，取值0到8"), 6);
    EXPECT_EQ(config.getString("FontName", "MSYH.TTF", ""), "华文楷体.ttf");
    EXPECT_FALSE(config.isModified());
    // Without this change the store would have nothing to save and the foreign declaration would
    // stay in the file.
    config.setInt("WalkSpeed", 7, "");
    config.save();
    // The rewritten file starts with the GBK declaration and keeps the keys.
    CXMLConfig again("config.xml", false);
    EXPECT_EQ(again.getInt("WalkSpeed", 4, ""), 7);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(dir.read("config.xml").rfind("<?xml version=\"1.0\" encoding=\"gbk\"?>\n", 0), 0u);
}

TEST_F(XmlConfigTest, SavedFileDecodesAsGbkInAnIndependentReader)
{
    {
        CXMLConfig config("config.xml", false);
        // The getter is enough to create the key: 0 and the comment go into the store as its first
        // content.
        config.getInt("Language", 0, "0是简体中文，1是繁体中文");
        config.save();
    }
    // Decodes the file with the encoding its declaration names, then parses it.
    ProgramResult python = runProgram(
        {"python3", "-c",
         "import re, xml.etree.ElementTree as E\n"
         "b = open('config.xml', 'rb').read()\n"
         "enc = re.match(rb'<\\?xml[^>]*encoding=\"([^\"]+)\"', b).group(1).decode()\n"
         "r = E.fromstring(b.decode(enc).split('\\n', 1)[1])\n"
         "e = r.find('Language')\n"
         "print(enc, r.tag == '\\u7edb\\u9713\\u5f55\\u914d\\u7f6e', e.get('value'), e.get('comment') == "
         "'0\\u662f\\u7b80\\u4f53\\u4e2d\\u6587\\uff0c1\\u662f\\u7e41\\u4f53\\u4e2d\\u6587')"},
        dir.path());
    // The script ends with an error if the bytes do not decode or parse, and its output then
    // explains the failure.
    EXPECT_EQ(python.exitStatus, 0) << python.output;
    // In order: the encoding declared, whether the root's name matches, the value, and whether the
    // comment matches. Both names are compared by code point, so this program's own character set
    // plays no part.
    EXPECT_EQ(python.output, "gbk True 0 True\n");
}

TEST_F(XmlConfigTest, DamagedFilesAreKeptAsideAndDefaultsUsed)
{
    struct Case {
        const char* name;
        std::string bytes;
        // False only for the empty file, which holds nothing worth keeping and is replaced like a
        // missing one.
        bool keptAside;
    };
    // The truncated case ends inside the key: 50 bytes of declaration and root, then ten more up
    // to "<Audio va".
    const Case cases[] = {
        {"empty file", "", false},
        {"garbage", "\x01\x02garbage\xFF\xFE", true},
        {"truncated", storeFile("\t<Audio value=\"0\" />\n").substr(0, 60), true},
        {"wrong root", "<?xml version=\"1.0\"?>\n<other>\n\t<Audio value=\"0\" />\n</other>\n", true},
        {"only a declaration", "<?xml version=\"1.0\"?>\n", true},
        {"nested 5000 levels deep", nestedStore(5000), true},
    };
    // The text stops at the bracket because the reason that follows differs from case to case.
    ExpectLogged keptAside("Settings file config.xml is damaged (");
    ExpectLogged noRoot("XML文件操作异常。未找到根节点。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case keeps a .bad file of one case from being taken for that
        // of the next.
        TempDir caseDir;
        ScopedChdir inCase(caseDir.path());
        caseDir.write("config.xml", c.bytes);
        {
            // No save is called; the destructor at the end of this block writes the file compared
            // below.
            CXMLConfig config("config.xml", false);
            EXPECT_TRUE(config.isModified());
            EXPECT_EQ(config.getInt("Audio", 1, ""), 1);
        }
        EXPECT_EQ(caseDir.exists("config.xml.bad"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(caseDir.read("config.xml.bad"), c.bytes);
        }
        // The default 1 is expected even where the damaged bytes held a 0 for Audio: nothing is
        // salvaged from a damaged file.
        EXPECT_EQ(caseDir.read("config.xml"), storeFile("\t<Audio value=\"1\" />\n"));
    }
}

TEST_F(XmlConfigTest, ReadOnlyStoreNeverTouchesItsFile)
{
    // Well-formed XML, but with the wrong root, so it takes the path of a damaged store without a
    // parse error.
    const std::string damaged = "<other/>";
    const std::string good = storeFile("\t<A value=\"1\" />\n");
    ExpectLogged damagedRead("Settings file game.xml is damaged (root element missing); its defaults are used.");
    ExpectLogged noRoot("XML文件操作异常。未找到根节点。");
    for (const std::string& bytes : {damaged, good}) {
        dir.write("game.xml", bytes);
        {
            // The third argument makes the store read-only. Values can still be asked for and set,
            // but neither save nor the destructor may write, and a damaged file is not renamed
            // either.
            CXMLConfig config("game.xml", false, true);
            EXPECT_EQ(config.getInt("Missing", 3, "说明"), 3);
            config.setInt("A", 2, "");
            config.save();
        }
        EXPECT_EQ(dir.read("game.xml"), bytes);
        EXPECT_FALSE(dir.exists("game.xml.bad"));
    }
    // The flag set after construction works the same way.
    {
        CXMLConfig config("other.xml", false);
        config.setReadOnly(true);
        // The store is modified twice over, as new and by this change, so only the flag keeps the
        // destructor from creating the file.
        config.setInt("A", 1, "");
    }
    EXPECT_FALSE(dir.exists("other.xml"));
}

TEST_F(XmlConfigTest, FailedSaveKeepsTheOldFileAndIsNeverReportedAsSaved)
{
    const std::string old = storeFile("\t<Audio value=\"1\" />\n");
    dir.write("config.xml", old);
    // Held by pointer so that the destructor can be run while the size limit and the log
    // expectations are still in force.
    CXMLConfig* config = new CXMLConfig("config.xml", false);
    config->setInt("Audio", 0, "");
    {
        ScopedFileSizeLimit diskFull;
        ExpectLogged unwritable("Cannot write config.xml: File too large");
        ExpectLogged notCreated("File config.xml create error!");
        try {
            config->save();
            ADD_FAILURE() << "save must fail";
        } catch (ZYR_Exception& e) {
            EXPECT_EQ(e.errorNumber(), ERR_CREATE);
            EXPECT_STREQ(e.message(), "File config.xml create error!");
        }
        // The store must stay modified after a failed save, or a later save would skip the change
        // and it would be lost silently.
        EXPECT_TRUE(config->isModified());
        // trySave reports the same failure by its result where save throws.
        EXPECT_FALSE(config->trySave());
        EXPECT_NO_THROW(delete config); // the destructor logs instead of throwing
    }
    // The old content survives whole, so a failed write must not have touched the file itself.
    EXPECT_EQ(dir.read("config.xml"), old);
    auto entries = std::filesystem::directory_iterator(dir.path());
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 1) << "no temporary file is left";

    // A folder that does not exist fails the same way.
    ExpectLogged noFolder("Cannot write missing/config.xml: No such file or directory");
    ExpectLogged notCreated("File missing/config.xml create error!");
    // Opening succeeds although the folder is missing; only writing fails. The store is declared
    // after both expectations, so it is destroyed first and they still see what its destructor
    // logs.
    CXMLConfig elsewhere("missing/config.xml", false);
    elsewhere.setInt("A", 1, "");
    EXPECT_FALSE(elsewhere.trySave());
}

TEST_F(XmlConfigTest, AFileThatExistsButCannotBeReadIsKeptAsideToo)
{
    // A link that leads to itself: there, but never readable (and as a
    // player's file, never followed).
    ASSERT_EQ(symlink("config.xml", dir.file("config.xml").c_str()), 0);
    ExpectLogged link("The player's file config.xml is a symbolic link; it is not followed.");
    ExpectLogged keptAside("Settings file config.xml is damaged (unreadable); kept as config.xml.bad");
    {
        CXMLConfig config("config.xml", false);
        EXPECT_EQ(config.getInt("Audio", 1, ""), 1);
    }
    // lstat looks at the link itself; stat would try to follow it, and a link that leads nowhere
    // readable would make it fail.
    struct stat aside;
    ASSERT_EQ(lstat(dir.file("config.xml.bad").c_str(), &aside), 0);
    EXPECT_TRUE(S_ISLNK(aside.st_mode));
    // A regular file now stands where the link was, since the link itself was moved aside.
    EXPECT_EQ(dir.read("config.xml"), storeFile("\t<Audio value=\"1\" />\n"));
}

TEST_F(XmlConfigTest, DocumentsNestedWithinTheLimitAreKept)
{
    // A real store has two levels; the root and its key take two of the limit.
    dir.write("config.xml", nestedStore(int(kSettingsStoreLimits.depth) - 2));
    CXMLConfig config("config.xml", false);
    EXPECT_FALSE(config.isModified());
    // The file says 0 and the default is 1, so a 0 shows that the document was read and not
    // replaced.
    EXPECT_EQ(config.getInt("Audio", 1, ""), 0);
    EXPECT_FALSE(dir.exists("config.xml.bad"));
}

TEST_F(XmlConfigTest, ACompressedStoreIsSavedAsACompressedDocumentAndReadsBack)
{
    {
        CXMLConfig config("game.zml", true);
        config.setInt("RemindIncompatible", 0, "");
        config.save();
    }
    // The match at position 0 shows that the file starts with its own header word and not with an
    // XML declaration.
    EXPECT_EQ(dir.read("game.zml").rfind("Brevalund", 0), 0u);
    CXMLConfig again("game.zml", true, true);
    EXPECT_EQ(again.getInt("RemindIncompatible", 1, ""), 0);
    EXPECT_FALSE(dir.exists("game.zml.bad"));
}

namespace {

// A store whose keys are `count` elements of one attribute each.
std::string storeOfKeys(int count, const std::string& value = "1")
{
    // The root counts as an element too, so a store of count keys has count + 1 of them: 1023
    // keys, K0 to K1022, just reach a limit of 1024.
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "\t<K" + std::to_string(i) + " value=\"" + value + "\" />\n";
    return storeFile(body);
}

// Every allocation of the XML library above `largest` bytes fails while it
// lives, as on a machine out of memory.
class XmlAllocationsFail {
public:
    explicit XmlAllocationsFail(size_t largest)
    {
        // The bound is set before the hook is installed, so no allocation is judged by an old
        // value.
        largest_ = largest;
        pugi::set_memory_management_functions(allocate, free);
    }
    // Memory handed out by the hook comes from malloc and is released by free throughout, so a
    // block may outlive this object.
    ~XmlAllocationsFail() { pugi::set_memory_management_functions(malloc, free); }

private:
    static void* allocate(size_t size) { return size > largest_ ? nullptr : malloc(size); }
    // Static because the library takes plain function pointers, which carry no object; two of
    // these objects alive at once would share the bound.
    static inline size_t largest_ = 0;
};

} // namespace

TEST_F(XmlConfigTest, AStorePastItsLimitsIsKeptAsideBeforeItsTreeIsBuilt)
{
    const XmlLimits& limits = kSettingsStoreLimits;
    struct Case {
        const char* name;
        std::string bytes;
        const char* fault;
        // Only the size case logs a line of its own before the one about the damage; the other
        // rows leave this empty.
        const char* read = "";
    };
    // Each row passes one limit. The first has 262144 filler bytes and 73 of markup, which gives
    // the 262217 in its message; 1024 keys and the root make 1025 elements; 7 nested elements
    // below root and key reach level 9.
    const Case cases[] = {
        {"larger than its size", storeFile("\t<!--" + std::string(limits.bytes, 'x') + "-->\n"), "more than 262144 bytes",
         "File config.xml holds 262217 bytes, more than the 262144 it may have; it is not read."},
        {"too many keys", storeOfKeys(int(limits.nodes)), "more than 1024 elements, texts and CDATA sections"},
        {"nested too deep", nestedStore(int(limits.depth) - 1), "nested deeper than 8 levels"},
        {"too many attributes", storeFile("\t<A" + emptyAttributes(limits.attributes + 1) + " />\n"),
         "more than 4096 attributes"},
        {"a value too long", storeOfKeys(1, std::string(limits.attributeBytes + 1, 'v')),
         "an attribute value of more than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        ScopedChdir inCase(caseDir.path());
        caseDir.write("config.xml", c.bytes);
        {
            ExpectLogged notRead(c.read);
            ExpectLogged keptAside(std::string("Settings file config.xml is damaged (") + c.fault +
                                   "); kept as config.xml.bad, defaults are used.");
            CXMLConfig config("config.xml", false);
            // Two of the files do hold a K0 with another value, so getting 5 shows that no part of
            // a refused file is used.
            EXPECT_EQ(config.getInt("K0", 5, ""), 5);
        }
        EXPECT_EQ(caseDir.read("config.xml.bad"), c.bytes);
        EXPECT_EQ(caseDir.read("config.xml"), storeFile("\t<K0 value=\"5\" />\n"));
    }
    // One key fewer, one level less: read as they are.
    dir.write("config.xml", storeOfKeys(int(limits.nodes) - 1));
    CXMLConfig within("config.xml", false);
    // K1022 is the last of the 1023 keys, so the file was read to its end.
    EXPECT_EQ(within.getInt("K1022", 5, ""), 1);
    EXPECT_FALSE(within.isModified());
}

TEST_F(XmlConfigTest, ACompressedStoreDeclaringMoreThanItsSizeIsRefusedBeforeItIsUnpacked)
{
    // Larger than the limit by the markup around the filler, although the compressed file on disk
    // may be far smaller.
    const std::string text = storeFile("\t<!--" + std::string(kSettingsStoreLimits.bytes, 'x') + "-->\n");
    ASSERT_GE(writeCompressedDocument(text.data(), int32_t(text.size()), "game.zml", true, true), 0);
    const std::string file = dir.read("game.zml");
    ExpectLogged overLimit("文件 game.zml 已损坏：声明的数据大小超出上限。");
    ExpectLogged defaults("Settings file game.zml is damaged (unreadable); its defaults are used.");
    // Opened read-only, so the refused file is left in place, with no .bad copy and no new file.
    CXMLConfig config("game.zml", true, true);
    EXPECT_EQ(config.getInt("RemindIncompatible", 1, ""), 1);
    EXPECT_EQ(dir.read("game.zml"), file);
}

TEST_F(XmlConfigTest, AStoreThatCannotBeSetAsideIsNeitherWrittenOverNorSaved)
{
    // A folder of that name with a file in it: the rename fails.
    dir.makeDir("config.xml.bad");
    dir.write("config.xml.bad/keep", "x");
    const std::string damaged = storeOfKeys(int(kSettingsStoreLimits.nodes));
    dir.write("config.xml", damaged);
    {
        ExpectLogged notRenamed("Settings file config.xml is damaged (more than 1024 elements, texts and CDATA "
                                "sections) and cannot be renamed to config.xml.bad: ");
        CXMLConfig config("config.xml", false);
        // The store turns itself read-only when the damaged file cannot be moved away; otherwise
        // its next save would destroy the only copy.
        EXPECT_TRUE(config.isReadOnly());
        config.setInt("Audio", 0, "");
        // Success here means that there was nothing to write, not that the change to Audio reached
        // the disk.
        EXPECT_TRUE(config.trySave());
    }
    EXPECT_EQ(dir.read("config.xml"), damaged);
}

TEST_F(XmlConfigTest, AStoreNotReadForWantOfMemoryKeepsItsFile)
{
    // Larger than the library's pages of 32 KiB, so that only its copy fails.
    const std::string good = storeOfKeys(1000, std::string(40, 'v'));
    dir.write("config.xml", good);
    {
        // The bound lies between the library's 32,768-byte pages, which still succeed, and the
        // copy of the whole file, which does not.
        XmlAllocationsFail outOfMemory(40000);
        ExpectLogged keptUnread("Settings file config.xml cannot be read for want of memory; its defaults are used "
                                "and the file is kept as it is.");
        CXMLConfig config("config.xml", false);
        EXPECT_EQ(config.getInt("K0", 5, ""), 5);
        // The file is sound and only could not be read, so writing the defaults over it would lose
        // the player's settings.
        EXPECT_TRUE(config.isReadOnly());
    }
    EXPECT_EQ(dir.read("config.xml"), good);
    EXPECT_FALSE(dir.exists("config.xml.bad"));
    // With the normal allocator back, the same file reads in full, which shows that nothing in it
    // was changed.
    CXMLConfig again("config.xml", false);
    EXPECT_EQ(again.getString("K0", "", ""), std::string(40, 'v'));
}

TEST_F(XmlConfigTest, AStoreWithoutItsFileSaysNothingOfThePackSet)
{
    ASSERT_TRUE(buildTestPak(dir.file("stage"), dir.file("pak/data.pak"), {{"other.txt", "x"}}));
    dir.write("pak/pak.txt", "pak/data.pak\n");
    PackSet = new CPakArchive("pak/pak.txt");
    {
        LoggedSince logged;
        // Both stores are read-only, so neither creates a file.
        CXMLConfig plain("config.xml", false, true);
        CXMLConfig compressed("gamec.zml", true, true);
        EXPECT_EQ(logged.text(), "");
    }
    delete PackSet;
    // Cleared after the delete because the pointer is global and later tests in this program would
    // otherwise find a dangling one.
    PackSet = nullptr;
}

// The store takes only what it can write back: a value that would make the
// file pass its limits is refused when it is set (logged), the store as it
// was, so that the other changes of the run are still saved.  The patch
// dialog's fetched version of 4,091 control bytes, each written as four,
// once made every later save of the run fail without a word.
TEST_F(XmlConfigTest, AValueTheStoreCouldNotWriteBackIsRefusedWhenSet)
{
    // These strings must outlive the table, which holds pointers into them.
    const std::string limitFault = "an attribute value of more than 4096 bytes";
    const std::string elementFault = "more than 1024 elements, texts and CDATA sections";
    const struct {
        const char* what;
        std::string key, value, comment;
        const char* fault; // "" when the value is taken
    } cases[] = {
        {"a value of 4,091 control bytes", "NotRemindPatch", std::string(4091, '\x01'), "", limitFault.c_str()},
        {"a value of one byte past the bound", "NotRemindPatch", std::string(4097, 'v'), "", limitFault.c_str()},
        {"a comment past the bound", "NotRemindPatch", "V2", std::string(4097, 'c'), limitFault.c_str()},
        {"a value at the bound", "NotRemindPatch", std::string(4096, 'v'), "", ""},
        {"a key more than the elements a store may hold", "OneMore", "1", "", elementFault.c_str()},
        {"a key already there at the element bound", "K1", "7", "", ""},
    };
    // With the two keys below at the bound of elements: one key more would be
    // refused when read.
    const std::string full = storeOfKeys(int(kSettingsStoreLimits.nodes) - 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("config.xml", full);
        CXMLConfig config("config.xml", false);
        EXPECT_TRUE(config.setString("NotRemindPatch", "V1", "old"));
        EXPECT_TRUE(config.setInt("Audio", 1, ""));
        // Saving here clears the modified mark, so the check after the next set shows the effect
        // of that call alone.
        ASSERT_TRUE(config.trySave());
        ExpectLogged refused(*c.fault ? "config.xml: " + c.key + " is not set: written, the file would pass its limits (" +
                                            c.fault + "); the store is left as it was."
                                      : std::string());
        // The setter returns whether the value was taken, which is the case where no fault is
        // listed.
        EXPECT_EQ(config.setString(c.key, c.value, c.comment), !*c.fault);
        EXPECT_EQ(config.isModified(), !*c.fault);
        // Every other change is still saved, the refused one nowhere.
        config.setInt("Audio", 0, "");
        ASSERT_TRUE(config.trySave());
        const std::string saved = dir.read("config.xml");
        EXPECT_EQ(configValue(saved, "Audio"), "0");
        // A value taken is found as given. After a refusal OneMore does not exist at all, while
        // NotRemindPatch still has the V1 saved earlier.
        EXPECT_EQ(configValue(saved, c.key), !*c.fault ? c.value : c.key == "OneMore" ? "<missing>" : "V1");
        EXPECT_EQ(saved.find("comment=\"c"), std::string::npos);
        // The old comment must survive as well: a refused call may not leave the value restored
        // and the comment replaced.
        if (*c.fault && c.key == "NotRemindPatch") {
            EXPECT_NE(saved.find("comment=\"old\""), std::string::npos);
        }
    }
}
