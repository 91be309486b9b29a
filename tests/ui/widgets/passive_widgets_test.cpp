// Labels, picture boxes and round boxes.
#include "support/log_guard.h"
#include "support/widget_fixture.h"

#include "graphics/picture_fixture.h"

#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "ui/widgets/obj_label.h"
#include "ui/widgets/obj_picbox.h"
#include "ui/widgets/obj_roundbox.h"
#include "base/zyr_exception.h"

#include <memory>

namespace {

using PassiveWidgetTest = WidgetTest;

// Checks widgets that show something and take no part in input: labels sized by their text,
// picture boxes sized by their picture, and round boxes placed in their parent's layer. Sizes are
// compared with the layout function or the picture itself, and drawing is checked by reading
// pixels back from the shared screen surface. The cases without text, picture or parent matter as
// much as the normal ones, since each leaves the widget in its own defined state.
TEST_F(PassiveWidgetTest, ALabelIsSizedByItsTextAtSize20WrappedAt600)
{
    CObjLabel label(root(), "标签", 12, 34);
    EXPECT_EQ(label.getKind(), uint32_t(KIND_LABEL));
    EXPECT_EQ(label.getParent(), root());
    EXPECT_TRUE(label.isVisible());
    EXPECT_FALSE(label.isEnabled());
    EXPECT_EQ(label.getFontSize(), 20);
    // The same layout call, size 20 and wrap width 600, gives the expected size, so the test does
    // not depend on the measures of a particular font.
    ZYR_RECT laid = layoutRichText("标签", 20, 600);
    EXPECT_EQ(label.getWidth(), uint32_t(laid.w));
    EXPECT_EQ(label.getHeight(), uint32_t(laid.h));
    EXPECT_EQ(label.getX(), 12);

    const std::string wide(80, 'w'); // 800 pixels wrap onto two lines
    label.setText(wide.c_str());
    laid = layoutRichText(wide.c_str(), 20, 600);
    EXPECT_LE(label.getWidth(), 600u);
    EXPECT_EQ(label.getHeight(), uint32_t(laid.h));
    EXPECT_GT(label.getHeight(), 30u);

    const uint32_t w = label.getWidth(), h = label.getHeight();
    label.setText("");
    // An empty text is kept as null, and the label holds on to the size of the text before it.
    EXPECT_EQ(label.getText(), nullptr);
    EXPECT_EQ(label.getWidth(), w);
    EXPECT_EQ(label.getHeight(), h);

    CObjLabel empty(nullptr, nullptr, 0, 0);
    // Without a text the constructor sets no font size. A later setFont with 0 brings in the
    // default of 20.
    EXPECT_EQ(empty.getFontSize(), 0);
    empty.setFont(nullptr, 0);
    EXPECT_EQ(empty.getFontSize(), 20);
}

TEST_F(PassiveWidgetTest, ALabelDrawsInPaletteColour33UnlessColoured)
{
    CObjLabel label(nullptr, "字", 100, 100);
    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    label.draw();
    // Glyph edges blend into the black background, so just the brightest pixel, one that is fully
    // covered, carries the pure text colour.
    std::array<int, 3> brightest{};
    for (int y = 100; y < 124; ++y)
        for (int x = 100; x < 124; ++x) {
            const std::array<int, 3> p = pixel(x, y);
            if (p[0] + p[1] + p[2] > brightest[0] + brightest[1] + brightest[2])
                brightest = p;
        }
    EXPECT_EQ(brightest, paletteRGB(33, 4));

    label.setFont("resource/MSYH.TTF", 40);
    EXPECT_GT(label.getHeight(), 40u);
    label.draw();
    // The label draws with its own font through the shared surface. If it did not put the size
    // back, whatever is drawn next would come out at 40.
    EXPECT_EQ(ScreenSurface->chineseFontSize, 20); // the default fonts are back
}

TEST_F(PassiveWidgetTest, APictureBoxTakesThePictureSizeOrHidesWithout)
{
    CObjPicBox box(root());
    EXPECT_FALSE(box.isVisible());
    std::unique_ptr<CGraphInterface> picture(createSurface(30, 20, 0));
    picture->fillRect(0, 0, 30, 20, 10, 200, 30, 255);
    // The return value is 0 when a picture was set and 1 when there is none.
    EXPECT_EQ(box.setPicture(picture.get()), 0);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.getWidth(), 30u);
    box.set_position(5, 6);
    box.draw();
    EXPECT_EQ(pixel(6, 7), (std::array<int, 3>{10, 200, 30}));

    // A failed load leaves the earlier picture, its size and the visibility in place, unlike
    // setPicture(nullptr) below, which clears the box.
    EXPECT_EQ(box.loadPicture("mirel/pic/none.png"), 1);
    EXPECT_EQ(box.getWidth(), 30u); // nothing changed
    EXPECT_TRUE(box.isVisible());

    writePicture(kSkipLitTestPicture);
    EXPECT_EQ(box.loadPicture(kSkipLitTestPicture.path), 0);
    EXPECT_EQ(box.getWidth(), 60u);
    box.zoomPicture(120, 48, true);
    EXPECT_EQ(box.getWidth(), 120u);
    // Zooming scales the surface itself and not just the box around it.
    EXPECT_EQ(box.getSurface()->width, 120);

    EXPECT_EQ(box.setPicture(nullptr), 1);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.getWidth(), 0u);
    EXPECT_EQ(box.getHeight(), 0u);
}

TEST_F(PassiveWidgetTest, ARoundBoxJoinsItsParentsLayerOrOnlyLogsWithout)
{
    FakeObject panel("panel", KIND_DIALOG);
    // The panel must be in a layer before the box is built, because the constructor looks up the
    // parent's layer to join it.
    panel.put_obj_to_layer(LAYER_PANELS);
    CObjRoundBox box(&panel, 10, 10, 50, 30, ZYR_COLOR(), ZYR_COLOR(1, 1, 1, 95));
    EXPECT_EQ(box.getLayer(), LAYER_PANELS);
    EXPECT_TRUE(box.isVisible());
    // An unset border colour is replaced by palette entry 240, fully opaque.
    EXPECT_EQ(box.getBorderColor().packed, paletteColor(240, 255).packed);

    // Declared before the orphan so that it is already listening when the constructor logs.
    ExpectLogged withoutParent("CObjRoundBox cannot be initialized with NULL parent!");
    CObjRoundBox orphan(nullptr, 0, 0, 10, 10, ZYR_COLOR(1, 2, 3, 255), ZYR_COLOR());
    EXPECT_EQ(orphan.getLayer(), -1);
    EXPECT_FALSE(orphan.isVisible());

    FakeObject outside("outside", KIND_DIALOG);
    try {
        CObjRoundBox refused(&outside, 0, 0, 10, 10, ZYR_COLOR(), ZYR_COLOR());
        ADD_FAILURE() << "a parent in no layer";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_INDEX);
    }
    // The constructor threw, and no half-built child may stay registered with the parent.
    EXPECT_TRUE(outside.childIds().empty());

    ScreenSurface->fillRect(0, 0, 640, 480, 0, 0, 0, 255);
    CObjRoundBox drawn(&panel, 100, 100, 40, 20, ZYR_COLOR(250, 250, 250, 255), ZYR_COLOR(0, 0, 200, 255));
    drawn.draw();
    // The box covers x 100 to 139 and y 100 to 119: this point is inside, the next lies on the top
    // border.
    EXPECT_EQ(pixel(120, 110), (std::array<int, 3>{0, 0, 200}));
    EXPECT_EQ(pixel(120, 100), (std::array<int, 3>{250, 250, 250}));
    EXPECT_EQ(pixel(100, 100), (std::array<int, 3>{0, 0, 0})); // a cut corner
}

} // namespace
