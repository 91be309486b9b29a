// Path finding and walking: the paths the search finds (ties, walls, refused
// and enclosed targets), straight walks of the view, the walk ticks and what
// stops, replaces or deletes a walk while it runs.
#include "world/map_fixture.h"

#include <memory>

namespace {

using WalkTest = MapTest;

// Each string is a row, so the string's index is y and the character's index is x; '#' marks a
// cell that refuses the figure.
const std::vector<std::string> kOpen8 = {
    "........", "........", "........", "........", "........", "........", "........", "........",
};
// Column 3 walled but for row 7.
const std::vector<std::string> kWall8 = {
    "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "........",
};
// Cell (5, 2) is walled in.
const std::vector<std::string> kEnclosed8 = {
    "........", ".....#..", "....#.#.", ".....#..", "........", "........", "........", "........",
};
// The target (4, 1) itself is refused.
const std::vector<std::string> kRefusedTarget8 = {
    "........", "....#...", "........", "........", "........", "........", "........", "........",
};

// One search and its outcome. The expected cells include both the start and the target, and are
// empty when the walk must not start.
struct PathCase {
    const char* name;
    const std::vector<std::string>* grid;
    MapCell start;
    MapCell target;
    bool recheck;
    bool started;
    std::vector<MapCell> cells;
};

TEST_F(WalkTest, TheSearchFindsTheShortestPathPreferringUpDownLeftRight)
{
    // The order of directions settles which of several equally short paths is taken: from (2, 2)
    // to (4, 4) both steps down come before both steps right. Start and target are exempt from the
    // walkability check, which is why (3, 2) to (3, 0) works although both lie in the wall; the
    // cells between them are not, so that path goes through column 2. The way round the wall has
    // 17 cells, that is 6 steps down, 3 right, 6 up and 1 right.
    const std::vector<PathCase> cases = {
        {"start is the target", &kOpen8, {3, 3}, {3, 3}, true, true, {{3, 3}}},
        {"ties prefer up, down, left, right", &kOpen8, {2, 2}, {4, 4}, true, true,
         {{2, 2}, {2, 3}, {2, 4}, {3, 4}, {4, 4}}},
        {"going up and left", &kOpen8, {4, 4}, {2, 2}, true, true, {{4, 4}, {4, 3}, {4, 2}, {3, 2}, {2, 2}}},
        {"without recheck walls are ignored", &kWall8, {1, 1}, {5, 1}, false, true,
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {"with recheck the path goes round", &kWall8, {1, 1}, {5, 1}, true, true,
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {4, 6}, {4, 5}, {4, 4},
          {4, 3}, {4, 2}, {4, 1}, {5, 1}}},
        {"a refused target still gets a path", &kRefusedTarget8, {4, 3}, {4, 1}, true, true,
         {{4, 3}, {4, 2}, {4, 1}}},
        {"a refused start is accepted", &kWall8, {3, 2}, {3, 0}, true, true, {{3, 2}, {2, 2}, {2, 1}, {2, 0}, {3, 0}}},
        {"an enclosed target", &kEnclosed8, {0, 0}, {5, 2}, true, false, {}},
        {"an enclosed target without recheck", &kEnclosed8, {0, 0}, {5, 2}, false, true,
         {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {"a start outside the map", &kOpen8, {-1, 0}, {2, 2}, false, false, {}},
        {"a target outside the map", &kOpen8, {0, 0}, {2, 8}, false, false, {}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        GridMap map(*c.grid);
        // After the four coordinates come the value handed over with each move, whether the walk
        // can be stopped, and whether cells are checked for walkability.
        EXPECT_EQ(map.startPathWalk(c.start.x, c.start.y, c.target.x, c.target.y, 0, true, c.recheck), c.started);
        EXPECT_EQ(map.path(), c.cells);
        EXPECT_EQ(map.walkState, c.started ? WALK_STOPPABLE : WALK_IDLE);
        EXPECT_EQ(map.walkTimerRunning(), c.started);
        // The search's working memory must be given back whether or not a path was found.
        EXPECT_EQ(map.distanceGrid, nullptr);
        EXPECT_TRUE(map.searchQueueX.empty() && map.searchQueueY.empty());
    }
}

TEST_F(WalkTest, AStraightWalkMovesTheViewAlongTheColumnThenTheRow)
{
    GridMap map(12, 12);
    ASSERT_TRUE(map.startStraightWalk(5, 9, 8, 6));
    EXPECT_EQ(map.walkState, WALK_STRAIGHT);
    // Taken before any tick: starting the walk already puts the view on the first cell.
    std::vector<MapCell> visited = {{map.viewX, map.viewY}};
    for (int tick = 0; tick < 6; ++tick) {
        walkTick(map);
        visited.push_back({map.viewX, map.viewY});
        EXPECT_EQ(gameData.GameStateWords[StateWord::sceneViewX], map.viewX);
        EXPECT_EQ(gameData.GameStateWords[StateWord::sceneViewY], map.viewY);
    }
    EXPECT_EQ(visited, (std::vector<MapCell>{{5, 9}, {5, 8}, {5, 7}, {5, 6}, {6, 6}, {7, 6}, {8, 6}}));
    EXPECT_TRUE(map.moves.empty()); // no figure moves
    // The sixth tick reached the last cell, but the walk turns idle only on the tick after it.
    walkTick(map);
    EXPECT_EQ(map.walkState, WALK_IDLE);

    // Straight down a column only.
    ASSERT_TRUE(map.startStraightWalk(2, 1, 2, 3));
    EXPECT_EQ(map.path(), (std::vector<MapCell>{{2, 1}, {2, 2}, {2, 3}}));
}

TEST_F(WalkTest, APathOfLCellsTakesLMinusOneStepTicksAndOneEndTick)
{
    GridMap map(kOpen8);
    ASSERT_TRUE(map.startPathWalk(1, 1, 1, 4, 7, false, true));
    int ticks = 0;
    // The bound of 20 keeps a walk that never ends from hanging the test.
    while (map.walkState != WALK_IDLE && ticks < 20) {
        walkTick(map);
        ++ticks;
    }
    // The path has 4 cells, so 3 ticks make the steps to y 2, 3 and 4 and the fourth ends the
    // walk.
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(map.moves, (std::vector<MapCell>{{1, 2}, {1, 3}, {1, 4}}));
    EXPECT_EQ(map.values, (std::vector<int32_t>{7, 7, 7}));
    EXPECT_EQ(map.viewX, 1);
    EXPECT_EQ(map.viewY, 4);
    EXPECT_EQ(map.arrivalValue, 0);
    // The timer stops at its next tick and the same timer serves the next walk.
    CObjTimer* timer = map.walkTimer;
    // Ending the walk does not stop the timer itself; it runs until a tick finds no walk to carry
    // on.
    EXPECT_TRUE(map.walkTimerRunning());
    walkTick(map);
    EXPECT_FALSE(map.walkTimerRunning());
    ASSERT_TRUE(map.startPathWalk(1, 4, 2, 4, 0, true, true));
    EXPECT_EQ(map.walkTimer, timer);
    EXPECT_TRUE(map.walkTimerRunning());
}

TEST_F(WalkTest, AWaitingCallerIsReleasedWhenTheWalkEnds)
{
    // The first target is the start itself, a path of one cell without any move. Its end tick must
    // still come, or the modal loop would not return.
    for (MapCell target : {MapCell{3, 3}, MapCell{5, 6}}) {
        SCOPED_TRACE(::testing::PrintToString(target));
        GridMap map(kOpen8);
        ASSERT_TRUE(map.startPathWalk(3, 3, target.x, target.y, 0, false, false));
        const uint32_t before = ui().clock().ticks();
        map.run_modal_loop();
        EXPECT_EQ(map.walkState, WALK_IDLE);
        EXPECT_EQ(map.moves.size(), size_t(std::abs(target.x - 3) + std::abs(target.y - 3)));
        // Each step and the end tick wait a full interval of 40: the 5 moves to (5, 6) take at
        // least 240, the walk on the spot at least 40.
        EXPECT_GE(ui().clock().ticks() - before, uint32_t(40 * (map.moves.size() + 1)));
    }
}

TEST_F(WalkTest, EscapeStopsOnlyAStoppableWalk)
{
    GridMap map(kOpen8);
    KeyMessageData escape = {27, 0};
    ASSERT_TRUE(map.startPathWalk(0, 0, 5, 0, 0, false, true));
    // A result of 0 means the key was not consumed and stays available to others; only the walk
    // that it really stops answers 1.
    EXPECT_EQ(map.send_message(MSG_KEY, KEY_PRESS, &escape), 0);
    EXPECT_EQ(map.walkState, WALK_FIXED);
    map.stopWalk();
    ASSERT_TRUE(map.startStraightWalk(0, 0, 5, 0));
    EXPECT_EQ(map.send_message(MSG_KEY, KEY_PRESS, &escape), 0);
    EXPECT_EQ(map.walkState, WALK_STRAIGHT);
    map.stopWalk();
    ASSERT_TRUE(map.startPathWalk(0, 0, 5, 0, 0, true, true));
    EXPECT_EQ(map.send_message(MSG_KEY, KEY_PRESS, &escape), 1);
    EXPECT_EQ(map.walkState, WALK_IDLE);
    EXPECT_TRUE(map.path().empty());
}

TEST_F(WalkTest, OnlyAStoppableWalkIsReplaced)
{
    GridMap map(kOpen8);
    ASSERT_TRUE(map.startPathWalk(0, 0, 3, 0, 0, true, true));
    // The new walk is a fixed one, so replacing the stoppable walk also takes away the permission
    // to replace it again.
    EXPECT_TRUE(map.startPathWalk(0, 0, 0, 2, 0, false, true));
    EXPECT_EQ(map.path(), (std::vector<MapCell>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_FALSE(map.startPathWalk(0, 0, 3, 0, 0, true, true));
    EXPECT_FALSE(map.startStraightWalk(0, 0, 3, 0));
    EXPECT_EQ(map.walkState, WALK_FIXED);
    EXPECT_EQ(map.path(), (std::vector<MapCell>{{0, 0}, {0, 1}, {0, 2}}));

    map.stopWalk();
    ASSERT_TRUE(map.startPathWalk(0, 0, 3, 0, 0, true, true));
    // A straight walk may replace a stoppable one, but then refuses a path walk just as a fixed
    // walk does.
    EXPECT_TRUE(map.startStraightWalk(1, 1, 2, 2));
    EXPECT_EQ(map.walkState, WALK_STRAIGHT);
    EXPECT_FALSE(map.startPathWalk(0, 0, 3, 0, 0, true, true));
    EXPECT_EQ(map.walkState, WALK_STRAIGHT);
}

TEST_F(WalkTest, AFailedStartLeavesAStoppableWalkAsItWas)
{
    GridMap map(kEnclosed8);
    ASSERT_TRUE(map.startPathWalk(0, 0, 2, 0, 5, true, true));
    walkTick(map);
    // The old walk must be untouched until the new path is known to exist. Its value 5, its index
    // 1 and its remaining cell (2, 0) all survive both refusals, and the next tick goes on to that
    // cell.
    EXPECT_FALSE(map.startPathWalk(1, 0, 5, 2, 0, true, true)); // enclosed
    EXPECT_FALSE(map.startPathWalk(1, 0, 9, 0, 0, true, true)); // outside
    EXPECT_EQ(map.walkState, WALK_STOPPABLE);
    EXPECT_EQ(map.arrivalValue, 5);
    EXPECT_EQ(map.pathIndex, 1);
    walkTick(map);
    EXPECT_EQ(map.moves, (std::vector<MapCell>{{1, 0}, {2, 0}}));
}

TEST_F(WalkTest, ACellTurningUnwalkableStopsTheWalkBeforeIt)
{
    GridMap map(kOpen8);
    ASSERT_TRUE(map.startPathWalk(0, 0, 0, 4, 0, false, true));
    walkTick(map);
    // The path was found while (0, 2) was still free, so only the check made at each step can
    // notice the change.
    map.setWalkable(0, 2, false);
    bool released = false;
    map.onMove = [&](int32_t, int32_t) { released = true; };
    walkTick(map);
    // The refusal comes before the figure is moved, so the move callback does not run and the view
    // stays at y 1.
    EXPECT_FALSE(released);
    EXPECT_EQ(map.walkState, WALK_IDLE);
    EXPECT_EQ(map.moves, (std::vector<MapCell>{{0, 1}}));
    EXPECT_EQ(map.viewY, 1);

    // Without recheck the walk goes on.
    ASSERT_TRUE(map.startPathWalk(0, 1, 0, 3, 0, false, false));
    for (int i = 0; i < 3; ++i)
        walkTick(map);
    EXPECT_EQ(map.moves.back(), (MapCell{0, 3}));
    EXPECT_EQ(map.walkState, WALK_IDLE);

    // With recheck a refused target is never entered.
    map.setWalkable(4, 4, false);
    map.moves.clear();
    // The search exempts the target, so the walk starts, but the check at each step does not: it
    // ends on (4, 3), next to the refused cell.
    ASSERT_TRUE(map.startPathWalk(4, 2, 4, 4, 0, true, true));
    for (int i = 0; i < 4; ++i)
        walkTick(map);
    EXPECT_EQ(map.moves, (std::vector<MapCell>{{4, 3}}));
}

TEST_F(WalkTest, StoppingAWalkReleasesWhoeverWaitsForIt)
{
    GridMap map(kOpen8);
    ASSERT_TRUE(map.startPathWalk(0, 0, 0, 6, 0, false, false));
    // The map's own arrival stops the walk before an event, as a scene does.
    map.onMove = [&](int32_t, int32_t y) {
        // The walk is a fixed one, yet stopWalk ends it; being fixed protects only against the
        // escape key and against new walks.
        if (y == 2)
            map.stopWalk();
    };
    map.run_modal_loop(); // the watchdog ends a loop that never returns
    EXPECT_EQ(map.moves.back(), (MapCell{0, 2}));
    EXPECT_EQ(map.walkState, WALK_IDLE);
    // The figure is moved before the view follows. A walk stopped inside that move skips the rest
    // of the step, so the figure has been sent to y 2 while the view is still at 1.
    EXPECT_EQ(map.viewY, 1) << "the view stays on the last cell the walk finished";
}

TEST_F(WalkTest, MoveFigureToMayDeleteTheMap)
{
    auto* map = new GridMap(kOpen8);
    ASSERT_TRUE(map->startPathWalk(0, 0, 0, 5, 0, false, false));
    // The map is destroyed in the middle of its own tick, so the tick must not touch any member
    // once the move returns.
    map->onMove = [map](int32_t, int32_t y) {
        if (y == 2)
            delete map;
    };
    // The id is read while the map exists, because the pointer cannot be asked anything after the
    // deletion. The second tick deletes the map, and the loop condition then prevents a third.
    const uint32_t id = map->getId();
    for (int i = 0; i < 3 && is_object_alive(id); ++i)
        walkTick(*map);
    EXPECT_FALSE(is_object_alive(id));
}

TEST_F(WalkTest, MoveFigureToMayStartANewWalk)
{
    GridMap map(kOpen8);
    ASSERT_TRUE(map.startPathWalk(0, 0, 0, 5, 0, false, false));
    map.onMove = [&](int32_t x, int32_t y) {
        if (x == 0 && y == 2) {
            // The running walk is fixed and would refuse a replacement, so it has to be stopped
            // first.
            map.stopWalk();
            EXPECT_TRUE(map.startPathWalk(0, 2, 3, 2, 9, false, false));
        }
    };
    // Two ticks step to (0, 2), three walk the new path and one ends it. The tick that started the
    // new walk must therefore neither take a step of it nor finish the old one.
    for (int i = 0; i < 6; ++i)
        walkTick(map);
    EXPECT_EQ(map.moves, (std::vector<MapCell>{{0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}));
    EXPECT_EQ(map.values.back(), 9);
    EXPECT_EQ(map.walkState, WALK_IDLE);
}

TEST_F(WalkTest, TheStepIntervalFollowsTheWalkingAndBattleSpeeds)
{
    struct Case {
        int16_t place;
        int32_t walkInterval;
        int battleSpeed;
        int32_t expected;
    };
    // In battle the rows fit the smaller of the walking interval and 161 - 20 * battleSpeed: speed
    // 8 gives 1, speed 0 caps 200 at 161, and speed 4 gives 81. In a scene the battle speed has no
    // effect.
    for (const Case& c : {Case{Place::Scene, 40, 8, 40}, Case{Place::Battle, 40, 8, 1}, Case{Place::Battle, 40, 0, 40},
                          Case{Place::Battle, 200, 0, 161}, Case{Place::Battle, 81, 4, 81}}) {
        SCOPED_TRACE(c.expected);
        gameData.GameStateWords[StateWord::currentPlace] = c.place;
        walkStepInterval = c.walkInterval;
        BattleSpeed = c.battleSpeed;
        GridMap map(kOpen8);
        ASSERT_TRUE(map.startPathWalk(0, 0, 0, 3, 0, false, true));
        EXPECT_EQ(map.walkInterval, c.expected);
        EXPECT_EQ(map.walkTimer->getInterval(), uint32_t(c.expected));
        // A straight walk keeps the walking speed.
        map.stopWalk();
        ASSERT_TRUE(map.startStraightWalk(0, 0, 0, 3));
        // In the battle row with 200 this is 200, where the path walk was cut to 161.
        EXPECT_EQ(map.walkInterval, c.walkInterval);
    }
}

TEST_F(WalkTest, ASpeedChangeMidWalkIsFollowedFromTheNextTick)
{
    GridMap map(kOpen8);
    // The name decides whether the walk's ticks also update the press watch; the unnamed map at
    // the end shows the other case.
    map.set_name("scenemap");
    ASSERT_TRUE(map.startPathWalk(0, 0, 0, 6, 0, false, false));
    walkTick(map);
    EXPECT_EQ(map.moves.size(), 1u);
    // The walk keeps its interval; the press watch follows the walking speed.
    walkStepInterval = 13;
    walkTick(map);
    EXPECT_EQ(map.walkTimer->getInterval(), 40u);
    EXPECT_EQ(map.pressWatchTimer->getInterval(), 13u);
    // A new interval for the walk counts from the tick that takes it.
    map.walkInterval = 100;
    walkTick(map);
    ASSERT_EQ(map.moves.size(), 3u);
    EXPECT_EQ(map.walkTimer->getInterval(), 100u);
    // After 99 the interval of 100 is not yet over and the tick does nothing; one more makes it
    // due. The timer is ticked directly here so that the test alone moves the clock.
    ui().advance(99);
    map.walkTimer->tick(0);
    EXPECT_EQ(map.moves.size(), 3u);
    ui().advance(1);
    map.walkTimer->tick(0);
    EXPECT_EQ(map.moves.size(), 4u);

    // A map of another name leaves its press watch alone.
    walkStepInterval = 40;
    GridMap other(kOpen8);
    walkStepInterval = 13;
    ASSERT_TRUE(other.startPathWalk(0, 0, 0, 2, 0, false, false));
    walkTick(other);
    EXPECT_EQ(other.pressWatchTimer->getInterval(), 40u);
}

TEST_F(WalkTest, DestroyingAWalkingMapStopsItsWalk)
{
    auto map = std::make_unique<GridMap>(kOpen8);
    ASSERT_TRUE(map->startPathWalk(0, 0, 0, 6, 0, false, false));
    // Counted once the walk is running, so that anything the walk registered would have to vanish
    // as well.
    const size_t objects = ObjectRegistry.size();
    map.reset();
    // The map, its three timers and its six pad buttons are gone.
    EXPECT_EQ(ObjectRegistry.size(), objects - 10);
}

} // namespace

// The walk done at once hands over the same cells as the ticks of a walk,
// and stops where a recheck refuses a cell.
TEST_F(WalkTest, AWalkAtOnceTakesTheTickedWalksStepsWithoutItsTimer)
{
    // The expected cells stay empty because the two maps are compared with each other instead of
    // with a list.
    for (const PathCase& c : std::vector<PathCase>{
             {"round the wall", &kWall8, {1, 1}, {5, 1}, true, true, {}},
             {"an enclosed target", &kEnclosed8, {0, 0}, {5, 2}, true, false, {}},
             {"a target outside the map", &kOpen8, {0, 0}, {2, 8}, false, false, {}},
         }) {
        SCOPED_TRACE(c.name);
        GridMap ticked(*c.grid);
        GridMap atOnce(*c.grid);
        EXPECT_EQ(ticked.startPathWalk(c.start.x, c.start.y, c.target.x, c.target.y, 5, false, c.recheck),
                  c.started);
        // A walk that failed to start is idle already, so the loop is skipped and no moves are
        // recorded.
        while (ticked.walkState != WALK_IDLE)
            walkTick(ticked);
        const int32_t steps = atOnce.walkPathAtOnce(c.start.x, c.start.y, c.target.x, c.target.y, 5, c.recheck);
        // The result is the number of steps taken, 16 for the way round the wall, and -1 when
        // there is no path, which keeps a failure apart from a walk of no steps.
        EXPECT_EQ(steps, c.started ? int32_t(ticked.moves.size()) : -1);
        EXPECT_EQ(atOnce.moves, ticked.moves);
        EXPECT_EQ(atOnce.values, ticked.values);
        EXPECT_EQ(std::make_pair(atOnce.viewX, atOnce.viewY), std::make_pair(ticked.viewX, ticked.viewY));
        EXPECT_EQ(atOnce.walkState, WALK_IDLE);
        EXPECT_FALSE(atOnce.walkTimerRunning());
    }
    GridMap map(kOpen8);
    // Entering (0, 1) closes the next cell, after the path to (0, 4) was already found.
    map.onMove = [&](int32_t x, int32_t y) {
        if (x == 0 && y == 1)
            map.setWalkable(0, 2, false);
    };
    // A walk cut short reports the steps it made, here 1 of 4, and not -1, because it did start.
    EXPECT_EQ(map.walkPathAtOnce(0, 0, 0, 4, 0, true), 1);
    EXPECT_EQ(map.moves, (std::vector<MapCell>{{0, 1}}));
}
