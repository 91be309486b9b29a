// Story dialogue over the message box with the game's data: talk texts, the
// speaker's name and portrait, the lead's name put in.
#include "support/log_guard.h"
#include "ui/ui_callouts.h"
#include "support/pak_builder.h"
#include "world/world_widget_test.h"

#include "files/pak_archive.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/events/dialogue.h"
#include "world/media/role_portraits.h"
#include "world/records/game_data.h"
#include "files/record_files.h"

#include <cstring>

namespace {

// Checks story dialogue by the pixels it leaves on the screen. SetUp fills the global tables with
// two named roles and three talk texts and mounts a pack holding one portrait. A test then
// schedules a callback and calls runTalk or runDialogue, which blocks while the box is open. The
// callback runs inside that wait, inspects the box and taps space so that the call returns. The
// tables, PackSet and the portrait callout are globals, so TearDown takes the latter two back
// before the base class cleans up.
class DialogueTest : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        gameData.allocateRecordTables(3, 0, 0, 0, 0);
        setRole(0, "叶归舟", 3);
        setRole(1, "贺伯", 0);
        gameData.GameStateWords[StateWord::surnameLength] = 1;
        // Talk texts 0..2.
        const std::string texts[] = {"", "&$，醒醒！", "%，河上起雾了。"};
        std::string index, data;
        for (const std::string& t : texts) {
            // The index stores where each text ends, terminator included, so the empty text 0 ends
            // at 1 and text 1 starts there.
            data += t;
            data += '\0';
            const int32_t end = int32_t(data.size());
            index.append(reinterpret_cast<const char*>(&end), 4);
        }
        splitIdxGrp(reinterpret_cast<const uint8_t*>(index.data()), uint32_t(index.size()),
                    reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), gameData.TalkTexts,
                    "talk.idx", "talk.grp");
        // Head 3: opaque in (300, 200) .. (400, 300), clear elsewhere, in the pack.
        writeMaskedPicture("staging-head.png", 560, 400, ZYR_RECT{300, 200, 100, 100}, 20, 220, 120);
        ASSERT_TRUE(buildTestPak(folder().file("staging"), folder().file("pak/heads.pak"),
                                 {{"resource/head/3.png", folder().read("staging-head.png")}}));
        // The list file and the pack it names must both exist before the archive is opened from
        // the list.
        folder().write("pak/pak.txt", "pak/heads.pak\n");
        PackSet = new CPakArchive("pak/pak.txt");
        uiCallouts.rolePortrait = loadRolePortrait; // as the program hands it down
        startFrameTimer();
    }
    void TearDown() override
    {
        uiCallouts.rolePortrait = nullptr;
        delete PackSet;
        PackSet = nullptr;
        WorldWidgetTest::TearDown();
    }

    static void setRole(int role, const char* name, int16_t head)
    {
        RoleRecord& r = gameData.RoleTable[role];
        // A name of ten bytes fills the field and gets no terminator; a shorter one is padded with
        // zeros.
        std::strncpy(r.text(RoleField::Name), name, 10);
        r[RoleField::Figure] = head;
    }

    // White pixels of the screen within the rectangle.
    int whiteInk(const ZYR_RECT& r)
    {
        int count = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                count += pixel(x, y) == std::array<int, 3>{255, 255, 255};
        return count;
    }
};

TEST_F(DialogueTest, TheLeadStandInShowsTheLeadsPortraitAndNameWithTheNamePutIn)
{
    CObjMsgBox box(nullptr);
    // Proves that the callback ran; without it the test would pass even if the box had never
    // waited.
    bool checked = false;
    at(60, [&] {
        forceRedraw();
        EXPECT_EQ(box.getSpeaker(), 0);
        EXPECT_STREQ(box.getText(), "叶归舟，醒醒！");
        EXPECT_EQ(pixel(380, 330), (std::array<int, 3>{20, 220, 120}));  // the portrait
        EXPECT_EQ(pixel(330, 330), (std::array<int, 3>{0, 0, 0}));       // clear around it
        EXPECT_GT(whiteInk(ZYR_RECT{24, 5, 74, 30}), 20);               // the name, centred on x 60
        // No ink left of x 22 shows that the name is not simply drawn from the left edge.
        EXPECT_EQ(whiteInk(ZYR_RECT{0, 0, 22, 40}), 0);
        EXPECT_GT(whiteInk(ZYR_RECT{110, 60, 480, 100}), 20);           // the text
        checked = true;
        ui().tapKey(SDLK_SPACE);
    });
    runTalk(box, 1, 1365, 0, 0);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(DialogueTest, ASpeakerThatIsNoRoleShowsNoPortraitAndNoName)
{
    // Role 50 lies beyond the three roles of the table; 1366 is tried with the lead's head set to
    // 0.
    for (int32_t speaker : {50, 1366}) {
        if (speaker == 1366)
            gameData.RoleTable[0][RoleField::Figure] = 0; // the lead without a head: no stand-in
        CObjMsgBox box(nullptr);
        after(60, [&] {
            forceRedraw();
            EXPECT_EQ(box.getSpeaker(), -1) << speaker;
            EXPECT_EQ(whiteInk(ZYR_RECT{0, 0, 110, 40}), 0) << speaker;
            EXPECT_GT(whiteInk(ZYR_RECT{110, 60, 480, 100}), 20) << speaker;
            ui().tapKey(SDLK_SPACE);
        });
        runTalk(box, 2, speaker, 0, 0);
    }
}

TEST_F(DialogueTest, ATalkNumberOutsideTheTextsShowsNothing)
{
    // The texts are 0 to 2, so 3 is the first number past them. No key press is scheduled here:
    // the call has to return by itself.
    for (int32_t talk : {-1, 3, 100000}) {
        ExpectLogged missing("Talk text " + std::to_string(talk) + " does not exist (the talk texts hold 3).");
        CObjMsgBox box(nullptr);
        runTalk(box, talk, 1, 0, 0);
        EXPECT_FALSE(box.isVisible()) << talk;
        EXPECT_EQ(elapsed(), 0u) << talk; // nothing waited
    }
}

TEST_F(DialogueTest, ASpeakersNameIsTakenWithinItsFieldAndNarrationHasNone)
{
    // Reading must stop after these ten bytes, or the record's next field would run into the name.
    std::memcpy(gameData.RoleTable[1].text(RoleField::Name), "老艄公贺伯", 10); // full, unterminated
    CObjMsgBox box(nullptr);
    at(60, [&] {
        forceRedraw();
        EXPECT_EQ(box.getSpeaker(), 1);
        const TestPicture& frame = kDialogueFrameTestPicture;
        EXPECT_EQ(pixel(5, 165), (std::array<int, 3>{frame.r, frame.g, frame.b}));
        ui().tapKey(SDLK_SPACE);
    });
    // The same box serves both calls, so the second one also shows that the first speaker and name
    // are gone.
    runDialogue(box, "一句话", 1, 0, 0);
    at(200, [&] {
        forceRedraw();
        EXPECT_EQ(box.getSpeaker(), -1);
        const TestPicture& frame = kNarrationFrameTestPicture;
        EXPECT_EQ(pixel(5, 165), (std::array<int, 3>{frame.r, frame.g, frame.b}));
        EXPECT_EQ(whiteInk(ZYR_RECT{0, 0, 110, 40}), 0);
        ui().tapKey(SDLK_SPACE);
    });
    // Role 1 is passed again, but with 2 as the next argument the box takes the narration frame
    // and reports no speaker.
    runDialogue(box, "旁白", 1, 2, 0);
}

} // namespace
