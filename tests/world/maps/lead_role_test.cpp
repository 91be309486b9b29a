// The lead's figure: its pictures, frames and turns, the boat flag, where it
// is drawn, and the picture bases chosen by the lead's sex.
#include "world/maps/lead_role.h"

#include "world/world_widget_test.h"

#include "ui/loop/tile_geometry.h"
#include "world/records/game_data.h"

namespace {

// Exercises a CObjLeadRole directly: moves and turns change its facing and walkFrame, and these,
// together with the centred and onBoat flags, select the picture number. Drawing puts a centred
// figure at a fixed screen point, and any other figure at a point worked out from its cell, the
// view words and the layer table in gameData. Part of the state lies outside the figure: gameData,
// redrawNeeded and the picture bases, which updateLeadFigureBase derives from the first role's
// record.
class LeadRoleTest : public WorldWidgetTest {};

TEST_F(LeadRoleTest, TheFigureIsAnUnlayeredObjectOfRoleZero)
{
    CObjLeadRole lead;
    EXPECT_EQ(lead.getKind(), uint32_t(KIND_LEAD_FIGURE));
    EXPECT_STREQ(lead.getName(), "LeadRole");
    EXPECT_EQ(lead.getLayer(), -1);
    EXPECT_EQ(lead.roleNumber, 0);
    EXPECT_EQ(lead.walkFrame, 0);
    EXPECT_EQ(lead.facing, 0);
}

TEST_F(LeadRoleTest, PictureNumbersOfTheWorldTheBoatAndTheScene)
{
    struct Case {
        uint8_t centred, onBoat, facing;
        int32_t frame;
        int32_t picture;
    };
    // In the world each facing takes 7 pictures from 2501, so facing 2 with frame 3 gives 2501 +
    // 14 + 3 = 2518. A boat takes 4 per facing from 3715: facing 3, frame 2 gives 3715 + 12 + 2 =
    // 3729. Scene numbers add 100000000 to a base of 2500, and facings 1 to 3 add one more: facing
    // 3, frame 6 ends in 2500 + 21 + 6 + 1 = 2528.
    const Case cases[] = {
        {1, 0, 0, 0, 2501},      {1, 0, 2, 3, 2501 + 3 + 14}, {1, 1, 0, 0, 3715},
        {1, 1, 3, 2, 3715 + 14}, {0, 0, 0, 0, 100002500},     {0, 0, 1, 0, 100002508},
        {0, 0, 2, 0, 100002515}, {0, 0, 3, 0, 100002522},     {0, 0, 3, 6, 100002528},
        {0, 1, 1, 2, 100002510}, // a boat in a scene is drawn as the walking figure
    };
    for (const Case& c : cases) {
        CObjLeadRole lead;
        lead.centred = c.centred;
        lead.onBoat = c.onBoat;
        lead.facing = c.facing;
        lead.walkFrame = c.frame;
        EXPECT_EQ(lead.pictureNumber(), c.picture) << c.picture;
    }
}

TEST_F(LeadRoleTest, WalkingStraightOnCyclesTheFramesAndATurnStartsAgain)
{
    CObjLeadRole lead;
    lead.setPosition(10, 10);
    std::vector<int32_t> frames;
    for (int i = 0; i < 7; ++i) {
        lead.moveTo(10, 9 - i); // up
        frames.push_back(lead.walkFrame);
    }
    // On foot the cycle is 1 to 6 and leaves out 0, the frame resetFrame goes back to, so the
    // seventh step shows 1 again.
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 1}));
    lead.moveTo(11, 3); // right: a turn shows frame 1
    EXPECT_EQ(lead.facing, 1);
    EXPECT_EQ(lead.walkFrame, 1);
    lead.moveTo(11, 3); // the same cell: nothing
    EXPECT_EQ(lead.walkFrame, 1);

    lead.onBoat = 1;
    frames.clear();
    for (int i = 0; i < 5; ++i) {
        lead.turnAndStep(1);
        frames.push_back(lead.walkFrame);
    }
    // On a boat the cycle has four frames and includes 0. It carries on from the 1 left by the
    // turn on foot, and 3 wraps to 0.
    EXPECT_EQ(frames, (std::vector<int32_t>{2, 3, 0, 1, 2}));
    lead.turnAndStep(3); // a turn on a boat shows frame 0
    EXPECT_EQ(lead.facing, 3);
    EXPECT_EQ(lead.walkFrame, 0);

    redrawNeeded = false;
    lead.resetFrame(); // already 0: nothing
    EXPECT_FALSE(redrawNeeded);
    lead.walkFrame = 4;
    lead.resetFrame();
    EXPECT_EQ(lead.walkFrame, 0);
    EXPECT_TRUE(redrawNeeded);
}

TEST_F(LeadRoleTest, TheBoatFlagIsWrittenOnlyWhenItChanges)
{
    CObjLeadRole lead;
    // The 5 differs from both flag values, so it survives only if setting an unchanged flag skips
    // the write.
    gameData.GameStateWords[StateWord::leadFigureFlag] = 5;
    lead.setOnBoat(0);
    EXPECT_EQ(gameData.GameStateWords[StateWord::leadFigureFlag], 5);
    lead.setOnBoat(1);
    EXPECT_EQ(gameData.GameStateWords[StateWord::leadFigureFlag], 1);
    lead.setOnBoat(0);
    EXPECT_EQ(gameData.GameStateWords[StateWord::leadFigureFlag], 0);
}

TEST_F(LeadRoleTest, TheFigureIsDrawnAtTheCentreOrOnItsSceneCellLiftedByTheBuilding)
{
    CObjLeadRole lead;
    lead.setCentred(1);
    lead.setPosition(400, 7);
    lead.draw();
    EXPECT_EQ(lead.getX(), 320);
    EXPECT_EQ(lead.getY(), 240);

    lead.setCentred(0);
    gameData.GameStateWords[StateWord::currentScene] = 12;
    gameData.GameStateWords[StateWord::sceneViewX] = 20;
    gameData.GameStateWords[StateWord::sceneViewY] = 20;
    gameData.SceneLayerTable[12][4][21][22] = 30;
    lead.setPosition(22, 21);
    lead.draw();
    // The cell is 2 columns and 1 row from the view, so x is 320 + 18 = 338 and y is 240 + 27 - 30
    // + 9 = 246. The lift of 30 sits in layer 4, indexed by row before column.
    EXPECT_EQ(lead.getX(), 320 + 18 * (2 - 1));
    EXPECT_EQ(lead.getY(), 240 + 9 * (2 + 1) - 30 + 9);
    const ZYR_RECT area = lead.figureRect(); // no picture loaded: an empty area at the point
    EXPECT_EQ(area.x, lead.getX());
    EXPECT_EQ(area.y, lead.getY());

    // A cell or a scene from a damaged save counts as height 0.
    struct Case {
        int16_t scene;
        int32_t x, y;
    };
    for (const Case& c : {Case{12, -1, 21}, Case{12, 64, 21}, Case{12, 22, 64}, Case{200, 22, 21},
                          Case{-1, 22, 21}}) {
        gameData.GameStateWords[StateWord::currentScene] = c.scene;
        lead.setPosition(c.x, c.y);
        lead.draw();
        // For cell (22, 21) in scene 200 or -1 this is 267 + 9 = 276, without the lift of 30 that
        // scene 12 has there.
        EXPECT_EQ(lead.getY(), tile_to_screen(c.x, c.y, 20, 20).y + 9) << c.scene << " " << c.x << ", " << c.y;
    }
}

TEST_F(LeadRoleTest, TheLeadsSexChoosesThePictureBases)
{
    updateLeadFigureBase(); // no role table: nothing changes
    EXPECT_EQ(worldFigureBase, 2501);
    gameData.allocateRecordTables(1, 1, 1, 1, 1);
    // Both nonzero values select the same bases, and the 0 at the end shows that the bases also go
    // back.
    for (int16_t sex : {1, 2, 0}) {
        gameData.RoleTable[0][RoleField::Sex] = sex;
        updateLeadFigureBase();
        EXPECT_EQ(worldFigureBase, sex ? 2561 : 2501);
        EXPECT_EQ(sceneFigureBase, sex ? 5696 : 2500);
    }
    EXPECT_EQ(boatFigureBase, 3715);
}

} // namespace
