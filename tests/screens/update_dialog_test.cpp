// The update notice dialog: the report on the fetched patch, the remind box,
// the release-page button and the keys that close it.
#include "screens/update_dialog.h"

#include "base/product.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/rich_text.h"
#include "support/log_guard.h"
#include "support/scoped_env.h"
#include "support/settings_documents.h"
#include "support/widget_fixture.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_check_box.h"
#include "ui/widgets/obj_text_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The report fields not taken here stay as PatchInfo starts them; the case built on `bare` expects
// them to print as nothing. Each compatibility argument takes one of three forms: "兼容" lets the
// walk go on to the patch before, an empty string stops it at this patch, and a version names the
// lowest one outright.
PatchInfo patchOf(const char* version, const char* saves, const char* cycles, const char* replays)
{
    PatchInfo patch;
    patch.version = version;
    patch.saveCompatible = saves;
    patch.cycleCompatible = cycles;
    patch.replayCompatible = replays;
    return patch;
}

// The newest patch as the demo's description has it: V3.40, its saves chain
// reaching V3.30 through V3.35, new-game-plus profiles only from V3.35.
PatchInfo newestPatch()
{
    // The cycle field holds a version, not "兼容", so the walk for profiles ends at V3.35 even when
    // the V3.35 entry itself says "兼容"; the first case of the report test relies on this.
    PatchInfo patch = patchOf("V3.40", "兼容", "V3.35", "兼容");
    patch.requiredVersion = "V3.30";
    patch.releaseDate = "2026-12-01";
    patch.releasePage = "https://mirel.invalid/patch/v340";
    patch.patchType = "增量补丁";
    patch.importance = "推荐";
    patch.platforms = "Linux";
    patch.description = "修正了存档的问题。";
    patch.notes = "请先备份存档。";
    return patch;
}

// Holds the globals the dialog works on: the settings store, the three compatibility versions and
// the patch store. A test writes updatepatch.zml first and builds the dialog afterwards, as the
// dialog takes its report from that file. The globals outlive a test, so whatever one sets has to
// be put back here.
class UpdateDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the settings store is created
        // and deleted while the base is still in place.
        WidgetTest::SetUp();
        UserConfig = new CXMLConfig("config.xml", false);
        SaveCompatibleVersion = CycleCompatibleVersion = ReplayCompatibleVersion = "V3.30";
    }
    void TearDown() override
    {
        // No test creates this store itself: it is there once a dialog has built its report. The
        // pointer is nulled as well as deleted, or the next test to drop it would delete it twice.
        delete UpdatePatches;
        UpdatePatches = nullptr;
        delete UserConfig;
        UserConfig = nullptr;
        SaveCompatibleVersion.clear();
        CycleCompatibleVersion.clear();
        ReplayCompatibleVersion.clear();
        WidgetTest::TearDown();
    }

    // Writes "updatepatch.zml" as the updater leaves it.
    void writeUpdate(const std::vector<PatchInfo>& patches)
    {
        // The store is local, so it is gone before a dialog opens the same file. Callers pass the
        // newest patch first.
        CPatchConfig store(kUpdatePatchFile, true, true, CPatchConfig::Source::Fetched);
        for (const PatchInfo& patch : patches)
            store.addPatch(patch);
    }
    void writeConfig(const std::string& notRemind)
    {
        // The old store goes before the file is replaced, so nothing done at its deletion can
        // touch the new contents. UserConfig dangles until the new store is assigned, so nothing
        // in between may use it.
        delete UserConfig;
        folder().write("config.xml", configFile(keyLine("NotRemindVersion", notRemind)));
        UserConfig = new CXMLConfig("config.xml", false);
    }
    // Builds the report without running the dialog, so no closing key has to be queued. The text
    // is returned by value because the dialog ends with this call.
    std::string built()
    {
        CObjUpdateDlg dialog;
        dialog.buildText();
        return dialog.getText();
    }
};

// The whole report when there is nothing newer: the same text serves an equal version, an older
// one and no file at all.
const char* const kUpToDate = "##    目前已经是最新版本";

TEST_F(UpdateDialogTest, TheReportTellsWhatTheNewestPatchStillReads)
{
    struct Case {
        const char* name;
        std::vector<PatchInfo> patches;
        std::string expected;
    };
    // The empty replay field stops that walk at the patch itself, hence the minimum of V3.40 in
    // its expected text.
    PatchInfo bare = patchOf("V3.40", "兼容", "兼容", "");
    const std::string head = "|N|w发现最新补丁。#补丁版本：|S|wV3.40#|w|N依赖游戏版本：|S|wV3.30#"
                             "|w|N发布日期：|S|w2026-12-01#";
    // The running version is V3.30. In the first case saves go from V3.40 through V3.35 to V3.30,
    // which is not above the running version, so they read as compatible. Replays stop at V3.35,
    // whose field is empty, and V3.35 is above V3.30, so they do not. The second case empties the
    // save field of V3.35 and moves the save minimum up to V3.35.
    const Case cases[] = {
        {"chain reaching the running version",
         {newestPatch(), patchOf("V3.35", "兼容", "兼容", ""), patchOf("V3.30", "", "", "")},
         head + "|w|N存档：|S|w兼容 |w|N(兼容最低V3.30)#|w|N周目：|S|w不兼容 |w|N(兼容最低V3.35)#"
                "|w|N录像：|S|w不兼容 |w|N(兼容最低V3.35)#|w|N补丁类型：增量补丁#|w|N重要性：推荐#"
                "|w|N支持平台：Linux#|w|N补丁描述：#修正了存档的问题。#|w|N注意事项：#|S|b请先备份存档。#"},
        {"chain stopping above it",
         {newestPatch(), patchOf("V3.35", "", "", ""), patchOf("V3.30", "", "", "")},
         head + "|w|N存档：|S|w不兼容 |w|N(兼容最低V3.35)#|w|N周目：|S|w不兼容 |w|N(兼容最低V3.35)#"
                "|w|N录像：|S|w不兼容 |w|N(兼容最低V3.35)#|w|N补丁类型：增量补丁#|w|N重要性：推荐#"
                "|w|N支持平台：Linux#|w|N补丁描述：#修正了存档的问题。#|w|N注意事项：#|S|b请先备份存档。#"},
        {"empty platforms, description and notes",
         {bare, patchOf("V3.30", "", "", "")},
         "|N|w发现最新补丁。#补丁版本：|S|wV3.40#|w|N依赖游戏版本：|S|w#|w|N发布日期：|S|w#"
         "|w|N存档：|S|w兼容 |w|N(兼容最低V3.30)#|w|N周目：|S|w兼容 |w|N(兼容最低V3.30)#"
         "|w|N录像：|S|w不兼容 |w|N(兼容最低V3.40)#|w|N补丁类型：#|w|N重要性：#"},
        {"newest equal to the running version", {patchOf("V3.30", "兼容", "", "")}, kUpToDate},
        {"older than the running version", {patchOf("V3.20", "", "", "")}, kUpToDate},
        {"no file", {}, kUpToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete UpdatePatches;
        UpdatePatches = nullptr;
        // The last case needs the file to be absent, and the others must not find the patches of
        // the case before.
        std::filesystem::remove(folder().file(kUpdatePatchFile));
        if (!c.patches.empty())
            writeUpdate(c.patches);
        // Three different values, and in the first three cases none equals the minimum the report
        // works out for its kind. A walk that left its result in these globals, or mixed them up,
        // would show in the checks below.
        SaveCompatibleVersion = "V3.10";
        CycleCompatibleVersion = "V3.20";
        ReplayCompatibleVersion = "V3.30";
        EXPECT_EQ(built(), c.expected);
        ASSERT_NE(UpdatePatches, nullptr);
        EXPECT_EQ(SaveCompatibleVersion, "V3.10");
        EXPECT_EQ(CycleCompatibleVersion, "V3.20");
        EXPECT_EQ(ReplayCompatibleVersion, "V3.30");
    }
}

TEST_F(UpdateDialogTest, DownloadedTextIsNeverAFormatAndAHugeReportIsCutAtACharacter)
{
    PatchInfo patch = newestPatch();
    // Past the report's limit, within the description's.
    patch.description = "%s%n%d ";
    // Each "字" takes two bytes, so these alone come to about the limit, and the seven bytes before
    // them and the report's own lines push it past. The cut therefore falls inside the
    // description, ahead of the notes.
    for (size_t i = 0; i < CObjUpdateDlg::kReportLimit / 2; ++i)
        patch.description += "字";
    writeUpdate({patch});
    const std::string text = built();
    // With a limit of L the size has to be L-1 or L-2: a cut that would split a character gives up
    // one more byte.
    EXPECT_LT(text.size(), CObjUpdateDlg::kReportLimit);
    EXPECT_GT(text.size(), CObjUpdateDlg::kReportLimit - 3);
    EXPECT_NE(text.find("补丁描述：#%s%n%d 字字"), std::string::npos);
    // Whole characters only: the text ends on the second byte of "字".
    const std::string zi = "字";
    EXPECT_EQ(text.substr(text.size() - 2), zi);
    // The 5 skips "%n%d " itself. What follows is two-byte characters up to the end, so an odd
    // count would mean half a character was left.
    EXPECT_EQ((text.size() - text.find("%n%d ") - 5) % 2, 0u);
}

// The fields come from a downloaded file: a backtick path would be opened
// from the local disk at every layout and drawing, and colour, size and
// style codes would change the report.  They are shown as text (the
// backtick as its full-width form, the bar doubled, control bytes dropped); line breaks stay, and the second byte of a double-byte character
// (億 and 俙 end in the bytes of '|' and '`') is left as it is.
TEST_F(UpdateDialogTest, DownloadedFieldsShowTheirMarkupAsText)
{
    PatchInfo patch = newestPatch();
    patch.requiredVersion = "V3.30`";
    patch.releaseDate = "|r2026";
    patch.patchType = "|3大";
    patch.importance = "\x1B\x05推荐\x1D";
    patch.platforms = "`/usr/lib/x.so`";
    patch.description = "`save/fifo`|w白|a億俙#下一行";
    // Each bar is doubled on its own, so two become four in the expected text.
    patch.notes = "||";
    writeUpdate({patch});
    const std::string text = built();
    for (const char* shown : {"依赖游戏版本：|S|wV3.30｀#", "发布日期：|S|w||r2026#", "补丁类型：||3大#",
                              "重要性：推荐#", "支持平台：｀/usr/lib/x.so｀#",
                              "补丁描述：#｀save/fifo｀||w白||a億俙#下一行#", "注意事项：#|S|b||||#"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    // Nothing of the report is a picture, and it has the colour, size and
    // alpha codes of the report of a patch without markup: the dialog's own.
    const auto codesOf = [](const std::string& report) {
        const int32_t length = int32_t(report.size());
        int codes = 0;
        for (int32_t pos = 0; pos < length;) {
            const RichToken t = nextRichToken(report.c_str(), pos, length);
            EXPECT_NE(t.code, RichCode::Picture) << report.substr(size_t(pos));
            codes += t.code == RichCode::PaletteLetter || t.code == RichCode::Palette || t.code == RichCode::Size ||
                     t.code == RichCode::Alpha;
            pos += t.length;
        }
        return codes;
    };
    const int withMarkup = codesOf(text);
    // The loaded patches are dropped so that the second report comes from the file written next.
    // Both patches fill every field, which matters because empty ones drop their lines, and the
    // codes in them, from the report.
    delete UpdatePatches;
    UpdatePatches = nullptr;
    writeUpdate({newestPatch()});
    EXPECT_EQ(withMarkup, codesOf(built())) << text;
}

TEST_F(UpdateDialogTest, TheLayoutAndTheKeysThatCloseIt)
{
    writeUpdate({newestPatch(), patchOf("V3.30", "", "", "")});
    const std::string before = folder().read("config.xml");
    struct Close {
        const char* name;
        std::function<void(UiHarness&)> input;
    };
    const Close closes[] = {
        {"Return", [](UiHarness& ui) { ui.tapKey(SDLK_RETURN); }},
        {"Escape", [](UiHarness& ui) { ui.tapKey(SDLK_ESCAPE); }},
        {"Space", [](UiHarness& ui) { ui.tapKey(SDLK_SPACE); }},
        {"keypad Enter", [](UiHarness& ui) { ui.tapKey(SDLK_KP_ENTER); }},
        {"right click", [](UiHarness& ui) { ui.clickButton(3, 300, 200); }},
    };
    // A fresh dialog for each way of closing. The input is queued before run(), which returns once
    // the closing one is handled; the child widgets are read after that, so the dialog has to keep
    // them until it is destroyed.
    for (const Close& close : closes) {
        SCOPED_TRACE(close.name);
        CObjUpdateDlg dialog;
        EXPECT_EQ(dialog.getKind(), 114u);
        EXPECT_EQ(dialog.getLayer(), 7);
        EXPECT_EQ(dialog.getParent(), nullptr);
        ui().tapKey(SDLK_DOWN); // scrolls the report, closes nothing
        close.input(ui());
        dialog.run();
        EXPECT_LE(ui().pendingEvents(), 1); // at most the closing key's release
        // The rectangle is x, y, width, height, so the dialog spans 80 to 560 across and 90 to 390
        // down. The text view leaves 27 pixels free at the right and 25 at the bottom.
        EXPECT_EQ(dialog.get_rect(), (ZYR_RECT{80, 90, 480, 300}));
        ASSERT_NE(dialog.getTextView(), nullptr);
        EXPECT_EQ(dialog.getTextView()->get_rect(), (ZYR_RECT{80, 90, 453, 275}));
        EXPECT_EQ(dialog.getTextView()->getLayer(), -1);
        EXPECT_EQ(dialog.getTextView()->getParent(), &dialog);
        EXPECT_FALSE(dialog.getTextView()->background);
        EXPECT_EQ(dialog.getTextView()->getText(), dialog.getText());
        ASSERT_NE(dialog.getRemindBox(), nullptr);
        EXPECT_EQ(dialog.getRemindBox()->getCaption(), "不再提示本补丁");
        EXPECT_EQ(dialog.getRemindBox()->getX(), 85);
        EXPECT_EQ(dialog.getRemindBox()->getY(), 363);
        ASSERT_NE(dialog.getPageButton(), nullptr);
        EXPECT_EQ(dialog.getPageButton()->getCaption(), "打开补丁发布网页");
        EXPECT_EQ(dialog.getPageButton()->getX(), 80 + 480 - 187);
        EXPECT_EQ(dialog.getPageButton()->getY(), 90 + 300 - 30);
        EXPECT_EQ(dialog.getPageButton()->getBorderColor(CObjButton::STATE_NORMAL).packed, 0u);
        EXPECT_EQ(dialog.getPageButton()->getBorderColor(CObjButton::STATE_HOVER).packed, 0xFFFFFFFFu);
        EXPECT_EQ(dialog.getPageButton()->getBorderColor(CObjButton::STATE_PRESSED).packed, 0xFFFFFFFFu);
    }
    // Never ticked: the file is as it was.
    EXPECT_EQ(folder().read("config.xml"), before);
}

// The report stands on a solid ground: the title menu's buttons under it
// (here a white screen) leave no trace between its lines, where the same
// report over a black screen shows the same ground.
TEST_F(UpdateDialogTest, TheReportStandsOnASolidGround)
{
    writeUpdate({newestPatch()});
    CObjUpdateDlg dialog;
    std::vector<std::array<int, 3>> overWhite, overBlack;
    // Fills the whole screen with one grey, draws the dialog over it and samples every tenth
    // pixel. The grid, x 300 to 520 and y 100 to 340, lies inside the text view and above the
    // remind box and page button.
    const auto groundOver = [&](uint8_t under, std::vector<std::array<int, 3>>& ground) {
        ScreenSurface->fillRect(0, 0, 640, 480, under, under, under, 255);
        dialog.draw();
        for (int y = 100; y < 350; y += 10)
            for (int x = 300; x < 530; x += 10)
                ground.push_back(pixel(x, y));
    };
    // Drawn from inside the running loop, when the dialog has been built. Both grounds are taken
    // in one callback, so no input is handled between them and the report stands at the same
    // scroll position.
    at(50, [&] {
        groundOver(255, overWhite);
        groundOver(0, overBlack);
        ui().tapKey(SDLK_ESCAPE);
    });
    dialog.run();
    ASSERT_FALSE(overWhite.empty());
    EXPECT_EQ(overWhite, overBlack) << "what is under the report leaves a trace on its ground";
    std::vector<int> reds;
    for (const auto& p : overWhite)
        reds.push_back(p[0]);
    std::sort(reds.begin(), reds.end());
    // The median, because the grid also meets the letters of the report: bright pixels in less
    // than half of the samples do not move it.
    EXPECT_LT(reds[reds.size() / 2], 40) << "what is under the report shows through its ground";
}

TEST_F(UpdateDialogTest, TheRemindBoxShowsUntilThePlayerSilencedThisPatch)
{
    writeUpdate({newestPatch()});
    struct Case {
        const char* stored;
        bool box;
    };
    // The patch on offer is V3.40. A stored version below it, or none, shows the box; the same or
    // a later one hides it.
    const Case cases[] = {{"", true}, {"V3.35", true}, {"V3.40", false}, {"V3.50", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        writeConfig(c.stored);
        const std::string before = folder().read("config.xml");
        CObjUpdateDlg dialog;
        ui().tapKey(SDLK_ESCAPE);
        dialog.run();
        EXPECT_EQ(dialog.getRemindBox() != nullptr, c.box);
        EXPECT_EQ(folder().read("config.xml"), before);
    }
}

TEST_F(UpdateDialogTest, TickingTheBoxStoresThePatchAtOnce)
{
    writeUpdate({newestPatch()});
    writeConfig("V3.35");
    CObjUpdateDlg dialog;
    // The click waits until the loop runs, since the box's position is read from the built dialog.
    // Escape follows 10 later, so the click is handled before the dialog closes.
    at(10, [&] {
        ASSERT_NE(dialog.getRemindBox(), nullptr);
        ui().clickButton(1, dialog.getRemindBox()->getX() + 8, dialog.getRemindBox()->getY() + 8);
        after(10, [&] { ui().tapKey(SDLK_ESCAPE); });
    });
    dialog.run();
    EXPECT_TRUE(dialog.getRemindBox()->getValue());
    // UserConfig is still alive here, so the value reached the file through the tick and not
    // through the store's deletion.
    EXPECT_EQ(configValue(folder().read("config.xml"), "NotRemindVersion"), "V3.40");
}

TEST_F(UpdateDialogTest, ThePageButtonOpensOnlyWebAddresses)
{
    TempDir bin;
    bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"$RECORD_FILE\"\n");
    ASSERT_EQ(chmod(bin.file("xdg-open").c_str(), 0755), 0);
    const std::string record = bin.file("opener.args");
    ScopedEnv path("PATH", bin.path() + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
    ScopedEnv recordFile("RECORD_FILE", record);
    folder().makeDir("pages");

    struct Case {
        std::string address;
        bool opened;
    };
    // The first address has a space, a semicolon and a command substitution: a shell on the way
    // would change it, so it has to arrive as one untouched argument. The folder "pages" does
    // exist, which shows that a local path is refused for its form and not for being absent.
    const Case cases[] = {
        {"https://mirel.invalid/patch v3.40;$(id)", true},
        {"http://mirel.invalid/", true},
        {"", false},
        {folder().file("pages"), false},
        {"file:///etc/passwd", false},
        {"-https://mirel.invalid/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // No page is nothing to open, and nothing to tell.
        ExpectLogged refused(c.opened || c.address.empty() ? ""
                                                           : "updatepatch.zml: the release page \"" + c.address + "\" of patch ");
        delete UpdatePatches;
        UpdatePatches = nullptr;
        PatchInfo patch = newestPatch();
        patch.releasePage = c.address;
        writeUpdate({patch});
        // The opener appends, so the record of the case before has to go; for a refused address
        // its absence is the proof.
        std::filesystem::remove(record);
        CObjUpdateDlg dialog;
        bool stayedOpen = false;
        after(10, [&] {
            dialog.getPageButton()->click();
            after(10, [&] {
                // A loop still present 10 after the click shows that the button did not close the
                // dialog, whether the address was opened or refused.
                stayedOpen = dialog.getNestedLoop() != nullptr;
                ui().tapKey(SDLK_ESCAPE);
            });
        });
        dialog.run();
        EXPECT_TRUE(stayedOpen);
        if (c.opened)
            EXPECT_EQ(readFileBytes(record), c.address + '\0');
        else
            EXPECT_FALSE(std::filesystem::exists(record));
    }
}

TEST_F(UpdateDialogTest, AltVOpensNothingWhileTheDialogRuns)
{
    writeUpdate({newestPatch()});
    // Both start at the value that fails the test, so a callback that did not run cannot pass for
    // a good result.
    bool second = true, openDuring = false;
    after(10, [&] {
        openDuring = isUpdateDialogOpen();
        second = openUpdateDialog(); // no key queued: a second dialog would never end
        ui().tapKey(SDLK_ESCAPE);
    });
    // Returns after the Escape queued in the callback has closed the dialog, so the locals the
    // callback refers to are still alive when it runs.
    EXPECT_TRUE(openUpdateDialog());
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(second);
    EXPECT_FALSE(isUpdateDialogOpen());
}

} // namespace
