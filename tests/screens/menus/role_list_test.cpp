// The role list and the party operations on it: the entries of each list
// kind, the sort orders, preselection, empty lists, the summoning loop and
// sending members home.
#include "screens/menus/menus_fixture.h"

#include "screens/menus/role_list.h"
#include "screens/status/status_ui.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "world/rules/companions.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// These tests drive modal screens from inside a single thread: each one first fills gameData, then
// queues keys and timed callbacks, and last makes the call that blocks until the list or chooser
// closes. The widgets of the list exist while that call runs, so a callback copies what it sees
// into locals, and the checks after the call read those. The fixture starts from a legend list
// that holds role 0 alone, and a test adds the roles it needs by clearing their hidden flag and
// naming them.
class RoleListTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        folder().write("resource/name_font.TTF", readFileBytes("resource/MSYH.TTF"));
        setRoleName(0, "叶归舟");
        // The loop starts at 1, so role 0 stays listed. Without it the expected legend lists below
        // would depend on whatever records the base fixture holds.
        for (int r = 1; r < int(gameData.roleCount); ++r)
            role(r)[RoleField::HiddenFromLegend] = 1;
    }
    // Keeps the order of the entries, so a comparison with the result checks the sorting as well
    // as the membership.
    static std::vector<int16_t> roles(const std::vector<RoleListEntry>& entries)
    {
        std::vector<int16_t> out;
        for (const RoleListEntry& e : entries)
            out.push_back(e.role);
        return out;
    }
};

} // namespace

TEST_F(RoleListTest, EntriesOfEachKind)
{
    setParty({0, 7, 3});
    for (int r : {3, 7, 9, 11, 12})
        makeCompanion(r);
    // Of the five companions, 3, 9 and 12 get Sex 1 and form kind 4, while 7 and 11 stay out of
    // it.
    role(9)[RoleField::Sex] = 1;
    role(12)[RoleField::Sex] = 1;
    role(3)[RoleField::Sex] = 1; // in the party, still a 绛霓 companion
    role(4)[RoleField::HiddenFromLegend] = 0;
    // A negative value does not hide a role: kind 3 expects 8 beside 4, whose flag is 0, while the
    // fixture's 1 hides the rest.
    role(8)[RoleField::HiddenFromLegend] = -2;
    setRoleName(4, "丁");
    setRoleName(8, "辛");
    // Empty records (no name) not hidden from the legends: no roles at all.
    role(10)[RoleField::HiddenFromLegend] = 0;
    role(13)[RoleField::HiddenFromLegend] = 0;
    // A level does not make up for the missing name, so role 13 is still left out.
    role(13)[RoleField::Level] = 5;
    // Stored as 11 before 9, so kind 1 shows that the home list keeps its stored order instead of
    // sorting by role number. Kind 0 does the same for the party 0, 7, 3.
    gameData.HomeCompanionList[0] = 11;
    gameData.HomeCompanionList[1] = 9;
    gameData.homeCompanionCount = 2;
    struct Case {
        int kind;
        std::vector<int16_t> expected;
    };
    // Kind 2 finds nobody in this setup, and 7, which is no list kind, has to give an empty list
    // too.
    const Case cases[] = {
        {0, {0, 7, 3}}, {1, {11, 9}}, {2, {}}, {3, {0, 4, 8}}, {4, {3, 9, 12}}, {7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(roles(buildRoleListEntries(c.kind)), c.expected);
    }
}

TEST_F(RoleListTest, SortOrders)
{
    setRoleName(1, "乙");
    setRoleName(2, "甲");
    role(1)[RoleField::Level] = 5;
    role(2)[RoleField::Level] = 9;
    // Entry b leads in level (9 over 5) and in its last value (40 over 30), so orders 1 and 2 put
    // it first, while order 0 puts the lower role number first.
    const RoleListEntry a{1, -1, 30}, b{2, -1, 40};
    EXPECT_TRUE(compareRoleListEntries(0, a, b));
    EXPECT_TRUE(compareRoleListEntries(1, b, a));
    EXPECT_TRUE(compareRoleListEntries(2, b, a));
    // Byte order of the GBK names: 甲 (BCD7) before 乙 (D2D2).
    EXPECT_TRUE(compareRoleListEntries(3, b, a));
    // The reversed question must be false, since a comparison that said true both ways would be no
    // valid ordering for a sort.
    EXPECT_FALSE(compareRoleListEntries(3, a, b));
}

TEST_F(RoleListTest, AnEmptyListCancelsWhenChoosingAndIsZeroWhenBrowsing)
{
    // No key is queued here, so both calls have to return by themselves instead of waiting on an
    // empty menu.
    EXPECT_EQ(chooseRole(1, 0, -1), -1);
    EXPECT_EQ(chooseRole(1, 1, -1), 0);
    EXPECT_EQ(header()[StateWord::currentPlace], Place::WorldMap);
}

TEST_F(RoleListTest, ChoosingFromThePreselectedRoleWhileThePlaceReadsBrowsing)
{
    for (int r : {3, 5, 6}) {
        role(r)[RoleField::HiddenFromLegend] = 0;
        setRoleName(r, "侠" + std::to_string(r));
    }
    int16_t placeDuring = -1;
    int32_t counterRow = -1;
    // The rows are 0, 3, 5, 6, so the preselected role 5 sits on row 2. Down moves to row 3 and
    // the later Return takes role 6.
    after(20, [&] {
        placeDuring = header()[StateWord::currentPlace];
        counterRow = roleList.menu ? roleList.menu->current : -1;
        ui().tapKey(kDown);
    });
    keys({kReturn}, 40);
    EXPECT_EQ(chooseRole(3, 0, 5), 6);
    EXPECT_EQ(placeDuring, Place::Browsing);
    EXPECT_EQ(counterRow, 2);
    EXPECT_EQ(header()[StateWord::currentPlace], Place::WorldMap);
    EXPECT_EQ(roleList.holder, nullptr);
}

// The list holds names of eight bytes in its 100 pixels; a five-character
// name widens it to the right, each plate on the screen right of its edge.
TEST_F(RoleListTest, EveryNamesPlateStandsOnTheScreenRightOfTheListsEdge)
{
    struct Case {
        const char* what;
        std::string lead;
        uint32_t width;
    };
    const Case cases[] = {
        {"eight bytes", "欧阳小舟", 100},
        {"ten bytes", "欧阳小舟子", 120},
    };
    setParty({0, 3});
    setRoleName(3, "侠");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setRoleName(0, c.lead);
        uint32_t width = 0;
        std::vector<int32_t> plates;
        after(20, [&] {
            width = roleList.menu->getWidth();
            // A row may have no plate, hence the null test. The positions are taken relative to
            // the list's own x, so zero is its left edge.
            for (int k = 0; k < roleList.menu->getItemCount(); ++k)
                if (const CObjButton* plate = roleList.menu->getItemButton(k))
                    plates.push_back(plate->getX() - roleList.menu->getX());
            ui().tapKey(kEscape);
        });
        EXPECT_EQ(chooseRole(0, 0, -1), -1);
        EXPECT_EQ(width, c.width);
        // This has to stop the test on a wrong count, as the loop below would pass on an empty
        // vector without checking anything.
        ASSERT_EQ(plates.size(), 2u);
        for (int32_t x : plates)
            EXPECT_GE(x, 0);
    }
}

TEST_F(RoleListTest, APreselectedRoleNotListedLeavesTheCursorOnTheFirst)
{
    role(3)[RoleField::HiddenFromLegend] = 0;
    setRoleName(3, "林青禾");
    // The list is 0, 3 and role 77 is not in it, so Return straight away takes the first row, role
    // 0.
    keys({kReturn});
    EXPECT_EQ(chooseRole(3, 0, 77), 0);
}

TEST_F(RoleListTest, TheSortKeysResortTheLegendsAndThePreviewFollows)
{
    for (int r : {3, 5}) {
        role(r)[RoleField::HiddenFromLegend] = 0;
        setRoleName(r, "侠" + std::to_string(r));
    }
    role(5)[RoleField::Level] = 30;
    role(3)[RoleField::Level] = 20;
    std::vector<int16_t> order;
    int16_t previewed = -1;
    keys({'2'});
    after(60, [&] {
        order = roles(roleList.entries);
        ui().tapKey(kDown); // cursor stays on its row: now role 3
    });
    after(100, [&] {
        ui().tapKey(kReturn);
    });
    startFrameTimer();
    // Falls between Down at 60 and Return at 100, while the list is still open: after the sort the
    // rows are 5, 3, 0, and the cursor has gone from row 0 to row 1.
    after(90, [&] { previewed = roleList.previewRole; });
    EXPECT_EQ(chooseRole(3, 0, -1), 3);
    EXPECT_EQ(order, (std::vector<int16_t>{5, 3, 0}));
    EXPECT_EQ(previewed, 3);
}

TEST_F(RoleListTest, TheSortKeysAreTheLegendListsOnly)
{
    setParty({0, 3});
    // Level 40 would bring role 3 to the front if the key sorted this list, so the unchanged order
    // 0, 3 shows that it was ignored.
    role(3)[RoleField::Level] = 40;
    std::vector<int16_t> order;
    keys({'2'});
    after(60, [&] {
        order = roles(roleList.entries);
        ui().tapKey(kEscape);
    });
    EXPECT_EQ(chooseRole(0, 0, -1), -1);
    EXPECT_EQ(order, (std::vector<int16_t>{0, 3}));
}

TEST_F(RoleListTest, BrowsingOpensTheStatusViewOfTheChoice)
{
    setParty({0, 3});
    bool pageOpen = false;
    keys({kReturn});
    after(80, [&] {
        // The list's own preview is a status page as well, so it is excluded by its pointer.
        // Otherwise the check would pass without a page having been opened.
        for (const auto& [id, object] : ObjectRegistry)
            if (object->getKind() == KIND_STATUS_PAGE && object->isVisible() && object != roleList.preview)
                pageOpen = true;
        ui().tapKey(kEscape);
    });
    // The callback's Escape closes the status page, and this later one leaves the list, which
    // reports 0 when browsing.
    keys({kEscape}, 140);
    EXPECT_EQ(chooseRole(0, 1, -1), 0);
    EXPECT_TRUE(pageOpen);
}

TEST_F(RoleListTest, SummoningTheLastCompanionAtHome)
{
    setPlaythrough(1);
    for (int r : {3, 4})
        makeCompanion(r);
    setRoleName(3, "林青禾");
    // Role 4 is already in the party, which leaves role 3 as the one companion to fetch. After her
    // the summoning has to end by itself, since no further key is queued.
    setParty({0, 4});
    gameData.SceneEventTable[kHomeScenes[0]][0][SceneEventField::ActionScript] = 101; // companion 0 at home
    keys({kReturn});
    const int32_t before = gameData.teamMemberCount;
    std::vector<std::pair<std::string, int>> shown;
    after(60, [&] {
        shown = notices();
        ui().tapKey(kReturn);
    });
    EXPECT_EQ(summonCompanion(), 0);
    EXPECT_EQ(gameData.teamMemberCount, before + 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().first, "林青禾 成功加入队伍。");
}

TEST_F(RoleListTest, NobodyToSummon)
{
    std::vector<std::pair<std::string, int>> shown;
    after(20, [&] {
        shown = notices();
        ui().tapKey(kReturn);
    });
    EXPECT_EQ(summonCompanion(), 0);
    // Exactly one notice means that the summoning ended after the message and did not come round
    // again.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "没有可以召唤的队友。");
}

TEST_F(RoleListTest, SendingEveryoneHomeStopsAtAMemberWhoIsNoCompanion)
{
    setParty({0, 5, 6});
    dismissAllMembers();
    EXPECT_EQ(gameData.teamMemberCount, 3) << "role 5 is no companion: nothing moves, the loop ends";
}

TEST_F(RoleListTest, SendingHomeOnlyOnTheWorldMap)
{
    header()[StateWord::currentPlace] = Place::Scene;
    setParty({0, 5});
    std::vector<std::pair<std::string, int>> shown;
    after(20, [&] {
        shown = notices();
        ui().tapKey(kReturn);
    });
    dismissAllMembers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "只能在大地图上才能使用离队功能。");
}

namespace {

// The message box of a draw layer whose text is `text`, shown or not; null
// when there is none.
const CObjMsgBox* boxInLayer(int32_t layer, const char* text)
{
    // The walk runs between the two sentinel nodes of the layer. The stored pointer is cast to the
    // base object first so that dynamic_cast can pass over other widgets, and a null text is
    // tested before a std::string is built from it. The result points at a live widget, so look it
    // up again in each callback.
    for (const ListNode* n = DrawLayer[layer].head.next; n != &DrawLayer[layer].tail; n = n->next)
        if (const auto* box = dynamic_cast<const CObjMsgBox*>(static_cast<ZYR_Object*>(n->data)))
            if (box->getText() && std::string(box->getText()) == text)
                return box;
    return nullptr;
}

} // namespace

// 回家调养 on the world map: the caption stands centred at y 40 with its text
// inside its plate, in blue on a ground it reads on; while the member who
// leaves says farewell the caption is not shown over the talk, and the
// chooser ends when she was the last.
TEST_F(RoleListTest, SendingAMemberHomeKeepsTheCaptionInItsPlateAndOffTheFarewell)
{
    header()[StateWord::currentPlace] = Place::WorldMap;
    makeCompanion(1);
    setRoleName(1, "阮青萝");
    setParty({0, 1});
    setTalks({{18, "我先回小屋去。"}});
    // The words of event 100 carry 18, the number of the talk set above, whose text is later
    // looked for in the dialogue layer.
    setEvents({{100, {1, 18, 1, 0, 21, 1, -1}}});
    // A failed ASSERT inside a callback leaves only that callback, and a callback that never ran
    // fails nothing. These flags let the test body notice both.
    bool choosing = false, talking = false;
    after(200, [&] {
        const CObjMsgBox* caption = boxInLayer(LAYER_MSGBOXES, "选择离队队员");
        ASSERT_NE(caption, nullptr);
        choosing = true;
        EXPECT_TRUE(caption->isVisible());
        const ZYR_RECT box{caption->getX(), caption->getY(), int32_t(caption->getWidth()),
                           int32_t(caption->getHeight())};
        const ZYR_RECT text = caption->getTextRect();
        EXPECT_EQ(box.y, 40);
        EXPECT_EQ(box.x, (640 - box.w) / 2);
        EXPECT_GT(text.w, 0);
        EXPECT_TRUE(text.x >= box.x && text.y >= box.y && text.x + text.w <= box.x + box.w &&
                    text.y + text.h <= box.y + box.h)
            << "text " << text.x << "," << text.y << " " << text.w << "x" << text.h << " in box " << box.x << ","
            << box.y << " " << box.w << "x" << box.h;
        // Pure blue on the plate: WCAG's ratio of blue (luminance 0.0722) to
        // the plate's colour at least 4.5.
        const auto channel = [](int c) {
            // Turns an sRGB channel of 0 to 255 into linear light from 0 to 1, with the straight
            // part of the curve near black.
            const double s = c / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        const ZYR_COLOR ground = caption->fill;
        const double lit = 0.2126 * channel(ground.red) + 0.7152 * channel(ground.green) + 0.0722 * channel(ground.blue);
        EXPECT_EQ(caption->getTextColor().blue, 255);
        EXPECT_GE(ground.alpha, 200) << "a ground the map does not read through";
        // The plate's luminance must reach about 0.5, since 4.5 * 0.1222 - 0.05 is 0.4999. White
        // gives 1.05 / 0.1222, about 8.6. The ratio is not turned round for a dark plate, so one
        // fails.
        EXPECT_GE((lit + 0.05) / (0.0722 + 0.05), 4.5);
        ui().tapKey(kReturn);
    });
    after(800, [&] {
        const CObjMsgBox* caption = boxInLayer(LAYER_MSGBOXES, "选择离队队员");
        ASSERT_NE(caption, nullptr);
        talking = boxInLayer(LAYER_DIALOGUE, "我先回小屋去。") != nullptr;
        EXPECT_FALSE(caption->isVisible()) << "the caption stands over the farewell talk";
        ui().tapKey(kReturn);
    });
    // No Escape is queued, so the call returns only if the chooser ends once the lead is alone.
    EXPECT_EQ(dismissChosenMembers(), 0);
    EXPECT_TRUE(choosing);
    EXPECT_TRUE(talking) << "the farewell talk was not reached";
    EXPECT_EQ(gameData.teamMemberCount, 1);
    EXPECT_EQ(boxInLayer(LAYER_MSGBOXES, "选择离队队员"), nullptr) << "the caption outlives the chooser";
}
