// How an action is shown: its kind, effect and sound; the strike animation's
// frames and fallbacks; the effect frames of both tables; what a seek and the
// headless mode still do; an action played on the screen with its effects.
#include "battle/battle_seams.h"
#include "battle/action_frames.h"
#include "battle/field/attack_area.h"
#include "support/log_guard.h"
#include "battle/commands/command_fixture.h"
#include "battle/presentation/action_animations.h"
#include "battle/presentation/action_presentation.h"
#include "base/headless_mode.h"
#include "graphics/picture_fixture.h"
#include "graphics/rle8_picture.h"
#include "support/idx_grp_fill.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds small picture sets, effect tables and roles by hand and checks what becomes of them, from
// the plain lookup in actionPresentation to a whole playActionAnimation on a field. The fixture
// hooks actionShownObserver, which stores the last action shown in lastShown, where the tests read
// its sound and the number of effects placed. The tables in gameData and the loaded action frames
// are shared by the tests, so TearDown empties them. Tests that need the real animation turn
// headlessMode off and turn it back on at their end.
constexpr int kShownArt = 120;
constexpr int kShownFigure = 12;
// The first figure picture among the battle pictures (figure 0 facing up).
constexpr int kFigureBase = 2553;

// A solid picture of one palette index, w x h, its point at the bottom centre.
std::string solid(int w, int h, uint8_t index)
{
    // A mask of ones makes each pixel opaque, so a sample taken anywhere inside the picture gives
    // its one colour.
    std::vector<uint8_t> indices(size_t(w * h), index), mask(size_t(w * h), 1);
    return encodeRLE8Pic(w, h, w / 2, h - 1, indices.data(), mask.data());
}

// The tables are raw bytes holding 16-bit words, and index counts words: index 5 writes bytes 10
// and 11. Copying the bytes asks for no alignment of the table.
void setWord(uint8_t* table, int index, int16_t value)
{
    std::memcpy(table + 2 * index, &value, 2);
}

// A placed of -1 means that no action has been reported yet, unlike 0, which is an action reported
// without any effect on the field.
struct Shown {
    ActionPresentation how;
    int32_t placed = -1;
};
Shown lastShown;

class Presentation : public CommandGame {
protected:
    void SetUp() override
    {
        CommandGame::SetUp();
        art(kShownArt)[SkillField::Kind] = ArtKind::Sword;
        art(kShownArt)[SkillField::AreaType] = 0;
        art(kShownArt)[SkillField::MoveDistance] = 3;
        // lastShown outlives a single test, so the report of the previous one has to go.
        lastShown = Shown();
        actionShownObserver = [](const ActionPresentation& how, int32_t placed) { lastShown = {how, placed}; };
    }
    void TearDown() override
    {
        actionShownObserver = nullptr;
        replaySeeking = false;
        std::memset(gameData.EffectList, 0, sizeof gameData.EffectList);
        std::memset(gameData.NewEffectIndex, 0, sizeof gameData.NewEffectIndex);
        std::memset(gameData.NewEffectData, 0, sizeof gameData.NewEffectData);
        // Frame sets stay loaded under their number; a later test using set 12 would otherwise
        // meet the frames filled in here.
        freeAllActionFrames();
        // A test may have pointed the battle table at pictures of its own, so the pointers go back
        // to their defaults.
        pictureTables = PictureTables{};
        CommandGame::TearDown();
    }
    // Role n's figure kShownFigure with its frame set of `pictures` frames and the
    // frame counts of its five kinds.
    static void figure(int n, std::vector<int16_t> counts, int pictures = 40)
    {
        // counts must hold five values, since the loop below reads indices 0 to 4.
        role(n)[RoleField::Figure] = kShownFigure;
        for (int k = 0; k < 5; ++k)
            role(n)[RoleField::ActionFramesFirst + k] = counts[size_t(k)];
        // Each picture is a single byte that stands for no real image: what matters to the tests
        // is how many there are.
        fillIdxGrp(ActionFrames[kShownFigure], std::vector<std::string>(size_t(pictures), std::string("x")));
    }
};

} // namespace

// An attack takes kind and effect from its art, and the sound from the effect: 52 keeps its own
// number, 60 turns into 9 and the large effect 230 into 31. Poison and detox have fixed effects, a
// hidden weapon uses the animation of its item, and all of these report kind 0 although the
// command also names a sword art.
TEST_F(Presentation, KindEffectAndSoundByCommand)
{
    struct Case {
        const char* name;
        int command;
        int effect;
        int item;
        ActionPresentation expected;
    };
    item(50)[ItemField::Animation] = 7;
    const Case cases[] = {
        {"a large effect: one sound of its own", CMD_ATTACK, 230, -1, {ArtKind::Sword, 230, 31}},
        {"effect 60: sound 9", CMD_ATTACK, 60, -1, {ArtKind::Sword, 60, 9}},
        {"effect 52: sound 52", CMD_ATTACK, 52, -1, {ArtKind::Sword, 52, 52}},
        {"poison", CMD_POISON, 0, -1, {0, 30, 30}},
        {"detox", CMD_DETOX, 0, -1, {0, 36, 36}},
        {"a hidden weapon: its item's animation", CMD_HIDDEN_WEAPON, 0, 50, {0, 7, 7}},
        {"a hidden weapon outside the items: nothing", CMD_HIDDEN_WEAPON, 0, 30000, {0, 0, 0}},
        {"a heal: nothing", CMD_HEAL, 0, -1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        art(kShownArt)[SkillField::EffectNumber] = int16_t(c.effect);
        // No actor is needed: the lookup works from the command, the art and the item alone.
        attack_info command(-1);
        command.command = int16_t(c.command);
        command.art = kShownArt;
        command.item = int16_t(c.item);
        const ActionPresentation got = actionPresentation(command);
        EXPECT_EQ(got.kind, c.expected.kind) << c.name;
        EXPECT_EQ(got.effect, c.expected.effect) << c.name;
        EXPECT_EQ(got.sound, c.expected.sound) << c.name;
    }
    // An art number beyond the table must give effect 0 instead of reading past its end.
    attack_info outside(-1);
    outside.command = CMD_ATTACK;
    outside.art = 30000;
    EXPECT_EQ(actionPresentation(outside).effect, 0) << "an art outside the table";
}

TEST_F(Presentation, StrikeFramesFollowTheKindsThatExist)
{
    // Kind 2 has 2 frames for each of 4 directions and takes pictures 0 to 7; kind 3 follows with
    // 3 frames each, pictures 8 to 19. Kinds 0, 1 and 4 have none, so they get no animation.
    figure(30, {0, 0, 2, 3, 0});
    CObjRoleActionAni strike(30);
    EXPECT_EQ(strike.actionNumber(), kShownFigure);
    EXPECT_EQ(strike.animation(0, 0), nullptr);
    ASSERT_NE(strike.animation(2, 1), nullptr);
    // Kind 2 first, direction after direction, then kind 3.
    EXPECT_EQ(strike.animation(2, 0)->getSpriteFrameId(0), 300000000 + kShownFigure * 10000 + 0);
    // Direction 1 of kind 2 starts at picture 2, so its second frame is picture 3. The id is
    // 300000000 + 12 * 10000 + 3.
    EXPECT_EQ(strike.animation(2, 1)->getSpriteFrameId(1), 300000000 + kShownFigure * 10000 + 3);
    EXPECT_EQ(strike.animation(3, 0)->getSpriteFrameId(0), 300000000 + kShownFigure * 10000 + 8);
    // A kind without frames plays the first that has them; outside 0..4 as 0.
    strike.play(5, 5, 1, ArtKind::Fist);
    EXPECT_EQ(strike.current(), strike.animation(2, 1));
    // This kind counts as 0, which has no frames here, so the choice falls on kind 2, in the
    // direction asked for.
    strike.play(5, 5, 3, ArtKind::Internal);
    EXPECT_EQ(strike.current(), strike.animation(2, 3));
    // Kind 3 has frames of its own and is played as it is, without the fallback.
    strike.play(5, 5, 0, 3);
    EXPECT_EQ(strike.current(), strike.animation(3, 0));
}

// Frames past the set's last picture would show the field without the actor:
// each direction's frames end with the set, however large the counts.
TEST_F(Presentation, AShortFrameSetEndsTheFramesWithItsLastPicture)
{
    struct Case {
        int role;
        std::vector<int16_t> counts;
        int pictures;
        std::array<int, 4> frames; // of kind 1, per direction
        const char* logged;
    };
    // With 2 frames per direction and 5 pictures, directions 0 and 1 take pictures 0 to 3,
    // direction 2 gets picture 4 alone and direction 3 nothing. A count of 32767 lets direction 0
    // swallow all 48. The last case needs 3 kinds * 4 directions * 4 frames = 48 pictures, an
    // exact fit that is no reason to warn.
    const Case cases[] = {
        {30, {0, 2, 0, 0, 0}, 5, {2, 2, 1, 0}, "Role 30 asks for more frames (fields 35-39) than the 5 pictures"},
        {31, {0, 32767, 4, 4, 0}, 48, {48, 0, 0, 0},
         "Role 31 asks for more frames (fields 35-39) than the 48 pictures of action set 12; its strikes end where "
         "the pictures end"},
        {32, {0, 4, 4, 4, 0}, 48, {4, 4, 4, 4}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        figure(c.role, c.counts, c.pictures);
        ExpectLogged told(c.logged);
        const size_t before = loggedLines().size();
        // Builds the animation twice, as the warning must come with the first one only. Each case
        // has its own role number, because the warning is remembered per role and set.
        for (int again = 0; again < 2; ++again) {
            CObjRoleActionAni strike(c.role);
            for (int direction = 0; direction < 4; ++direction)
                EXPECT_EQ(strike.animation(1, direction)->getFrameCount(), c.frames[size_t(direction)]) << direction;
            // Direction 2 starts after the frames of directions 0 and 1: picture 4 in the first
            // case. With no frames left its first id reads 0.
            const int third = c.frames[0] + c.frames[1];
            EXPECT_EQ(strike.animation(1, 2)->getSpriteFrameId(0),
                      c.frames[2] ? 300000000 + kShownFigure * 10000 + third : 0);
            // A direction without frames shows nothing and ends at once.
            strike.playAndWait(5, 5, 3, ArtKind::Fist);
        }
        EXPECT_EQ(loggedLines().size() - before, c.logged[0] ? 1u : 0u) << "told once";
    }
}

// A set outside 0-999 or one the data folder cannot give: the strike shows no
// frames and the battle goes on, told once per role and set.  A role without
// frame counts reads no set at all.
TEST_F(Presentation, AStrikeWhoseFramesCannotBeReadIsShownWithoutThem)
{
    struct Case {
        int role;
        int16_t figure;
        std::vector<int16_t> counts;
        int action;
        const char* logged;
    };
    // Figure 11000 comes out as action set 1000, so the message names the set and not the field's
    // value. Set 16 lies within the range but its file cannot be opened, which is another message.
    // Role 44 has no frame counts, so set 17 is not even tried and nothing is logged.
    const Case cases[] = {
        {40, 1000, {0, 4, 0, 0, 0}, 1000,
         "Role 40 strikes with action set 1000, outside 0-999; it strikes without frames"},
        {41, 11000, {0, 4, 0, 0, 0}, 1000, "Role 41 strikes with action set 1000, outside 0-999"},
        {42, -3, {4, 0, 0, 0, 0}, -3, "Role 42 strikes with action set -3, outside 0-999"},
        {43, 16, {0, 4, 4, 4, 0}, 16,
         "Role 43 strikes with action set 16, whose frames cannot be read (File fight/fdx016 open error!); it "
         "strikes without frames"},
        {44, 17, {0, 0, 0, 0, 0}, 17, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        role(c.role)[RoleField::Figure] = c.figure;
        for (int k = 0; k < 5; ++k)
            role(c.role)[RoleField::ActionFramesFirst + k] = c.counts[size_t(k)];
        ExpectLogged told(c.logged);
        const size_t before = loggedLines().size();
        for (int again = 0; again < 3; ++again) {
            CObjRoleActionAni strike(c.role);
            EXPECT_EQ(strike.actionNumber(), c.action);
            for (int kind = 0; kind < 5; ++kind)
                EXPECT_EQ(strike.animation(kind, 0), nullptr) << kind;
            // Playing without any animation must return at once and leave no current one behind.
            strike.playAndWait(5, 5, 1, ArtKind::Fist);
            EXPECT_EQ(strike.current(), nullptr);
        }
        EXPECT_EQ(loggedLines().size() - before, c.logged[0] ? 1u : 0u) << "told once";
        // A set that failed to load must not pass for a loaded one.
        EXPECT_FALSE(actionFramesLoaded(16));
    }

    // On the field: the actor strikes without frames, the effect plays on.
    headlessMode = false;
    // Gives effect 5 two frames; the effects before it have none, so it starts at picture 0.
    setWord(gameData.EffectList, 5, 2);
    fillIdxGrp(gameData.EffectPictures, std::vector<std::string>(10, std::string("x")));
    art(kShownArt)[SkillField::EffectNumber] = 5;
    // Role 43 had its warning in the loop above, so this strike is expected to add no other.
    const int16_t actor = put(43, 0, 10, 10);
    put(31, 1, 12, 10);
    field().playActionAnimation(attack(actor, kShownArt, 12, 10), -1, -1);
    // The area of this art is the target cell alone, hence one effect; facing 1 is to the right,
    // from (10, 10) towards (12, 10).
    EXPECT_EQ(lastShown.placed, 1);
    EXPECT_EQ(at(actor).facing, 1);
    EXPECT_EQ(field().walkingRole, -1);
    EXPECT_EQ(field().uiState, BATTLE_UI_IDLE);
    headlessMode = true;
}

TEST_F(Presentation, EffectFramesFromBothTables)
{
    // Effects 0..2 have 1, 2 and 3 frames: effect 2 starts at picture 3.
    for (int e = 0; e < 3; ++e)
        setWord(gameData.EffectList, e, int16_t(e + 1));
    fillIdxGrp(gameData.EffectPictures, std::vector<std::string>(5, std::string("x")));
    {
        // Effect 2 asks for pictures 3, 4 and 5, but the set ends with picture 4, so two frames
        // remain and the cut is logged.
        ExpectLogged beyond("Effect 2 has frames beyond the effect pictures");
        CObjSkillAni small(2);
        EXPECT_EQ(small.getFrameCount(), 2) << "the frames that have pictures";
        EXPECT_EQ(small.getSpriteFrameId(0), 400000003);
        EXPECT_EQ(small.getSpriteFrameId(1), 400000004);
    }

    // Effect 201 follows the two frames of effect 200 in the offsets.
    setWord(gameData.NewEffectIndex, 0, 2);
    setWord(gameData.NewEffectIndex, 1, 2);
    // The offsets are pairs of words, x then y, one pair per frame. The two frames of effect 200
    // fill words 0 to 3, so words 4 and 5 belong to the first frame of effect 201. They are
    // subtracted when drawing: 30 and 20 become -30 and -20.
    setWord(gameData.NewEffectData, 4, 30);
    setWord(gameData.NewEffectData, 5, 20);
    for (int j = 1; j <= 2; ++j)
        writeSolidPng(folder().file("resource/eft/201-" + std::to_string(j) + ".png"), 4, 4, 1, 2, 3);
    // Whether a file exists is remembered, so the cache has to be emptied after the pictures are
    // written or they could still count as absent.
    clearFileExistsCache();
    CObjSkillAni large(201);
    EXPECT_EQ(large.getFrameCount(), 2);
    EXPECT_EQ(large.getFrameDx(0), -30);
    EXPECT_EQ(large.getFrameDy(0), -20);

    CObjSkillAni none(150);
    EXPECT_EQ(none.getFrameCount(), 0) << "no frames in the table";
    // The start of an effect is the sum of the counts before it. With -4 taken as 0, effect 2
    // starts at 1 + 0 = 1 and its three frames, 1 to 3, now fit into the five pictures.
    setWord(gameData.EffectList, 1, -4);
    CObjSkillAni negative(2);
    EXPECT_EQ(negative.getSpriteFrameId(0), 400000001) << "a negative count counts as none";
    EXPECT_EQ(negative.getFrameCount(), 3) << "all within the pictures now";
}

// An effect outside the tables, or a damaged count in the large effects'
// index, shows what the tables and the picture files hold, with one warning
// per effect however often it is played.
TEST_F(Presentation, EffectsOutsideTheTablesOrPastThemAreBoundedAndToldOnce)
{
    // Effect 202 gets two pictures, 203 three and 204 one, so that each case below meets a
    // different limit.
    for (const char* name : {"202-1", "202-2", "203-1", "203-2", "203-3", "204-1"})
        writeSolidPng(folder().file(std::string("resource/eft/") + name + ".png"), 4, 4, 1, 2, 3);
    clearFileExistsCache();
    struct Case {
        int effect;
        std::vector<std::pair<int, int16_t>> index; // large effects' counts: (effect - 200, count)
        int frames;
        const char* logged;
    };
    // For 203, effect 200 claims all but two of the frames the offsets have room for (4 bytes
    // each), so of the 5 frames asked for 2 remain, although three pictures exist. For 204 the
    // offsets suffice, but the second picture is absent, so it stops after 1. Numbers outside
    // 0-503 give no frames.
    const Case cases[] = {
        {600, {}, 0, "Effect 600 is outside the effect tables (0-503); it shows nothing"},
        {-1, {}, 0, "Effect -1 is outside the effect tables (0-503)"},
        {504, {}, 0, "Effect 504 is outside the effect tables (0-503)"},
        {202, {{2, 9000}}, 2, "Effect 202 has frames beyond the large effects' offsets"},
        {203, {{0, kNewEffectDataBytes / 4 - 2}, {3, 5}}, 2, "Effect 203 has frames beyond the large effects' offsets"},
        {204, {{4, 3}}, 1, "Effect 204 has no picture resource/eft/204-2.png; the animation stops there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        // A count moves the start of each later effect, so the counts of one case must not reach
        // the next.
        std::memset(gameData.NewEffectIndex, 0, sizeof gameData.NewEffectIndex);
        for (const auto& [k, count] : c.index)
            setWord(gameData.NewEffectIndex, k, count);
        ExpectLogged told(c.logged);
        const size_t before = loggedLines().size();
        for (int again = 0; again < 3; ++again) {
            CObjSkillAni shown(c.effect);
            EXPECT_EQ(shown.getFrameCount(), c.frames);
        }
        EXPECT_EQ(loggedLines().size() - before, 1u) << "one line however often it is played";
    }
}

TEST_F(Presentation, ASeekAndTheHeadlessModeKeepTheStateButShowNothing)
{
    // The second pass does not seek and relies on the headless mode alone; both must leave the
    // field in the same state.
    for (bool seeking : {true, false}) {
        freshField();
        replaySeeking = seeking;
        const int16_t actor = put(30, 0, 10, 10);
        const int16_t other = put(31, 1, 10, 12);
        at(other).alive = 0; // the dead are published too
        attack_info c = attack(actor, kShownArt, 10, 12);
        // Emptied first, so that the one role found afterwards is sure to come from this action.
        field().rolesInArea.clear();
        field().playActionAnimation(c, -1, -1);
        EXPECT_EQ(at(actor).facing, 3) << "turned down towards its target";
        EXPECT_EQ(field().rolesInArea.size(), 1u);
        EXPECT_TRUE(field().rolesInArea.count(other));
        // The observer is called even when nothing is shown: 0 placed, not the initial -1.
        EXPECT_EQ(lastShown.placed, 0);
        EXPECT_EQ(field().uiState, BATTLE_UI_IDLE);
        EXPECT_EQ(field().areaMask[battleCell(10, 12)], 0) << "the area is cleared afterwards";
    }
}

TEST_F(Presentation, AShownActionPlaysItsEffectOnEveryCellOrOnceOverTheScreen)
{
    headlessMode = false;
    setWord(gameData.EffectList, 5, 2);
    fillIdxGrp(gameData.EffectPictures, std::vector<std::string>(10, std::string("x")));
    // Word 30 belongs to effect 230, as the large effects are counted from 200.
    setWord(gameData.NewEffectIndex, 30, 3);
    figure(30, {0, 2, 2, 0, 0});
    const int16_t actor = put(30, 0, 10, 10);
    put(31, 1, 12, 10);
    // A cross of size 1 is the target cell and its four neighbours, so the small effect 5 is
    // placed five times, while the large effect 230 is placed once for the whole screen.
    art(kShownArt)[SkillField::AreaType] = AREA_CROSS;
    art(kShownArt)[SkillField::AreaSize] = 1;

    struct Case {
        int effect;
        int placed;
        int sound;
    };
    // Effect 230 has a count of 3 but no picture files here. It ends up without frames, is still
    // reported as placed once with sound 31, and must leave the field idle.
    ExpectLogged noFrames("Effect 230 has no picture resource/eft/230-1.png");
    for (const Case& c : {Case{5, 5, 5}, Case{230, 1, 31}}) {
        art(kShownArt)[SkillField::EffectNumber] = int16_t(c.effect);
        field().playActionAnimation(attack(actor, kShownArt, 12, 10), -1, -1);
        EXPECT_EQ(lastShown.placed, c.placed) << c.effect;
        EXPECT_EQ(lastShown.how.sound, c.sound) << c.effect;
        EXPECT_TRUE(field().effectAnimations.empty());
        EXPECT_EQ(field().walkingRole, -1);
        EXPECT_EQ(field().uiState, BATTLE_UI_IDLE);
    }
    headlessMode = true;
}

// What the field shows around a strike, sampled all along it: while the
// actor's frames play, the field's picture and the still view under them
// hold no standing figure of it; once they end, it stands there again facing
// its target, under the effects too.  A seek leaves the picture alone.
TEST_F(Presentation, TheActorLeavesTheFieldsPictureWhileItStrikesAndComesBackFacingItsTarget)
{
    // The grid, the life bars and the see-through obstacles would mix other colours into the
    // sampled pixels.
    ObstacleTransparent = 0;
    ShowGridOnBField = 0;
    ShowLifeBar = 0;
    // The ground, and figure kShownFigure facing up (10) and down (11).
    std::vector<std::string> pictures(size_t(kFigureBase + 4 * kShownFigure + 4));
    // Standing figures lie at base + 4 * figure + facing: 2553 + 48 = 2601 faces up and 2604 faces
    // down. Each has its own palette index, so one pixel tells ground, up and down apart.
    pictures[1] = solid(36, 18, 9);
    pictures[size_t(kFigureBase + 4 * kShownFigure)] = solid(20, 40, 10);
    pictures[size_t(kFigureBase + 4 * kShownFigure + 3)] = solid(20, 40, 11);
    fillIdxGrp(gameData.BattlePictures, pictures);
    pictureTables.battle = &gameData.BattlePictures;
    setWord(gameData.EffectList, 5, 2);
    fillIdxGrp(gameData.EffectPictures, std::vector<std::string>(10, std::string("x")));
    art(kShownArt)[SkillField::EffectNumber] = 5;
    const auto ground = paletteRGB(9, 4), up = paletteRGB(10, 4), down = paletteRGB(11, 4);

    for (bool seeking : {false, true}) {
        SCOPED_TRACE(seeking ? "seeking" : "shown");
        freshField();
        headlessMode = false;
        replaySeeking = seeking;
        figure(30, {0, 2, 2, 0, 0});
        role(31)[RoleField::Figure] = 0; // no picture
        const int16_t actor = put(30, 0, 10, 10);
        put(31, 1, 10, 12);
        // Starts facing up while its target stands below, so that the turn towards it shows as a
        // change of colour.
        at(actor).facing = 0;
        CObjBattle& f = field();
        f.setupPictures();
        f.set_visible(true);
        f.viewX = 10;
        f.viewY = 10;
        f.currentActor = actor;
        CGraphInterface* own = f.getSurface();
        // The same cell in two systems: p is its point in the field's own picture, s its point on
        // the screen with the view centred on (10, 10), as the still view needs.
        const GridPoint p = f.tileToMapPixel(10, 10), s = f.tileToScreen(10, 10, 10, 10);
        // The figure is 40 high and stands on its point, so 20 above it is the middle of the body.
        // This confirms that the figure is there before the strike takes it out.
        ASSERT_EQ(rgbAt(own, p.x, p.y - 20), up);

        struct Sample {
            int32_t walking;
            std::array<int, 3> picture, still;
        };
        std::vector<Sample> samples;
        bool done = false;
        // Books itself again after each sample, and so runs all through the waits of the action
        // until done is set.
        std::function<void()> sample = [&] {
            if (done)
                return;
            // A still view that is not shown is noted as -1, a value no colour can have, so it
            // cannot be taken for ground or figure.
            samples.push_back({f.walkingRole, rgbAt(own, p.x, p.y - 20),
                               f.frozenScreenShown && f.frozenScreen ? rgbAt(f.frozenScreen, s.x, s.y - 20)
                                                                     : std::array<int, 3>{-1, -1, -1}});
            after(1, sample);
        };
        // The first sample is booked before the action but runs only once the action waits. A seek
        // does not wait, which is why its list stays empty.
        after(0, sample);
        f.playActionAnimation(attack(actor, kShownArt, 10, 12), -1, -1);
        done = true;
        EXPECT_EQ(at(actor).facing, 3);
        EXPECT_EQ(f.walkingRole, -1);
        EXPECT_EQ(f.frozenScreen, nullptr);
        if (seeking) {
            EXPECT_TRUE(samples.empty()) << "nothing waited for";
            // The role itself has turned to 3, yet the picture still holds the figure facing up: a
            // seek does not redraw it.
            EXPECT_EQ(rgbAt(own, p.x, p.y - 20), up) << "the picture is left as it was";
            continue;
        }
        EXPECT_EQ(rgbAt(own, p.x, p.y - 20), down) << "back in the picture, facing its target";
        // The facing up in every draw mode (normal, dark, bright).
        std::vector<std::array<int, 3>> upShades;
        // The still view may show the figure darker or brighter than normal. The check therefore
        // rules out the upward figure in each of the three modes instead of asking for one exact
        // colour.
        for (uint8_t mode = 0; mode < 3; ++mode) {
            SurfacePtr scratch(createSurface(64, 64, 0));
            // Drawn with its point at (32, 60) and read at (32, 40), again 20 above the point, as
            // in the samples.
            scratch->drawPic(32, 60, 200000000 + kFigureBase + 4 * kShownFigure, 255, mode);
            upShades.push_back(rgbAt(scratch.get(), 32, 40));
        }
        ASSERT_EQ(upShades[0], up);
        size_t striking = 0, afterwards = 0;
        for (const Sample& got : samples) {
            // walkingRole names the actor while its strike frames play and is -1 afterwards, which
            // splits the samples into the two phases.
            if (got.walking == actor) {
                ++striking;
                EXPECT_EQ(got.picture, ground) << "no standing figure in the field's picture under the strike";
                EXPECT_EQ(got.still, ground) << "nor in the still view the strike plays over";
            } else {
                ++afterwards;
                EXPECT_EQ(got.picture, down);
                EXPECT_NE(got.still, (std::array<int, 3>{-1, -1, -1})) << "the effects play over a still view";
                EXPECT_NE(got.still, ground) << "that shows the actor";
                EXPECT_EQ(std::count(upShades.begin(), upShades.end(), got.still), 0) << "facing its target";
            }
        }
        // Both phases must have been sampled; without samples the loop above would pass without
        // checking anything.
        EXPECT_GT(striking, 0u);
        EXPECT_GT(afterwards, 0u);
    }
    headlessMode = true;
}

TEST_F(Presentation, TheArtAnimationBuiltInShowsAnActionForAScript)
{
    const int16_t actor = put(30, 0, 10, 10);
    put(31, 1, 11, 10);
    put(32, 1, 12, 10);
    runScript(u8"?S播放技能动画(0, 120, 11, 10, 3, 1)\n显示 ?S大小(&S攻击范围内的角色)\n");
    // The roles at x 10, 11 and 12 all lie in the 3 x 3 square, so the actor itself counts among
    // those in the area.
    EXPECT_EQ(field().rolesInArea.size(), 3u) << "a square of size 1 around (11, 10)";
    EXPECT_EQ(at(actor).facing, 1);
    ExpectLogged refused("S播放技能动画");
    // Only three roles were placed, so there is no actor 9. The call is refused with a logged
    // message, and the script's output carries the number 4104.
    const std::string output = runScript(u8"?S播放技能动画(9, 120, 11, 10, 3, 1)\n");
    EXPECT_NE(output.find("4104"), std::string::npos) << output;
}
