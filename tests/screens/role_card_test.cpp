/*
 * Checks the companion card browser: which cards its playthrough and difficulty filters let
 * through, where cards and buttons sit, how keys, toggles and the scroll bar change its state, and
 * what gets drawn. Tests set up round lists, companions and a profile through the fixture, then
 * either call rebuild() and read the result, or queue keys and let run() consume them. The keys
 * have to be queued first, because run() comes back only once the browser is left. The profile
 * sets live in the global gameData, which rebuild() itself changes, so the order of setup and
 * rebuild matters.
 */
#include "screens/role_card.h"

#include "screens/key_shorthands.h"
#include "screens/screens_fixture.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_toggle_button.h"
#include "ui/widgets/widget_input.h"
#include "world/records/game_data.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

// The browser, recording the selection (card index, list) and scroll offset after every key.
class ProbedBrowser : public CObjRoleCard {
public:
    // State after one key. The card index is row * 4 + column, as the grid has four columns; list
    // 0 is the copy buttons and list 1 the status buttons.
    struct Step {
        int32_t card, list, offset;
        // EXPECT_EQ on the step vectors compares their elements with this.
        bool operator==(const Step& o) const { return card == o.card && list == o.list && offset == o.offset; }
    };
    std::vector<Step> steps;
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        // The base class handles the key first, so the step shows where the key led and not where
        // it started. A key that opens a nested page is recorded only after that page has closed.
        const int32_t result = CObjRoleCard::handle_message(type, code, data);
        if (type == MSG_KEY && code == KEY_PRESS)
            steps.push_back({getSelectedRow() * 4 + getSelectedColumn(), getSelectedList(), getScrollOffset()});
        return result;
    }
};

// Lets a failed comparison print steps as readable triples, such as (8,1,203).
std::ostream& operator<<(std::ostream& out, const ProbedBrowser::Step& s)
{
    return out << "(" << s.card << "," << s.list << "," << s.offset << ")";
}

class RoleCardTest : public ScreensTest {
protected:
    // Companions 11..16; lists: 11 from the first playthrough, 12 and 13 from
    // the second, 14 from the third; met: 12, 15 at difficulty 2, 13 at 3,
    // 14 at 4, 16 only at 5.
    void smallWorld()
    {
        // Entry i holds the list of playthrough i + 1. Companions 15 and 16 are in no list on
        // purpose, to cover the default of the first playthrough.
        setRoundLists({"11", "12,13", "14", "", "", ""});
        writeProfile(3, {3, 3}, {{}, {12, 15}, {13}, {14}, {16}});
        setCompanions({11, 12, 13, 14, 15, 16});
    }
    // Companions 1..count, all met at one difficulty, in the second playthrough.
    void manyCompanions(int16_t count, int difficulty)
    {
        std::vector<int16_t> roles;
        for (int16_t r = 1; r <= count; ++r)
            roles.push_back(r);
        setCompanions(roles);
        std::vector<std::set<int16_t>> met(5);
        // Sets are indexed from 0 while difficulties count from 1, so difficulty must be 1 to 5;
        // difficulty 2 fills met[1].
        met[size_t(difficulty - 1)].insert(roles.begin(), roles.end());
        writeProfile(2, {4}, met);
    }
    // The companions on show, in card order. Slots without a card hold -1 and are skipped.
    static std::vector<int16_t> shownRoles(const CObjRoleCard& browser)
    {
        std::vector<int16_t> roles;
        for (int16_t slot : browser.getSlots())
            if (slot > 0)
                roles.push_back(slot);
        return roles;
    }
};

TEST_F(RoleCardTest, PlaythroughListsComeFromTheGameConfiguration)
{
    // The third list mixes a space, a letter and a semicolon as separators: only the runs of
    // digits count, giving 14, 15 and 16.
    setRoundLists({"11", "12,13", "14 x15;16", "", "", "9"});
    CObjRoleCard browser;
    EXPECT_EQ(browser.playthroughList(1), (std::vector<int32_t>{11}));
    EXPECT_EQ(browser.playthroughList(2), (std::vector<int32_t>{12, 13}));
    EXPECT_EQ(browser.playthroughList(3), (std::vector<int32_t>{14, 15, 16}));
    EXPECT_TRUE(browser.playthroughList(4).empty());
    EXPECT_EQ(browser.playthroughList(6), (std::vector<int32_t>{9}));
}

TEST_F(RoleCardTest, AvailabilityDependsOnTheLaterPlaythroughLists)
{
    setRoundLists({"11", "12,13", "14", "", "", "9"});
    CObjRoleCard browser;
    // A playthrough of 0 or below sets no limit, and otherwise a companion is available from the
    // playthrough whose list names it onwards: 9, in the sixth list, fails at 5 and passes at 6. A
    // difficulty of 0 sets no limit either, while 1 and 5 refuse even companion 11, who is there
    // from the start.
    struct Case {
        int role, p, d;
        bool available;
    } cases[] = {
        {11, 1, 0, true},  {12, 1, 0, false}, {12, 2, 0, true}, {14, 2, 3, false}, {14, 3, 3, true},
        {9, 5, 0, false},  {9, 6, 0, true},   {9, 0, 0, true},  {9, -1, 2, true},  {11, 1, 1, false},
        {11, 1, 5, false}, {77, 1, 0, true}, // named by no list: from the first playthrough
    };
    for (const Case& c : cases)
        EXPECT_EQ(browser.isAvailableInPlaythrough(c.role, c.p, c.d), c.available)
            << c.role << " p" << c.p << " d" << c.d;
}

TEST_F(RoleCardTest, FiltersChooseTheCardsAndTheSlotsArePaddedToTheCompanionList)
{
    smallWorld();
    CObjRoleCard browser;
    // With no playthrough filter a frame shows the playthrough a companion first appears in, hence
    // {1, 2, 2, 3, 1}; with a filter all frames take its number. Both filters must pass: at
    // playthrough 2 and difficulty 4, companion 14 was met but belongs to the third playthrough,
    // so only 11 is left. Companion 16, met only at difficulty 5, is never shown.
    struct Case {
        int p, d;
        std::vector<int16_t> roles;
        std::vector<int32_t> frames;
    } cases[] = {
        {0, 0, {11, 12, 13, 14, 15}, {1, 2, 2, 3, 1}},
        {0, 2, {11, 12, 15}, {1, 2, 1}},
        {0, 3, {11, 13}, {1, 2}},
        {0, 1, {}, {}},
        {0, 5, {}, {}},
        {1, 0, {11, 15}, {1, 1}},
        {2, 0, {11, 12, 13, 15}, {2, 2, 2, 2}},
        {3, 3, {11, 13}, {3, 3}},
        {2, 4, {11}, {2}},
        {6, 0, {11, 12, 13, 14, 15}, {6, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p" << c.p << " d" << c.d);
        // The same browser goes through all cases, so a rebuild has to replace the cards of the
        // one before, also when the new result is empty.
        browser.rebuild(c.p, c.d);
        EXPECT_EQ(shownRoles(browser), c.roles);
        EXPECT_EQ(browser.getFrames(), c.frames);
        // Fatal on failure, because the loop below indexes the slots up to 5.
        ASSERT_EQ(browser.getSlots().size(), 6u);
        for (size_t i = c.roles.size(); i < 6; ++i)
            EXPECT_EQ(browser.getSlots()[i], -1);
        EXPECT_EQ(browser.getCopyButtons().size(), c.roles.size());
        EXPECT_EQ(browser.getStateButtons().size(), c.roles.size());
        EXPECT_EQ(browser.getRows(), 2);
        // Height follows the companion list and not the cards shown: six companions make two rows
        // of 203, even where the filters leave nothing.
        EXPECT_EQ(browser.getContentHeight(), 406);
    }
    // The first playthrough's companion joined every set of the profile.
    for (const std::set<int16_t>& met : gameData.DifficultyMetRoles)
        EXPECT_EQ(met.count(11), 1u);
}

TEST_F(RoleCardTest, StarsTellTheDifficultiesACompanionWasMetAt)
{
    smallWorld();
    CObjRoleCard browser;
    browser.rebuild(0, 0);
    // One star each for difficulties 2, 3 and 4, in card order from 11 to 15. Companion 11 has all
    // three although the profile names him nowhere, because the rebuild adds him to its sets.
    const std::vector<std::vector<uint8_t>> expected = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    EXPECT_EQ(browser.getStars(), expected);
}

TEST_F(RoleCardTest, WithoutAProfileNoCardIsShownAndTheGridStillHasItsSlots)
{
    setRoundLists({"11"});
    setCompanions({11, 12, 13});
    gameData.DifficultyMetRoles.clear(); // never read
    CObjRoleCard browser;
    // With no sets to add to, the rebuild must neither index them nor create them, even though
    // companion 11 is in the first list.
    browser.rebuild(0, 0);
    EXPECT_TRUE(shownRoles(browser).empty());
    EXPECT_EQ(browser.getSlots(), (std::vector<int16_t>{-1, -1, -1}));
    EXPECT_TRUE(gameData.DifficultyMetRoles.empty());
}

TEST_F(RoleCardTest, TogglesActAsRadioRowsThatCanBeEmptiedByTheirKeys)
{
    smallWorld();
    CObjRoleCard browser;
    browser.rebuild(0, 0);
    browser.set_enabled(true);
    // Keys 1 to 6 set the playthrough and 7 to 9 the difficulties 2 to 4. The two rows are
    // independent: after 8 and then 1 the filters are 1 and 3. Pressing the key of the active
    // toggle again clears its row to 0.
    struct Step {
        int key, p, d;
    } steps[] = {
        {'3', 3, 0}, {'2', 2, 0}, {'2', 0, 0}, {'8', 0, 3}, {'1', 1, 3}, {'7', 1, 2}, {'7', 1, 0}, {'1', 0, 0},
    };
    for (const Step& s : steps) {
        pressKeyOn(&browser, s.key);
        EXPECT_EQ(browser.getPlaythroughFilter(), s.p) << char(s.key);
        EXPECT_EQ(browser.getDifficultyFilter(), s.d) << char(s.key);
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(browser.getPlaythroughToggle(n)->getState(), n == s.p ? 1 : 0) << char(s.key) << n;
        for (int d = 2; d <= 4; ++d)
            EXPECT_EQ(browser.getDifficultyToggle(d)->getState(), d == s.d ? 1 : 0) << char(s.key) << d;
    }
    // Key 3 shows the third playthrough's companions, framed as such.
    pressKeyOn(&browser, '3');
    EXPECT_EQ(shownRoles(browser), (std::vector<int16_t>{11, 12, 13, 14, 15}));
    EXPECT_EQ(browser.getFrames(), (std::vector<int32_t>{3, 3, 3, 3, 3}));
    // Text 0 offers to set the filter, text 1 to cancel it.
    EXPECT_EQ(browser.getPlaythroughToggle(3)->getTooltip(0), "只显示周目三可用的队友");
    EXPECT_EQ(browser.getPlaythroughToggle(3)->getTooltip(1), "取消只显示周目三可用的队友");
    EXPECT_EQ(browser.getDifficultyToggle(4)->getTooltip(0), "只显示难度四可用的队友");
    EXPECT_EQ(browser.getDifficultyToggle(2)->getX(), 484);
    // The playthrough toggles stand 39 pixels apart from x = 90, so the sixth is five steps along,
    // at 285.
    EXPECT_EQ(browser.getPlaythroughToggle(6)->getX(), 90 + 39 * 5);
    EXPECT_EQ(browser.getPlaythroughToggle(6)->getY(), 28);
}

TEST_F(RoleCardTest, InChoosingModeTheTogglesShowTheFixedFiltersAndTakeNoKeys)
{
    smallWorld();
    ProbedBrowser browser;
    ui().tapKey('1');
    ui().tapKey('9');
    ui().tapKey(E);
    after(5, [&] {
        EXPECT_EQ(browser.getPlaythroughToggle(2)->getState(), 1);
        EXPECT_EQ(browser.getDifficultyToggle(3)->getState(), 1);
        for (int n = 1; n <= 6; ++n)
            EXPECT_FALSE(browser.getPlaythroughToggle(n)->isEnabled());
    });
    // Non-zero filters passed to run() put the browser in choosing mode. Keys 1 and 9 would switch
    // to playthrough 1 and difficulty 4 while browsing; here 2 and 3 must survive, and leaving by
    // Escape gives -1.
    EXPECT_EQ(browser.run(2, 3), -1);
    EXPECT_EQ(browser.getPlaythroughFilter(), 2);
    EXPECT_EQ(browser.getDifficultyFilter(), 3);
    EXPECT_FALSE(browser.isBrowsing());
}

TEST_F(RoleCardTest, CardButtonsSitOnTheirCardsAndOnlyWhollyVisibleOnesAreLive)
{
    manyCompanions(10, 2);
    CObjRoleCard browser;
    browser.rebuild(0, 0);
    EXPECT_EQ(browser.getRows(), 3);
    EXPECT_EQ(browser.getContentHeight(), 609);
    // The card area shows two rows, 406 pixels, so ten companions in three rows leave 203 to
    // scroll.
    EXPECT_EQ(browser.getScrollBar()->getMaximum(), 609 - 406);
    const std::vector<CObjButton*>& copy = browser.getCopyButtons();
    const std::vector<CObjButton*>& state = browser.getStateButtons();
    // Card 5: column 1, row 1.
    EXPECT_EQ(copy[5]->getX(), 13 + 147 + 48);
    EXPECT_EQ(copy[5]->getY(), 73 + 203 + 169);
    EXPECT_EQ(state[5]->getX(), 13 + 147 + 91);
    // Browsing: copy buttons never live; status buttons of rows 0 and 1 are,
    // those of row 2 lie below the area.
    EXPECT_FALSE(copy[0]->isVisible());
    EXPECT_TRUE(state[5]->isVisible() && state[5]->isEnabled());
    EXPECT_FALSE(state[8]->isVisible() || state[8]->isEnabled());
    // The selection starts on the first status button.
    EXPECT_EQ(state[0]->getState(), CObjButton::STATE_HOVER);

    // The scroll bar moves the cards.
    browser.set_enabled(true);
    browser.getScrollBar()->setPosition(203);
    // The notice, with the scroll bar as its data, is what makes the browser take over the new
    // position.
    browser.send_message(MSG_NOTICE, NOTICE_SCROLL_CHANGED, browser.getScrollBar());
    EXPECT_EQ(browser.getScrollOffset(), 203);
    // Row 2 now has its buttons at y = 445, where row 1 had them before, while those of row 0 move
    // up to 39, above the area's top at 73.
    EXPECT_EQ(state[8]->getY(), 73 + 2 * 203 - 203 + 169);
    EXPECT_TRUE(state[8]->isVisible());
    EXPECT_FALSE(state[0]->isVisible());

    // Part-scrolled cards are cut at the top of the card area.
    browser.getScrollBar()->setPosition(100);
    // A drag notice must move the cards just as a finished change does.
    browser.send_message(MSG_NOTICE, NOTICE_SCROLL_DRAG, browser.getScrollBar());
    browser.draw();
    const std::array<int, 3> background = {ScreenColours::kBackground[0], ScreenColours::kBackground[1],
                                           ScreenColours::kBackground[2]};
    const std::array<int, 3> portrait = {ScreenColours::kPortrait[0], ScreenColours::kPortrait[1],
                                         ScreenColours::kPortrait[2]};
    // At offset 100 card 0 starts at y = -27 and its portrait at -7, so both points lie on the
    // portrait. Only the one below the area's top at 73 may show it.
    EXPECT_EQ(pixel(23, 70), background);
    EXPECT_EQ(pixel(23, 80), portrait);
}

TEST_F(RoleCardTest, BrowsingKeysMoveOnTheStatusButtonsAndClamp)
{
    manyCompanions(10, 2);
    ProbedBrowser browser;
    for (int key : {RT, RT, U, D, D, D, RT, RT, LT, U, U, U, E})
        ui().tapKey(key);
    EXPECT_EQ(browser.run(0, 0), -1);
    using S = ProbedBrowser::Step;
    // The offset changes only when the selected row would be out of view: Up from 8 to 4 keeps
    // 203, as row 1 is still visible, and the next Up returns to 0. Down from 8 would reach 12 and
    // is held at the last card, 9. After Escape row and column are both -1, which makes -1 * 4 - 1
    // = -5.
    const std::vector<S> expected = {
        {1, 1, 0},   {2, 1, 0},   {0, 1, 0},   {4, 1, 0}, // Up from 2 goes to 0
        {8, 1, 203}, {9, 1, 203},                         // row 2 scrolls in; past the last card stays there
        {9, 1, 203}, {9, 1, 203}, {8, 1, 203},
        {4, 1, 203}, {0, 1, 0},   {0, 1, 0},
        {-5, 1, 0}, // Escape: no selection
    };
    EXPECT_EQ(browser.steps, expected);
}

TEST_F(RoleCardTest, ChoosingModeHasTwoStopsACardAndReturnsTheCompanion)
{
    manyCompanions(12, 3);
    ProbedBrowser browser;
    for (int key : {LT, RT, RT, LT, LT, LT, RT, D, D, RT, RT, RT, RT, RT, RT, RT, U, R, E, LT, R})
        ui().tapKey(key);
    // Card 7 is chosen, and the slots hold companions 1 to 12 in order, so the result is companion
    // 8: run() returns the companion's number, not the card index.
    EXPECT_EQ(browser.run(2, 3), 8);
    using S = ProbedBrowser::Step;
    // There are 21 keys but 20 steps, because the status page takes the Escape and the browser
    // never sees it.
    const std::vector<S> expected = {
        {0, 0, 0},   // Left on the first copy button stays
        {0, 1, 0},   // copy -> status
        {1, 0, 0},   // status -> next card's copy
        {0, 1, 0},   // copy -> previous card's status
        {0, 0, 0},   {0, 0, 0},
        {0, 1, 0},
        {4, 1, 0},   {8, 1, 203}, // Down twice: the third row scrolls in
        {9, 0, 203}, {9, 1, 203}, {10, 0, 203}, {10, 1, 203}, {11, 0, 203}, {11, 1, 203},
        {11, 1, 203}, // Right on the last status button stays
        {7, 1, 203},  // Up keeps the list
        {7, 1, 203},  // Return on a status button: the status page, closed by Escape
        {7, 0, 203},  {7, 0, 203}, // Return on a copy button chooses that companion
    };
    EXPECT_EQ(browser.steps, expected);
}

TEST_F(RoleCardTest, CardsDrawTheirPartsAndEmptySlotsTheEmptyCard)
{
    smallWorld();
    // The picture is removed so that card 1 tests a missing portrait while card 0 still has its
    // own.
    removePicture("resource/Button/Qpng/112.png"); // role 12 has no portrait
    CObjRoleCard browser;
    browser.rebuild(0, 0);
    browser.draw();
    auto is = [this](int x, int y, const uint8_t* rgb) {
        const std::array<int, 3> p = pixel(x, y);
        return p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2];
    };
    const uint8_t back[3] = {50, 50, 50};
    // Card 0 at (13, 73): frame along the top, portrait half at (x, y + 20), card back beside it.
    EXPECT_TRUE(is(13 + 5, 73 + 1, ScreenColours::kFrame));
    EXPECT_TRUE(is(13 + 10, 73 + 100, ScreenColours::kPortrait));
    EXPECT_TRUE(is(13 + 100, 73 + 100, back));
    // Card 1 (role 12) lacks its portrait: nothing is drawn in its place.
    EXPECT_TRUE(is(160 + 10, 73 + 100, ScreenColours::kBackground));
    EXPECT_TRUE(is(160 + 100, 73 + 100, back));
    // Slot 5, past the shown companions: the empty card.
    EXPECT_TRUE(is(160 + 70, 276 + 100, ScreenColours::kEmptyCard));
}

TEST_F(RoleCardTest, AMissingBackgroundDrawsBlack)
{
    smallWorld();
    removePicture("mirel/pic/newgame/team_member_bg.png");
    removePicture("mirel/pic/newgame/card_0.png");
    CObjRoleCard browser;
    browser.rebuild(0, 0);
    browser.draw();
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{0, 0, 0}));
    // The same point showed the empty card in the test above; without that picture and the
    // background nothing may be left there but black.
    EXPECT_EQ(pixel(160 + 70, 276 + 100), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(RoleCardTest, PortraitHalvesAlternateEvery500Milliseconds)
{
    smallWorld();
    ProbedBrowser browser;
    ASSERT_NE(browser.getTimer(), nullptr);
    EXPECT_EQ(browser.getTimer()->getInterval(), 500u);
    EXPECT_EQ(browser.getTimer()->getTarget(), &browser);
    std::vector<int32_t> halves;
    // Samples fall in the middle of the 500 ms periods, so small timing shifts cannot change the
    // result: the half has switched 0, 1, 2 and 3 times by then.
    for (uint32_t ms : {250u, 750u, 1250u, 1750u})
        after(ms, [&] { halves.push_back(browser.getPortraitHalf()); });
    // Ends run() after the last sample; otherwise it would go on waiting for a key.
    after(1800, [&] { pressKeyOn(&browser, E); });
    EXPECT_EQ(browser.run(0, 0), -1);
    EXPECT_EQ(halves, (std::vector<int32_t>{0, 1, 0, 1}));
}

TEST_F(RoleCardTest, ConfirmKeysPressOnlyWhatTheModeAllows)
{
    smallWorld();
    ProbedBrowser browser;
    browser.rebuild(0, 0);
    // Outside run() the test enables and shows the browser by itself, which also gives the checks
    // after the status page a state to come back to.
    browser.set_enabled(true);
    browser.set_visible(true);
    // Browsing: Return presses the selected status button (its page runs
    // until Escape) and the browser is back afterwards.
    ui().tapKey(E);
    EXPECT_EQ(pressKeyOn(&browser, R), 1);
    EXPECT_TRUE(browser.isEnabled());
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.getSelectedList(), 1);
    // Without cards the keys are not taken.
    setCompanions({});
    browser.rebuild(0, 0);
    // A result of 0 means the key was not taken. Escape is still taken with no cards, so an empty
    // browser can be left.
    EXPECT_EQ(pressKeyOn(&browser, R), 0);
    EXPECT_EQ(pressKeyOn(&browser, RT), 0);
    EXPECT_EQ(pressKeyOn(&browser, E), 1);
}

} // namespace
