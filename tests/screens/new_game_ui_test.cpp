#include "screens/new_game_ui.h"

#include "screens/key_shorthands.h"
#include "screens/screens_fixture.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_msgbox.h"
#include "graphics/rich_text.h"
#include "ui/widgets/widget_input.h"
#include "world/records/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The screen, recording the page and selection after every key it handles.
class ProbedScreen : public CObjNewGameUI {
public:
    struct Step {
        int32_t page, selection;
        bool operator==(const Step& o) const { return page == o.page && selection == o.selection; }
    };
    std::vector<Step> steps;
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        const int32_t result = CObjNewGameUI::handle_message(type, code, data);
        if (type == MSG_KEY && code == KEY_PRESS)
            steps.push_back({getPage(), getSelection()});
        return result;
    }
};

std::ostream& operator<<(std::ostream& out, const ProbedScreen::Step& s)
{
    return out << "(" << s.page << "," << s.selection << ")";
}

class NewGameScreenTest : public ScreensTest {
protected:
    void queue(const std::vector<int>& keys)
    {
        for (int key : keys)
            ui().tapKey(key);
    }
    // The offered options of a page: the indexes with a button.
    static std::vector<int> offered(const CObjNewGameUI& screen, int page)
    {
        std::vector<int> indexes;
        const std::vector<CObjButton*>& buttons = screen.pageButtons(page);
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i])
                indexes.push_back(int(i));
        return indexes;
    }
};

struct PathCase {
    const char* name;
    int32_t unlocked;
    std::vector<uint32_t> best;
    std::vector<int> keys;
    int32_t result;
    std::vector<int32_t> choices; // playthrough, difficulty, battle mode, lead kind, sex, talent
    int32_t lastPage;
    std::vector<int> difficultiesOffered;
};

TEST_F(NewGameScreenTest, PagePathsFollowTheAnswersAndTheProfile)
{
    const PathCase cases[] = {
        // One unlocked playthrough: Right cannot leave "一周目".
        {"one playthrough", 1, {}, {RT, RT, R, RT, RT, R, R, R, RT, R, D, RT, R}, 0, {0, 2, 0, 0, 1, 6}, 5,
         {0, 1, 2, 3, 4}},
        // The third playthrough offers the difficulties the second was finished with.
        {"later playthrough", 3, {4, 2}, {RT, RT, R, RT, RT, RT, R, R, R, R, R}, 0, {2, 1, 0, 0, 0, 0}, 5, {0, 1}},
        {"second playthrough, best 5", 2, {5}, {RT, R, RT, RT, RT, RT, R, LT, R, RT, R, R, R}, 0, {1, 4, 1, 0, 0, 0},
         5, {0, 1, 2, 3, 4}},
        // A previous playthrough finished at no difficulty still offers 江湖少侠.
        {"best difficulty 0", 2, {0}, {RT, R, RT, R, R}, 0, {1, 0, 0, 0, 0, 0}, 2, {0}},
        {"no best recorded", 6, {3, 3, 3, 3}, {RT, RT, RT, RT, RT, R, RT, R, RT, R}, 0, {5, 0, 1, 0, 0, 0}, 2, {0}},
        // 江湖少侠 ends right after the battle mode.
        {"江湖少侠", 1, {}, {R, R, RT, R}, 0, {0, 0, 1, 0, 0, 0}, 2, {0, 1, 2, 3, 4}},
        // Escape on the first row cancels.
        {"cancel", 2, {3}, {RT, E}, 1, {-1, 0, 0, 0, 0, 0}, 0, {}},
        // Up and Down move only on the talent rows.
        {"talent rows", 1, {}, {R, U, D, RT, R, D, R, U, R, D, R, D, D, RT, RT, U, R}, 0, {0, 1, 0, 0, 0, 2}, 5,
         {0, 1, 2, 3, 4}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeProfile(c.unlocked, c.best);
        ProbedScreen screen;
        queue(c.keys);
        EXPECT_EQ(screen.run(), c.result);
        const std::vector<int32_t> choices = {screen.playthroughIndex, screen.difficultyIndex, screen.battleModeIndex,
                                              screen.leadKindIndex,    screen.sexIndex,        screen.talentIndex};
        EXPECT_EQ(choices, c.choices);
        EXPECT_EQ(screen.getPage(), c.lastPage);
        EXPECT_EQ(screen.chosenCompanion, 0);
        EXPECT_EQ(offered(screen, 0).size(), size_t(std::min(c.unlocked, 6)));
        if (c.lastPage >= 1) {
            EXPECT_EQ(offered(screen, 1), c.difficultiesOffered);
        }
        EXPECT_FALSE(screen.isVisible());
    }
}

TEST_F(NewGameScreenTest, UpAndDownAreConsumedEverywhereButMoveOnlyOnTheTalentPage)
{
    writeProfile(1, {});
    ProbedScreen screen;
    queue({R, RT, U, D, R, R, R, R, D, RT, U, U, LT, D, E, E, E, E, E, E});
    screen.run();
    using S = ProbedScreen::Step;
    const std::vector<S> expected = {
        {1, 0},                 // R: difficulty row
        {1, 1}, {1, 1}, {1, 1}, // RT, then Up and Down do nothing
        {2, 0}, {3, 0}, {4, 0}, {5, 0}, // R R R R: talent row
        {5, 5}, {5, 6}, {5, 1}, {5, 1}, {5, 0}, {5, 5}, // D RT U U LT D
        {4, 0}, {3, 0}, {2, 0}, {1, 1}, {0, 0}, // Escapes walk back, each with the earlier answer
        {0, 0},                                 // and the last one cancels
    };
    EXPECT_EQ(screen.steps, expected);
    EXPECT_EQ(screen.playthroughIndex, -1);
}

TEST_F(NewGameScreenTest, EscapeFromTheLeadKindRowReturnsToTheBattleModeChosen)
{
    writeProfile(1, {});
    ProbedScreen screen;
    // 江湖大侠, 半即时制, then back: the battle-mode row comes back with
    // 半即时制 highlighted and its buttons enabled; Return answers it again.
    queue({R, RT, R, RT, R, E, R, R, R, R});
    EXPECT_EQ(screen.run(), 0);
    EXPECT_EQ(screen.steps[5], (ProbedScreen::Step{2, 1}));
    EXPECT_EQ(screen.battleModeIndex, 1);
    EXPECT_EQ(screen.getPage(), 5);
    // The rows answered stay disabled in the look of their answer.
    ASSERT_EQ(screen.pageButtons(2).size(), 2u);
    EXPECT_FALSE(screen.pageButtons(2)[1]->isEnabled());
    EXPECT_EQ(screen.pageButtons(2)[1]->getState(), CObjButton::STATE_HOVER);
    EXPECT_EQ(screen.pageButtons(2)[0]->getState(), CObjButton::STATE_NORMAL);
}

TEST_F(NewGameScreenTest, WulinShenhuaOffersOnlyHalfRealTimeAndOnlyTheUsualLead)
{
    writeProfile(1, {});
    ProbedScreen screen;
    queue({R, LT, RT, RT, RT, RT, R});
    // Leave the loop after the difficulty answer: Escape three times from page 2.
    queue({LT, E, E, E});
    screen.run();
    EXPECT_EQ(screen.difficultyIndex, 4);
    EXPECT_EQ(screen.steps[6], (ProbedScreen::Step{2, 1})); // 半即时制 selected at once
    EXPECT_EQ(screen.steps[7], (ProbedScreen::Step{2, 1})); // Left cannot reach 回合制

    writeProfile(1, {});
    ProbedScreen again;
    queue({R, RT, RT, RT, RT, R, R, RT, R, R, R});
    EXPECT_EQ(again.run(), 0);
    EXPECT_EQ(offered(again, 2), (std::vector<int>{1}));
    EXPECT_EQ(offered(again, 3), (std::vector<int>{0}));
    EXPECT_EQ(again.battleModeIndex, 1);
    EXPECT_EQ(again.leadKindIndex, 0);
}

TEST_F(NewGameScreenTest, LeavingTheCardBrowserReturnsToTheLeadKindRow)
{
    writeProfile(2, {4}, {{}, {}, {7}, {}, {}});
    setCompanions({5, 7, 9});
    ProbedScreen screen;
    // 二周目, 当世大侠, 回合制, 复制队友: the browser opens; Escape leaves it.
    // The lead-kind row is active again: 通常, then 妖 and 魅力达人.
    queue({RT, R, RT, RT, R, R, RT, R, E, LT, R, RT, R, D, RT, RT, RT, RT, R});
    EXPECT_EQ(screen.run(), 0);
    EXPECT_EQ(screen.chosenCompanion, 0);
    EXPECT_EQ(screen.leadKindIndex, 0);
    EXPECT_EQ(screen.sexIndex, 1);
    EXPECT_EQ(screen.talentIndex, 9);
}

TEST_F(NewGameScreenTest, ACompanionChosenInTheBrowserEndsTheScreen)
{
    // Role 7 met at 当世大侠 (difficulty 3), available from playthrough 1.
    writeProfile(2, {4}, {{}, {}, {7}, {}, {}});
    setCompanions({5, 7, 9});
    ProbedScreen screen;
    queue({RT, R, RT, RT, R, R, RT, R, R});
    EXPECT_EQ(screen.run(), 0);
    EXPECT_EQ(screen.playthroughIndex, 1);
    EXPECT_EQ(screen.difficultyIndex, 2);
    EXPECT_EQ(screen.leadKindIndex, 1);
    EXPECT_EQ(screen.chosenCompanion, 7);
    EXPECT_EQ(screen.getPage(), 3);
}

TEST_F(NewGameScreenTest, HoverAndClickAnswerOnlyTheCurrentPage)
{
    writeProfile(2, {5});
    ProbedScreen screen;
    std::vector<CObjButton*> firstRow;
    // Drive the screen by notices from inside its loop: hover and click the
    // second playthrough, then a stale click on the first row, then Escape.
    after(5, [&] {
        firstRow = screen.pageButtons(0);
        screen.send_message(MSG_NOTICE, NOTICE_HOVER, firstRow[1]);
        EXPECT_EQ(screen.getSelection(), 1);
        screen.send_message(MSG_NOTICE, NOTICE_CLICKED, firstRow[1]);
        EXPECT_EQ(screen.getPage(), 1);
        EXPECT_EQ(screen.send_message(MSG_NOTICE, NOTICE_HOVER, firstRow[0]), 0);
        EXPECT_EQ(screen.send_message(MSG_NOTICE, NOTICE_CLICKED, firstRow[0]), 0);
        EXPECT_EQ(screen.getPage(), 1);
        EXPECT_EQ(screen.playthroughIndex, 1);
        screen.goBack();
        screen.playthroughIndex = -1;
        screen.end_modal_loop();
    });
    EXPECT_EQ(screen.run(), 1);
}

// ---------------------------------------------------------------------------
// Texts

TEST_F(NewGameScreenTest, DifficultyAndLeadKindTextsAreTheGamesOwn)
{
    EXPECT_STREQ(difficultyDescription(0),
                 "新手难度，游戏难度很低，主角为特殊人物，有特殊天赋和较高的初始属性，供新手体验游戏剧情使用。");
    EXPECT_STREQ(difficultyDescription(2),
                 "正常难度，正常难度，游戏难度适中，NPC攻防能力正常，推荐一般玩家选择，可正常体验游戏。");
    EXPECT_STREQ(difficultyDescription(4), "自虐难度，游戏难度很高，固定为半即时模式，仅供骨灰级玩家挑战使用，"
                                           "不保证是否能正常能关，不推荐一般玩家选择。");
    EXPECT_STREQ(leadKindDescription(0), "使用通常的主角属性。选择初始天赋，游戏后期更新为进阶天赋");
    EXPECT_STREQ(leadKindDescription(1), "使用解锁的队友的初始属性作为主角的初始属性(包括技能天赋和性别)。"
                                         "该队友因剧情更新武功时，主角可以选择更新相同武功。");
    EXPECT_STREQ(difficultyDescription(5), "");
    EXPECT_EQ(talentDescription(10), "");
}

// The description box wraps its texts between words (a word split across
// two lines reads as two), stands clear of the screen's bottom and keeps
// its lines in its middle rather than in its top left corner.
TEST_F(NewGameScreenTest, TheDescriptionsWrapBetweenWordsInTheMiddleOfTheirBox)
{
    writeProfile(1, {});
    CObjNewGameUI screen;
    const ZYR_RECT place = screen.getDescriptionRect();
    EXPECT_LE(place.y + place.h, 480 - 8);
    const struct {
        std::string text;
        const char* word;
    } cases[] = {
        {leadKindDescription(1), "性别"},
        {difficultyDescription(1), "选择"},
        {difficultyDescription(4), "挑战"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        layoutRichText(c.text.c_str(), 15, place.w - 10); // as the box lays it out
        std::vector<std::string> lines;
        for (size_t l = 0; l < richTextLines.size(); ++l) {
            const size_t from = size_t(richTextLines[l].startOffset);
            const size_t to = l + 1 < richTextLines.size() ? size_t(richTextLines[l + 1].startOffset) : c.text.size();
            lines.push_back(c.text.substr(from, to - from));
        }
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(c.word) != std::string::npos; }));
    }
    ZYR_RECT box{}, text{};
    after(5, [&] {
        pressKeyOn(&screen, R); // to the difficulties, the first described
        if (const CObjMsgBox* shown = screen.getDescriptionBox(); shown && shown->isVisible()) {
            box = shown->get_rect();
            text = shown->getTextRect();
        }
        pressKeyOn(&screen, SDLK_ESCAPE);
        pressKeyOn(&screen, SDLK_ESCAPE);
    });
    EXPECT_EQ(screen.run(), 1);
    EXPECT_EQ(box, place);
    EXPECT_LE(std::abs((text.y - place.y) - (place.y + place.h - text.y - text.h)), 1) << "as far from top and bottom";
    EXPECT_LE(std::abs((text.x - place.x) - (place.x + place.w - text.x - text.w)), 1) << "as far from either side";
}

TEST_F(NewGameScreenTest, TheTalentTextNamesBothArtsWithTheirPassiveEffects)
{
    setArt(867, "铁拳诀", 12);
    setArt(873, "崩山拳意", 13);
    setTalks({{12, "拳掌攻击提高一成"}, {13, "拳掌攻击提高三成"}});
    EXPECT_EQ(talentDescription(0), "\x1f\x1b\x06拳掌能力较高。初始天赋\x1b\xf0铁拳诀\x1b\x06，拳掌攻击提高一成。"
                                    "进阶天赋\x1b\xf0崩山拳意\x1b\x06，拳掌攻击提高三成");
    // An art without a passive text leaves its part empty.
    setArt(787, "", 0);
    EXPECT_EQ(talentDescription(9), "\x1f\x1b\x06内力阴阳调和。初始天赋\x1b\xf0\x1b\x06，。进阶天赋\x1b\xf0\x1b\x06，");
}

TEST_F(NewGameScreenTest, ALongTalentTextStopsAtACharacterWithinItsBuffer)
{
    setArt(865, "御剑诀", 20);
    setArt(791, "万剑归宗", 21);
    std::string longText;
    for (int i = 0; i < 150; ++i)
        longText += "剑";
    setTalks({{20, "a" + longText}, {21, longText}});
    const std::string text = talentDescription(1);
    EXPECT_LE(text.size(), 399u);
    EXPECT_GE(text.size(), 398u);
    // Every character is whole: the text ends with a complete "剑".
    EXPECT_EQ(text.substr(text.size() - 2), "剑");
    // With an odd start the cut falls one byte earlier than a byte cut would.
    setTalks({{20, longText}, {21, longText}});
    const std::string even = talentDescription(1);
    EXPECT_EQ(even.substr(even.size() - 2), "剑");
    EXPECT_LE(even.size(), 399u);
}

TEST_F(NewGameScreenTest, TheDescriptionBoxFollowsThePage)
{
    writeProfile(1, {});
    setArt(865, "御剑诀", 20);
    setTalks({{20, "御剑加成"}});
    ProbedScreen screen;
    std::vector<std::string> texts;
    std::vector<bool> shown;
    auto look = [&] {
        CObjMsgBox* box = screen.getDescriptionBox();
        shown.push_back(box && box->isVisible());
        texts.push_back(box && box->isVisible() && box->getText() ? box->getText() : "");
    };
    after(5, [&] {
        look(); // page 0
        pressKeyOn(&screen, R);
        look(); // difficulty 0
        pressKeyOn(&screen, RT);
        look();
        pressKeyOn(&screen, R);
        look(); // battle mode
        pressKeyOn(&screen, R);
        look(); // lead kind
        pressKeyOn(&screen, RT);
        look();
        pressKeyOn(&screen, LT);
        pressKeyOn(&screen, R);
        look(); // sex
        pressKeyOn(&screen, R);
        pressKeyOn(&screen, RT);
        look(); // talent 1
        EXPECT_EQ(screen.getDescriptionBox()->get_rect(), (ZYR_RECT{91, 394, 435, 78}));
        EXPECT_EQ(screen.getDescriptionBox()->getTextColor().packed, ZYR_COLOR(255, 255, 0, 255).packed);
        EXPECT_EQ(screen.getDescriptionBox()->fontSize, 15);
        pressKeyOn(&screen, R);
    });
    EXPECT_EQ(screen.run(), 0);
    const std::vector<bool> expectedShown = {false, true, true, false, true, true, false, true};
    EXPECT_EQ(shown, expectedShown);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[1], difficultyDescription(0));
    EXPECT_EQ(texts[2], difficultyDescription(1));
    EXPECT_EQ(texts[4], leadKindDescription(0));
    EXPECT_EQ(texts[5], leadKindDescription(1));
    EXPECT_EQ(texts[7], talentDescription(1));
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(NewGameScreenTest, CaptionsArePrintedGreyOnTheBackgroundAndButtonsSitOnTheirOptions)
{
    writeProfile(2, {5});
    CObjNewGameUI screen;
    after(5, [&] {
        CGraphInterface* page = screen.getSurface();
        ASSERT_NE(page, nullptr);
        // Grey caption pixels inside every option's slot, the background elsewhere.
        for (int p = 0; p < kNewGamePageCount; ++p)
            for (int i = 0; i < kNewGameOptionCounts[p]; ++i) {
                const NewGameOption& o = newGameOption(p, i);
                bool grey = false;
                for (int y = o.y + 8; y < o.y + 30 && !grey; ++y)
                    for (int x = o.x; x < o.x + 73 && !grey; ++x) {
                        const ZYR_COLOR c = page->getPixel(x, y);
                        grey = c.red > 60 && c.red == c.green && c.green == c.blue;
                    }
                EXPECT_TRUE(grey) << o.caption;
            }
        const ZYR_COLOR corner = page->getPixel(5, 5);
        EXPECT_EQ(corner.red, ScreenColours::kBackground[0]);
        const std::vector<CObjButton*>& row = screen.pageButtons(0);
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[1]->getX(), 242);
        EXPECT_EQ(row[1]->getY(), 89);
        EXPECT_EQ(row[1]->getCaption(), "二周目");
        EXPECT_EQ(row[1]->getWidth(), 73u); // sized by button_1
        EXPECT_FALSE(row[1]->resetOnLeave);
        EXPECT_EQ(row[0]->getState(), CObjButton::STATE_HOVER);
        pressKeyOn(&screen, E);
    });
    EXPECT_EQ(screen.run(), 1);
}

TEST_F(NewGameScreenTest, AMissingBackgroundIsBlackAndTheCaptionsStillPrint)
{
    removePicture("mirel/pic/newgame/newgame_bg.png");
    removePicture("mirel/pic/newgame/button_1.png");
    removePicture("mirel/pic/newgame/button_2.png");
    writeProfile(1, {});
    CObjNewGameUI screen;
    after(5, [&] {
        CGraphInterface* page = screen.getSurface();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getPixel(5, 5).packed, page->getPixel(600, 470).packed);
        EXPECT_EQ(page->getPixel(5, 5).red, 0);
        const NewGameOption& o = newGameOption(0, 0);
        bool grey = false;
        for (int y = o.y + 8; y < o.y + 30 && !grey; ++y)
            for (int x = o.x; x < o.x + 73 && !grey; ++x)
                grey = page->getPixel(x, y).red > 60;
        EXPECT_TRUE(grey);
        screen.draw(); // draws without pictures
        pressKeyOn(&screen, R);
        pressKeyOn(&screen, R);
        pressKeyOn(&screen, R);
    });
    EXPECT_EQ(screen.run(), 0);
    EXPECT_EQ(screen.difficultyIndex, 0);
}

TEST_F(NewGameScreenTest, TheTalentArtsAreTheTablesOwn)
{
    const int32_t initial[] = {867, 865, 866, 868, 869, 818, 804, 844, 820, 787};
    const int32_t advanced[] = {873, 791, 871, 872, 870, 825, 860, 852, 876, 817};
    for (int i = 0; i < kTalentCount; ++i) {
        EXPECT_EQ(initialTalentArts[i], initial[i]);
        EXPECT_EQ(advancedTalentArts[i], advanced[i]);
    }
}

} // namespace
