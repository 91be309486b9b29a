// The opening and the endings: pictures with their texts in order, then the
// ending's script; the place word, missing files and what is left behind.
#include "world/media/cutscenes.h"

#include "support/log_guard.h"
#include "support/small_game.h"
#include "support/text.h"
#include "world/world_widget_test.h"

#include "graphics/surface_factory.h"
#include "ui/objects/zyr_object.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"
#include "ui/widgets/obj_picbox.h"
#include "world/media/animation_script.h"
#include "world/records/game_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A cut scene holds the test inside its own call until it is over, so these tests watch it from a
// timer. Before the call, readAlong() books a reading; a reading notes the picture's colour and
// the waiting text in shown, presses Return to move the scene on and books the next one. Once the
// call returns, a test compares shown, the log and the draw layers with what it expects.
class CutSceneTest : public WorldWidgetTest {
protected:
    void SetUp() override
    {
        WorldWidgetTest::SetUp();
        // Start from a place other than Ending, so that the change made by playEnding() can be
        // seen.
        gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
    }

    // Writes a 64 x 48 PNG of a single colour. A single pixel is then enough to tell which picture
    // is on screen.
    void solid(const std::string& path, uint8_t r, uint8_t g, uint8_t b)
    {
        std::unique_ptr<CGraphInterface> s(createSurface(64, 48, 0));
        s->fillRect(0, 0, 64, 48, r, g, b, 255);
        // The test folder need not have the picture's subfolder yet, and saving needs it.
        std::filesystem::create_directories(std::filesystem::path(folder().file(path)).parent_path());
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(s->savePNG(folder().file(path).c_str()), 0);
    }

    // The picture box of the cut-scene frame in layer 2, or null.
    static CObjPicBox* pictureBox()
    {
        const ObjectList& layer = DrawLayer[LAYER_SCREENS];
        // The list ends at the address of its tail node, not at null, and the tail carries no
        // object.
        for (const ListNode* n = layer.head.next; n != &layer.tail; n = n->next) {
            auto* frame = static_cast<ZYR_Object*>(n->data);
            for (const ListNode* c = frame->firstChildNode(); c != frame->childrenEnd(); c = c->next)
                if (auto* box = dynamic_cast<CObjPicBox*>(static_cast<ZYR_Object*>(c->data)))
                    return box;
        }
        return nullptr;
    }

    // The text of the message box waiting for a key, or "".
    static std::string waitingText()
    {
        // Looks through the message boxes for the first visible one that has a text.
        const ObjectList& layer = DrawLayer[LAYER_MSGBOXES];
        for (const ListNode* n = layer.head.next; n != &layer.tail; n = n->next) {
            auto* box = dynamic_cast<CObjMsgBox*>(static_cast<ZYR_Object*>(n->data));
            // The status bar is passed over, since its hint would otherwise be taken for the
            // scene's text. A null text must not reach std::string.
            if (box && box != StatusMessageBar && box->isVisible() && box->getText())
                return box->getText();
        }
        return "";
    }

    static size_t layerSize(int layer)
    {
        size_t n = 0;
        for (const ListNode* p = DrawLayer[layer].head.next; p != &DrawLayer[layer].tail; p = p->next)
            ++n;
        return n;
    }

    // From now on, every 200 ms: what shows ("picture colour: text", or
    // "script" while the ending's script plays), then Return.  A new call
    // ends the earlier chain.
    void readAlong()
    {
        shown.clear();
        // The number is copied into the booked timer. A reading left over from an earlier chain
        // finds that it no longer matches, and stops without booking another.
        const int generation = ++readings;
        after(100, [this, generation] { readOnce(generation); });
    }
    void readOnce(int generation)
    {
        if (generation != readings)
            return;
        std::string seen;
        // The script goes first: while its canvas exists, picture and text are not looked at.
        if (AnimationScriptCanvas) {
            seen = "script";
        } else {
            CObjPicBox* box = pictureBox();
            if (box && box->isVisible() && box->getSurface()) {
                // The test pictures have one colour throughout, so (10, 10) stands for the whole
                // picture.
                const ZYR_COLOR c = box->getSurface()->getPixel(10, 10);
                seen = std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
            } else {
                // Without a picture the reading still goes on to the text, giving for example
                // "none: four".
                seen = "none";
            }
            seen += ": " + waitingText();
        }
        // A screen that stands for several readings is noted once. Two pieces in a row with the
        // same picture and the same text would also merge, so the test texts differ.
        if (shown.empty() || shown.back() != seen)
            shown.push_back(seen);
        // Press the key after noting, as it may take away the text just read.
        ui().tapKey(SDLK_RETURN);
        after(200, [this, generation] { readOnce(generation); });
    }

    // Ending 0 runs through end.png to end3.png, while 4 and 5 have a picture and a text of their
    // own. The colours all differ, so a wrong picture or a wrong order shows up in the readings.
    void writeEndingFiles()
    {
        solid("resource/end.png", 10, 0, 0);
        solid("resource/end1.png", 20, 0, 0);
        solid("resource/end2.png", 30, 0, 0);
        solid("resource/end3.png", 40, 0, 0);
        solid("resource/end4.png", 0, 40, 0);
        solid("resource/end5.png", 0, 0, 50);
        folder().write("resource/text/end.txt", "zero*");
        folder().write("resource/text/end1.txt", "one*");
        folder().write("resource/text/end2.txt", "two*");
        // Two pieces on one picture. The words after the last '*' are not closed by one and so
        // never appear.
        folder().write("resource/text/end3.txt", "three a*three b*not shown");
        folder().write("mirel/text/end4.txt", "four*");
        folder().write("mirel/text/end5.txt", "five*");
        folder().write("mirel/ani_script/ending_ani.txt", "[0:00.50] end\r\n");
    }

    std::vector<std::string> shown;
    int readings = 0;
};

struct EndingCase {
    int n;
    std::vector<std::string> shown;
    int readings = 0;
};

TEST_F(CutSceneTest, EachEndingShowsItsPicturesAndTextsInOrderThenTheScript)
{
    writeEndingFiles();
    // Ending 0 gives "40,0,0" twice because end3.txt holds two pieces. Ending 2 has no pictures of
    // its own: end2.png belongs to the run of ending 0, so the script comes at once.
    const EndingCase cases[] = {
        {0,
         {"10,0,0: zero", "20,0,0: one", "30,0,0: two", "40,0,0: three a", "40,0,0: three b", "script"}},
        {4, {"0,40,0: four", "script"}},
        {5, {"0,0,50: five", "script"}},
        {2, {"script"}},
    };
    for (const EndingCase& c : cases) {
        shown.clear();
        // The ending before has left Ending here; without this reset the check below would pass
        // even if nothing set the word.
        gameData.GameStateWords[StateWord::currentPlace] = Place::Scene;
        // Must come before playEnding(), which returns when the ending is over.
        readAlong();
        LoggedSince logged;
        playEnding(c.n);
        EXPECT_EQ(logged.consoleText(), "") << c.n;
        EXPECT_EQ(shown, c.shown) << c.n;
        EXPECT_EQ(gameData.GameStateWords[StateWord::currentPlace], Place::Ending);
        EXPECT_STREQ(statusMessageText(), "提示：正在播放结局动画，可按Esc或鼠标右键跳过");
        for (int layer : {LAYER_SCREENS, LAYER_ANIMATION_SCRIPTS, LAYER_MSGBOXES})
            EXPECT_EQ(layerSize(layer), 0u) << c.n << " layer " << layer;
        EXPECT_EQ(AnimationScriptCanvas, nullptr);
    }
}

TEST_F(CutSceneTest, MissingPicturesAndTextsAreSkippedAndTheScriptStillPlays)
{
    // Ending 4 keeps its text but lacks its picture; ending 5 lacks both.
    folder().write("mirel/text/end4.txt", "four*");
    folder().write("mirel/ani_script/ending_ani.txt", "[0:00.50] end\r\n");
    readAlong();
    ExpectLogged noPicture("cannot be loaded: the ending's text is shown without it.");
    ExpectLogged noText("mirel/text/end5.txt cannot be read: its text is not shown.");
    LoggedSince logged;
    playEnding(4);
    playEnding(5);
    const std::string log = logged.consoleText();
    // One chain of readings spans both endings. Ending 5 adds just a second "script", which merges
    // with the one before it.
    EXPECT_EQ(shown, (std::vector<std::string>{"none: four", "script"}));
    EXPECT_EQ(linesOf(log),
              (std::vector<std::string>{"resource/end4.png cannot be loaded: the ending's text is shown without it.",
                                        "resource/end5.png cannot be loaded: the ending's text is shown without it.",
                                        "mirel/text/end5.txt cannot be read: its text is not shown."}));
    EXPECT_EQ(layerSize(LAYER_SCREENS), 0u);
}

TEST_F(CutSceneTest, TheOpeningDarkensItsPictureUnderTheText)
{
    solid("resource/open.png", 200, 100, 50);
    folder().write("mirel/text/start.txt", "the river*the ferry*");
    readAlong();
    LoggedSince logged;
    playOpeningIntro();
    EXPECT_EQ(logged.consoleText(), "");
    // (200, 100, 50) under (1, 1, 1) at alpha 127: about half (SDL rounds up).
    EXPECT_EQ(shown, (std::vector<std::string>{"102,51,26: the river", "102,51,26: the ferry"}));
    EXPECT_EQ(layerSize(LAYER_SCREENS), 0u);
    EXPECT_EQ(layerSize(LAYER_MSGBOXES), 0u);
}

// The opening calls the lead by the name the player gave, as the talks do:
// '&' the surname, '$' the given name, '%' the name's last character.  A
// name is put in once its piece is cut, so that a '*' in it parts nothing,
// and it is shown as it is, never read as the text's codes.
class OpeningWithALead : public CutSceneTest, protected SmallGame {};

TEST_F(OpeningWithALead, TheOpeningCallsTheLeadByTheNameThePlayerGave)
{
    struct Case {
        const char* name;
        std::string lead;
        int surname;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"a two-character surname", "欧阳小舟子", 2,
         {"102,51,26: 今天，欧阳小舟子十七岁了。", "102,51,26: 欧阳家的船。", "102,51,26: 子"}},
        {"a name with a star", "叶*舟", 1, {"102,51,26: 今天，叶*舟十七岁了。", "102,51,26: 叶家的船。", "102,51,26: 舟"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGame();
        setRoleName(0, c.lead);
        // The surname is counted in characters, not bytes: with 2, "欧阳小舟子" parts into "欧阳" and
        // "小舟子".
        header()[StateWord::surnameLength] = int16_t(c.surname);
        solid("resource/open.png", 200, 100, 50);
        // The line breaks after each '*' are not part of the next piece; the expected texts have
        // none.
        folder().write("mirel/text/start.txt", "今天，&$十七岁了。*\r\n&家的船。*\r\n%*");
        readAlong();
        playOpeningIntro();
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(CutSceneTest, WithoutItsPictureTheOpeningShowsItsTextOnBlack)
{
    folder().write("mirel/text/start.txt", "the river*");
    readAlong();
    ExpectLogged black("resource/open.png cannot be loaded: the opening shows a black picture.");
    LoggedSince logged;
    playOpeningIntro();
    EXPECT_EQ(linesOf(logged.consoleText()),
              std::vector<std::string>{"resource/open.png cannot be loaded: the opening shows a black picture."});
    // Not 0,0,0: the opening's (1, 1, 1) at alpha 127 also lies over the black picture, and the
    // half it adds is rounded up to 1.
    EXPECT_EQ(shown, (std::vector<std::string>{"1,1,1: the river"}));
}

TEST_F(CutSceneTest, AnOpeningLeftByTheWatchdogLeavesNothingBehind)
{
    solid("resource/open.png", 200, 100, 50);
    folder().write("mirel/text/start.txt", "waits for ever*");
    // No readings are booked here, so no key comes and the text waits until the watchdog throws.
    ui().clock().armWatchdog(2000);
    EXPECT_THROW(playOpeningIntro(), WatchdogExpired);
    // A fresh limit for the rest of the test, now that the short one has run out.
    ui().clock().armWatchdog(60000);
    // The exception passes through playOpeningIntro(), so the frame and the message box must be
    // taken down on that way out too.
    EXPECT_EQ(layerSize(LAYER_SCREENS), 0u);
    EXPECT_EQ(layerSize(LAYER_MSGBOXES), 0u);
}

} // namespace
