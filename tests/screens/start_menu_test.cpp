// The title menu: its buttons from the profile, the keys, the mouse, the
// functions that are not built yet, quitting; the patch notice.
#include "support/game_process.h"
#include "world/world_widget_test.h"

#include "base/zyr_exception.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "patch/patch_config.h"
#include "screens/start_menu.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "world/saves/cycle_profile.h"
#include "world/records/game_data.h"

#include <SDL/SDL.h>

#include <filesystem>
#include <memory>

namespace {

// Runs the title menu and the patch notice against files in the test's folder and checks what they
// leave in memory and on disk. A menu is built from the global profile and then handed messages
// directly, so its answer and new selection can be read straight after the call. The profile has
// to be set before the build, since the number of buttons follows from it. The patch tests write a
// patch store, run the check and compare the status line's last text; their fixture clears the
// globals that would otherwise carry over.
class StartMenuTest : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        // The pictures have to be in place before a menu is built: with a button picture missing,
        // the process ends with status 1.
        writeTitlePictures(folder().path());
        ui().clock().armWatchdog(600000);
    }

    std::unique_ptr<CObjStartMenu> builtMenu()
    {
        auto menu = std::make_unique<CObjStartMenu>(nullptr);
        menu->build();
        menu->selected = 1;
        menu->refresh();
        return menu;
    }

    // The key data lives on this function's stack, so it is valid for the one call. The result is
    // the menu's answer: 1 for a message it took.
    static int32_t pressKey(CObjStartMenu& menu, int32_t key)
    {
        KeyMessageData data{key, 0};
        return menu.handle_message(MSG_KEY, KEY_PRESS, &data);
    }

    // Companions recorded for difficulty `d` (1..5), written with the
    // profile's writer and read back.
    static void recordCompanionFor(int difficulty)
    {
        setCycleProfileDefaults();
        // Difficulties count from 1 and the sets from 0, so difficulty 2 fills set 1.
        gameData.DifficultyMetRoles[size_t(difficulty - 1)].insert(56);
        ASSERT_EQ(writeCycleProfile(), 0);
        // Clearing memory between writing and reading leaves the file as the one source of the
        // companion; otherwise the value inserted above could hide a failed round trip.
        setCycleProfileDefaults();
        ASSERT_EQ(readCycleProfile(), 0);
    }
};

TEST_F(StartMenuTest, FiveButtonsWithoutCompanionsNineOnceOneIsRecordedForDifficultyTwoToFour)
{
    EXPECT_EQ(builtMenu()->getButtons().size(), 5u); // no profile read at all
    recordCompanionFor(5);
    EXPECT_EQ(builtMenu()->getButtons().size(), 5u); // difficulty 5 is not consulted
    for (int d : {2, 3, 4}) {
        SCOPED_TRACE(d);
        recordCompanionFor(d);
        auto menu = builtMenu();
        ASSERT_EQ(menu->getButtons().size(), 9u);
        EXPECT_EQ(menu->getButtons()[5]->getX(), 133);
        EXPECT_EQ(menu->getButtons()[8]->getY(), 342);
    }
}

// Left and right move by one, up and down by four, and the result is held between 0 and the last
// button. Up from 2 gives -2 and so 0; down from 1 gives 5; down from 4 gives 8 with nine buttons
// but stays at 4 with five.
TEST_F(StartMenuTest, ArrowsMoveTheSelectionAndClampIt)
{
    struct Case {
        int buttons;
        int from;
        int key;
        int to;
    } cases[] = {
        {5, 2, KEYSYM_UP, 0},    {9, 2, KEYSYM_UP, 0},    {9, 4, KEYSYM_DOWN, 8}, {5, 4, KEYSYM_DOWN, 4},
        {5, 4, KEYSYM_RIGHT, 4}, {9, 8, KEYSYM_RIGHT, 8}, {9, 0, KEYSYM_LEFT, 0}, {9, 1, KEYSYM_DOWN, 5},
        {9, 6, KEYSYM_UP, 2},    {5, 1, KEYSYM_RIGHT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << " buttons, from " << c.from << " key " << c.key);
        if (c.buttons == 9)
            recordCompanionFor(2);
        else
            setCycleProfileDefaults();
        auto menu = builtMenu();
        ASSERT_EQ(menu->getButtons().size(), size_t(c.buttons));
        // No refresh follows here: the key itself has to bring the button states in line with the
        // new selection.
        menu->selected = c.from;
        EXPECT_EQ(pressKey(*menu, c.key), 1);
        EXPECT_EQ(menu->selected, c.to);
        for (int i = 0; i < c.buttons; ++i)
            EXPECT_EQ(menu->getButtons()[size_t(i)]->getState(), i == c.to ? 1 : 0) << i;
    }
}

TEST_F(StartMenuTest, EveryOtherKeyIsSwallowedAndHoverSelects)
{
    auto menu = builtMenu();
    EXPECT_EQ(menu->selected, 1); // "loadgame" highlighted at the start
    for (int key : {int('a'), int(KEYSYM_ESCAPE), int(SDLK_F1), int(KEYSYM_PAGEDOWN)}) {
        EXPECT_EQ(pressKey(*menu, key), 1) << key;
        EXPECT_EQ(menu->selected, 1) << key;
    }
    CObjButton* authors = menu->getButtons()[3];
    // The notice carries the button's address, and the menu has to find the index from it. The
    // stranger below is not among its buttons, so those notices are answered with 0 and change
    // nothing.
    EXPECT_EQ(menu->handle_message(MSG_NOTICE, NOTICE_HOVER, authors), 1);
    EXPECT_EQ(menu->selected, 3);
    EXPECT_EQ(authors->getState(), CObjButton::STATE_HOVER);
    EXPECT_FALSE(authors->resetOnLeave); // leaving keeps the highlight
    CObjButton stranger(nullptr, nullptr);
    EXPECT_EQ(menu->handle_message(MSG_NOTICE, NOTICE_HOVER, &stranger), 0);
    EXPECT_EQ(menu->handle_message(MSG_NOTICE, NOTICE_CLICKED, &stranger), 0);
    EXPECT_EQ(menu->selected, 3);
}

TEST_F(StartMenuTest, QuitEndsThroughTheGameQuitException)
{
    auto menu = builtMenu();
    menu->selected = 4;
    try {
        pressKey(*menu, KEYSYM_RETURN);
        ADD_FAILURE() << "the quit button returned";
    } catch (const ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_GAME_QUIT);
    }
}

TEST_F(StartMenuTest, TheFunctionsNotBuiltYetSayTheirMessageAndTheMenuComesBack)
{
    // Buttons 6 to 8 exist only in the menu of nine, so a companion is recorded first.
    recordCompanionFor(3);
    auto menu = builtMenu();
    menu->set_visible(true);
    menu->set_enabled(true);
    for (int index : {6, 7, 8}) {
        SCOPED_TRACE(index);
        // Scheduled before the click, because handling it does not return until the message box is
        // closed.
        after(20, [&] { ui().tapKey(SDLK_RETURN); }); // closes the message box
        CObjButton* button = menu->getButtons()[size_t(index)];
        EXPECT_EQ(menu->handle_message(MSG_NOTICE, NOTICE_CLICKED, button), 1);
        EXPECT_EQ(menu->selected, index);
        for (CObjButton* b : menu->getButtons())
            EXPECT_TRUE(b->isVisible());
    }
}

TEST_F(StartMenuTest, AMissingButtonPictureEndsTheProgramWithAFailingStatus)
{
    std::filesystem::remove(folder().file("resource/start_ui/quitgame_a.png"));
    // The menu is built in a child process, so the exit ends that process and the test run goes
    // on.
    EXPECT_EXIT(
        {
            CObjStartMenu menu(nullptr);
            menu.build();
        },
        testing::ExitedWithCode(1), "");
}

class PatchNoticeTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The notice is given once per run, so the mark left by an earlier test in the same
        // process has to go first.
        resetPatchNotice();
        AutoUpdate = 1;
        forgetStatus();
    }
    void TearDown() override
    {
        delete UpdatePatches;
        UpdatePatches = nullptr;
        delete UserConfig;
        UserConfig = nullptr;
        resetPatchNotice();
        WidgetTest::TearDown();
    }
    void writeNewestPatch(const std::string& version)
    {
        std::unique_ptr<CPatchConfig> store(openUpdatePatches());
        PatchInfo patch;
        patch.version = version;
        store->addPatch(patch);
        ASSERT_TRUE(store->save());
    }
    // The status line's last text is kept after it closed: start from another one.
    static void forgetStatus() { showStatusMessage(0, "%s", "-"); }
    static bool noticeShown()
    {
        return std::string(statusMessageText()) == "发现新的补丁，按alt-v查看。";
    }
};

TEST_F(PatchNoticeTest, ANewerPatchIsToldOncePerRun)
{
    writeNewestPatch("V3.31");
    checkPatchNotice();
    EXPECT_TRUE(noticeShown());
    forgetStatus();
    checkPatchNotice();
    EXPECT_FALSE(noticeShown());
}

TEST_F(PatchNoticeTest, NothingForTheRunningVersionAForgottenPatchOrWithoutUpdates)
{
    // Versions do not compare as whole numbers after the point: V3.31 is newer than the forgotten
    // V3.305, though 305 is more than 31, and V3.4 is newer than the running V3.30. A null newest
    // stands for no patch file at all.
    struct Case {
        const char* newest;
        const char* forgotten;
        int autoUpdate;
        bool shown;
    } cases[] = {
        {"V3.30", "", 1, false},     {"V3.31", "V3.31", 1, false}, {"V3.31", "V3.40", 1, false},
        {"V3.31", "V3.305", 1, true}, {"V3.31", "", 0, false},     {"V3.4", "", 1, true},
        {nullptr, "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.newest ? c.newest : "none") << " / " << c.forgotten);
        // Left in place, the file would carry an earlier case's patches into this one.
        std::filesystem::remove(folder().file("updatepatch.zml"));
        if (c.newest)
            writeNewestPatch(c.newest);
        delete UserConfig;
        UserConfig = new CXMLConfig(folder().file("config.xml"), false);
        if (*c.forgotten)
            UserConfig->setString("NotRemindVersion", c.forgotten, "");
        AutoUpdate = c.autoUpdate;
        resetPatchNotice();
        forgetStatus();
        const auto before = std::filesystem::exists(folder().file("updatepatch.zml"))
                                ? std::filesystem::last_write_time(folder().file("updatepatch.zml"))
                                : std::filesystem::file_time_type();
        checkPatchNotice();
        EXPECT_EQ(noticeShown(), c.shown);
        // Released before the next case replaces the file, which then has to be read anew.
        delete UpdatePatches;
        UpdatePatches = nullptr;
        // The notice never writes the updater's file.
        EXPECT_EQ(std::filesystem::exists(folder().file("updatepatch.zml")), c.newest != nullptr);
        if (c.newest) {
            EXPECT_EQ(std::filesystem::last_write_time(folder().file("updatepatch.zml")), before);
        }
    }
}

} // namespace
