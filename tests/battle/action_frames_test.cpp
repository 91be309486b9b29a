// The battle's action frame lists, drawn by picture id once the game hands
// them to the picture look-up.
#include "battle/action_frames.h"

#include "graphics/picture_fixture.h"

#include "graphics/graph_sdl.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"

namespace {

// A w x h picture of one palette index with the given offsets.
std::string solidPicture(int w, int h, uint8_t index, int xOffset, int yOffset)
{
    std::vector<uint8_t> indices(size_t(w) * h, index), mask(size_t(w) * h, 1);
    return encodeRLE8Pic(w, h, xOffset, yOffset, indices.data(), mask.data());
}

// The software surface's drawing by id.
void drawById(CGraphSDL& target, int x, int y, int32_t id, uint8_t mode)
{
    drawPictureById(&target, x, y, id, &target.bounds, 255, mode);
}

// The picture set-up with the battle's own frame lists in the look-up.
class ActionFrameTest : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        pictureTables.actionFrames = ActionFrames;
    }
    void TearDown() override
    {
        freeAllActionFrames();
        PictureTest::TearDown();
    }
};

TEST_F(ActionFrameTest, ActionFramesDrawByActionAndFrame)
{
    fillPictureTable(ActionFrames[12], {solidPicture(2, 2, 9, 0, 0), solidPicture(2, 2, 10, 1, 0)});
    EXPECT_TRUE(actionFramesLoaded(12));
    EXPECT_FALSE(actionFramesLoaded(13));
    EXPECT_FALSE(actionFramesLoaded(1000));
    CGraphSDL target(6, 6);
    drawById(target, 3, 2, actionFrameId(12, 1), DRAW_NORMAL); // lands at (2, 2)
    drawById(target, 0, 0, actionFrameId(12, 5), DRAW_NORMAL); // no frame 5
    EXPECT_EQ(rgbAt(&target, 2, 2), paletteRGB(10, 4));
    EXPECT_EQ(rgbAt(&target, 3, 3), paletteRGB(10, 4));
    EXPECT_EQ(rgbAt(&target, 4, 2), (std::array<int, 3>{}));
    EXPECT_EQ(rgbAt(&target, 0, 0), (std::array<int, 3>{}));
    freeActionFrames(12);
    EXPECT_FALSE(actionFramesLoaded(12));
}

} // namespace
